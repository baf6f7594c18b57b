#include "core/game_runtime.h"

#include <algorithm>

#include "core/game_ini.h"
#include "core/process_settings.h"
#include "data/database.h"
#include "data/game_info.h"
#include "platform/graphics.h"
#include "platform/window.h"

Game_Runtime g_Runtime;
int LoadedThisFrame = 0;

Game_Runtime::Game_Runtime() {
    if (g_GameInfo.Values.size() > 15 && g_GameInfo.DataVersion() <= kDataVersion2_02) {
        oldTextMode = 1;
        oldTextValue = -1;
    }
}

void Game_Runtime::MakeTransitionScreens() {
    if (transitionScreen > 0) DeleteImage(transitionScreen);
    if (hiddenMapScreen > 0) DeleteImage(hiddenMapScreen);
    reservedCommonEvent = -1;
    int scale = ScreenScale > 0 ? ScreenScale : 1;
    int width = ScreenWidth / scale * scale;
    int height = ScreenHeight / scale * scale;
    transitionScreen = CreateDrawScreen(width, height, false);
    hiddenMapScreen = CreateDrawScreen(width, height, false);
}

void Game_Runtime::ClipMouseCursor(int setting) {
    if (setting != -1) cursorClipSetting = setting >= 1 ? 1 : 0;
    SetMouseConfined(WindowMode != 0 && cursorClipSetting == 1 && cursorClipAllowed != 0);
}

void Game_Runtime::DrawTransition() {
    if (transitionRunning != 0) {
        SetDrawBrightness(255, 255, 255);
        if (transitionCountdown2 >= 0 && transitionTotal > 0) {
            int level = transitionCountdown2 * 255 / transitionTotal;
            if (transitionFadeMode != 0) {
                SetDrawBlendMode(BlendMode::Alpha, level);
                DrawImage(0, 0, transitionScreen, false);
            } else {
                DrawImageThroughWipe(0, 0, transitionScreen, wipeImageInUse, 255 - level, 64);
            }
            return;
        }
        // The frames are spent: the transition ends below (or a new capture starts it again).
    }
    if (capturePending != 0) {
        capturePending = 0;
        CaptureDrawTarget(0, 0, ScreenWidth, ScreenHeight, transitionScreen);
        transitionPrepared = 0;
        transitionRunning = 1;
        transitionCountdown = transitionTotal;
        transitionCountdown2 = transitionTotal;
        return;
    }
    transitionRunning = 0;
    transitionFadeMode = -1;
    if (wipeImageInUse != loadedWipeImage) {
        if (wipeImageInUse > 0) DeleteImage(wipeImageInUse);
        wipeImageInUse = -1;
    }
}

void Game_Runtime::SetTransitionImage(int number, int frames, int option) {
    if (loadedWipeImage >= 1 && loadedWipeImage != wipeImageInUse) DeleteImage(loadedWipeImage);
    loadedWipeImage = 0;
    if (number >= 0) {
        wipeImagePath = DataPath + g_SystemDatabase.ReadString(11, number, 0);
        loadedWipeImage = LoadImageFile(wipeImagePath);
        plainFade = 0;
    } else if (number == -2) {
        if (!wipeImagePath.empty()) loadedWipeImage = LoadImageFile(wipeImagePath);
        return;
    } else {
        wipeImagePath.clear();
        plainFade = 1;
    }
    transitionFrames = frames;
    transitionOption = static_cast<uint8_t>(option);
}

void Game_Runtime::ResetSpareSoundSlots() {
    for (int kind = 0; kind < 3; ++kind) {
        int type = kind + 1;
        bool exists = type < static_cast<int>(g_SystemDatabase.types.size());
        spareSlotStart[kind] = exists ? g_SystemDatabase.CountRows(type) - 10 : -11;
        spareRingPosition[kind] = 0;
    }
}
