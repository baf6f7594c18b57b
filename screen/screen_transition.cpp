#include "screen/screen_transition.h"

#include <cstdint>

#include "platform/graphics.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"

void CaptureTransitionScreen(TransitionState& transition) {
    CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, transition.screen);
}

void StartTransition(TransitionState& transition) {
    TransitionState& r = transition;
    r.prepared = 0;
    r.running = 1;
    r.countdown = r.frames;
    if (r.wipeImageInUse != r.loadedWipeImage) {
        if (r.wipeImageInUse > 0) DeleteImage(r.wipeImageInUse);
    }
    r.fadeMode = r.plainFade;
    r.wipeImageInUse = r.loadedWipeImage;
    r.countdown2 = r.frames;
    r.total = r.frames;
}

bool ExecuteTransition(Game_Runtime& runtime) {
    TransitionState& transition = runtime.transition;
    if (transition.prepared == 0 && runtime.windowOpen == 0 && transition.running == 0) {
        transition.prepared = 1;
        CaptureTransitionScreen(transition);
    }
    if (transition.running != 0) return false;
    StartTransition(transition);
    return true;
}

void MakeTransitionScreens(Game_Runtime& runtime) {
    if (runtime.transition.screen > 0) DeleteImage(runtime.transition.screen);
    if (runtime.hiddenMapScreen > 0) DeleteImage(runtime.hiddenMapScreen);
    runtime.reservedCommonEvent = -1;
    int scale = g_ScreenScale > 0 ? g_ScreenScale : 1;
    int width = g_ScreenWidth / scale * scale;
    int height = g_ScreenHeight / scale * scale;
    runtime.transition.screen = CreateDrawScreen(width, height, false);
    runtime.hiddenMapScreen = CreateDrawScreen(width, height, false);
}

void DrawTransition(TransitionState& r) {
    if (r.running != 0) {
        SetDrawBrightness(255, 255, 255);
        if (r.countdown2 >= 0 && r.total > 0) {
            int level = r.countdown2 * 255 / r.total;
            if (r.fadeMode != 0) {
                SetDrawBlendMode(BlendMode::Alpha, level);
                DrawImage(0, 0, r.screen, false);
            } else {
                DrawImageThroughWipe(0, 0, r.screen, r.wipeImageInUse, 255 - level, 64);
            }
            return;
        }
        // The frames are spent: the transition ends below (or a new capture starts it again).
    }
    if (r.capturePending != 0) {
        r.capturePending = 0;
        CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, r.screen);
        r.prepared = 0;
        r.running = 1;
        r.countdown = r.total;
        r.countdown2 = r.total;
        return;
    }
    r.running = 0;
    r.fadeMode = -1;
    if (r.wipeImageInUse != r.loadedWipeImage) {
        if (r.wipeImageInUse > 0) DeleteImage(r.wipeImageInUse);
        r.wipeImageInUse = -1;
    }
}

void SetTransitionImage(TransitionState& r, int number, int frames, int option) {
    if (r.loadedWipeImage >= 1 && r.loadedWipeImage != r.wipeImageInUse) DeleteImage(r.loadedWipeImage);
    r.loadedWipeImage = 0;
    if (number >= 0) {
        r.wipeImagePath = g_DataPath + g_DataState.systemDatabase.ReadString(11, number, 0);
        r.loadedWipeImage = LoadImageFile(r.wipeImagePath);
        r.plainFade = 0;
    } else if (number == -2) {
        if (!r.wipeImagePath.empty()) r.loadedWipeImage = LoadImageFile(r.wipeImagePath);
        return;
    } else {
        r.wipeImagePath.clear();
        r.plainFade = 1;
    }
    r.frames = frames;
    r.option = static_cast<uint8_t>(option);
}
