/*
 * Filters the frame while it is being drawn and keeps two captures of it as images. Stage 0 points
 * drawing at the filter screen or the back screen, stage 1 filters what has been drawn so far with
 * the map record, and stage 2 filters it with the screen record and copies the result to the back
 * screen. The captures read the current draw target, so their content depends on when in the frame
 * they are asked for.
 */
#include "screen/screen_effects.h"

#include <algorithm>
#include <cstdint>

#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "platform/graphics.h"

namespace {

void ApplyFilterPass(const ScreenFilterPass& pass, int screen) {
    // Hue, saturation, brightness.
    if (pass.framesLeft == pass.framesTotal) {
        bool anyValue = pass.target[0] != 0 || pass.target[1] != 0 || pass.target[2] != 0;
        if (pass.hueMode == 1 || (pass.framesLeft <= 0 && anyValue)) {
            ApplyHsbFilter(screen, pass.hueMode == 1, pass.target[0], pass.target[1], pass.target[2]);
        }
    } else {
        int values[3];
        for (int i = 0; i < 3; ++i) {
            int delta = pass.origin[i] - pass.target[i];
            // The target plus the distance still to go: from 100 to 20 with 15 of 60 frames left
            // gives 20 + 80 * 15 / 60 = 40. Multiplying first keeps precision, and a total of 0 or
            // less must not reach the division.
            values[i] = pass.framesTotal <= 0 ? pass.target[i] + delta * pass.framesLeft
                                              : pass.target[i] + delta * pass.framesLeft / pass.framesTotal;
        }
        ApplyHsbFilter(screen, pass.hueMode == 1, values[0], values[1], values[2]);
    }
    // Blur.
    if (pass.blurFramesLeft == pass.blurFramesTotal) {
        if (pass.blurFramesLeft > 0 || pass.blurTarget == 0) return;
        ApplyGaussianFilter(screen, pass.blurTarget < 9 ? 8 : 16, pass.blurTarget * 100);
    } else {
        // Blur counts in hundredths of a step here, so a change is smoother than whole steps: from
        // 2 to 6 with 10 of 40 frames left gives 600 - 400 * 10 / 40 = 500.
        int strength = pass.blurTarget * 100 + (pass.blurOrigin - pass.blurTarget) * pass.blurFramesLeft * 100 /
                                                   std::max(pass.blurFramesTotal, 1);
        strength = std::min(strength, 1600);
        if (strength > 0) ApplyGaussianFilter(screen, strength <= 800 ? 8 : 16, strength);
    }
}

}  // namespace

void MakeFilterScreen(Game_SystemState& state) {
    if (state.filterScreen == -1) state.filterScreen = CreateDrawScreen(g_ScreenWidth, g_ScreenHeight, false);
}

void ApplyScreenFilters(Game_SystemState& state, int stage) {
    if (stage == 0) {
        // A record switched to filters without its screen (an old save) still draws somewhere.
        if (state.filtersOn != 0) MakeFilterScreen(state);
        SetDrawTarget(state.filtersOn != 0 && state.filterScreen != -1 ? state.filterScreen : GetBackScreen());
        return;
    }
    if (state.filtersOn != 1 || state.filterScreen == -1) return;
    ApplyFilterPass(stage == 1 ? state.mapFilter : state.screenFilter, state.filterScreen);
    if (stage == 2) {
        SetDrawTarget(GetBackScreen());
        // Blend and brightness left by the last thing drawn would otherwise carry over into the
        // final copy.
        SetDrawBlendMode(BlendMode::None, 255);
        SetDrawBrightness(255, 255, 255);
        DrawImage(0, 0, state.filterScreen, false);
    }
}

int CaptureScreenshot(Game_SystemState& state, int kind) {
    if (kind == 99) {
        if (state.mapCaptureSoft != -1) state.mapCapture = CreateImageCopy(state.mapCaptureSoft);
        if (state.screenCaptureSoft != -1) state.screenCapture = CreateImageCopy(state.screenCaptureSoft);
        return 0;
    }
    if (kind != 1 && kind != 2) return 0;
    OwnedImage& soft = kind == 1 ? state.mapCaptureSoft : state.screenCaptureSoft;
    int32_t& image = kind == 1 ? state.mapCapture : state.screenCapture;
    int32_t& refresh = kind == 1 ? state.mapCaptureRefresh : state.screenCaptureRefresh;
    uint8_t& taken = kind == 1 ? state.mapCapturedThisFrame : state.screenCapturedThisFrame;
    // An existing capture is kept unless a refresh was asked for and none was taken yet this
    // frame.
    if (image != -1 && !(refresh == 1 && taken == 0)) return 0;
    if (soft == -1) soft.Reset(CreateImage(g_ScreenWidth, g_ScreenHeight));
    if (soft == -1) return 0;
    CaptureDrawTarget(0, 0, g_ScreenWidth, g_ScreenHeight, soft);
    if (image != -1) DeleteImage(image);
    image = CreateImageCopy(soft);
    refresh = 0;
    taken = 1;
    return 1;
}
