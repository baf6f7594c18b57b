// The timed screen effects of the state record: tone, flash, the two filter passes and the
// captures used as picture sources.
#include <algorithm>

#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "platform/graphics.h"

namespace {

uint32_t ClampedColor(int r, int g, int b) {
    return (static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16) |
           (static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8) | static_cast<uint32_t>(std::clamp(b, 0, 255));
}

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
        int strength = pass.blurTarget * 100 + (pass.blurOrigin - pass.blurTarget) * pass.blurFramesLeft * 100 /
                                                   std::max(pass.blurFramesTotal, 1);
        strength = std::min(strength, 1600);
        if (strength > 0) ApplyGaussianFilter(screen, strength <= 800 ? 8 : 16, strength);
    }
}

}  // namespace

void Game_SystemState::UpdateEffects() {
    int divider = UpdateDivider > 0 ? UpdateDivider : 1;
    if (toneFramesLeft >= 0) {
        // A total of 0 would divide by zero; the change then simply shows its target.
        int total = std::max<int>(toneFramesTotal, 1);
        for (int i = 0; i < 3; ++i) {
            screenTone[i] = static_cast<int16_t>(toneTarget[i] + toneFramesLeft * (toneOrigin[i] - toneTarget[i]) / total);
        }
        if (toneFramesLeft > 0) toneFramesLeft = static_cast<int16_t>(std::max(0, toneFramesLeft - divider));
        else toneFramesLeft = -1;
    }
    if (flashFramesLeft > 0) flashFramesLeft = static_cast<int16_t>(flashFramesLeft - divider);
    if (filtersOn == 1) {
        for (int32_t* left : {&mapFilter.framesLeft, &mapFilter.blurFramesLeft, &screenFilter.framesLeft,
                              &screenFilter.blurFramesLeft}) {
            *left = std::max(0, *left - 1);
        }
    }
    mapCapturedThisFrame = 0;
    screenCapturedThisFrame = 0;
}

void Game_SystemState::ApplyScreenTone(bool additive, bool reset, int* out) {
    if (reset) {
        SetDrawBrightness(255, 255, 255);
        return;
    }
    if (additive) {
        SetDrawBlendMode(BlendMode::Add, 255);
        SetDrawBrightness(255, 255, 255);
        if (screenTone[0] > 0 || screenTone[1] > 0 || screenTone[2] > 0) {
            DrawBox(0, 0, ScreenWidth, ScreenHeight, ClampedColor(screenTone[0], screenTone[1], screenTone[2]), true);
        }
        return;
    }
    if (screenTone[0] > 0 && screenTone[1] > 0 && screenTone[2] > 0) return;
    int level[3];
    for (int i = 0; i < 3; ++i) level[i] = screenTone[i] > 0 ? 255 : std::clamp(screenTone[i] + 255, 0, 255);
    SetDrawBrightness(level[0], level[1], level[2]);
    if (out) std::copy(level, level + 3, out);
}

void Game_SystemState::MakeFilterScreen() {
    if (filterScreen == -1) filterScreen = CreateDrawScreen(ScreenWidth, ScreenHeight, false);
}

void Game_SystemState::ApplyScreenFilters(int stage) {
    if (stage == 0) {
        // A record switched to filters without its screen (an old save) still draws somewhere.
        if (filtersOn != 0) MakeFilterScreen();
        SetDrawTarget(filtersOn != 0 && filterScreen != -1 ? filterScreen : GetBackScreen());
        return;
    }
    if (filtersOn != 1 || filterScreen == -1) return;
    ApplyFilterPass(stage == 1 ? mapFilter : screenFilter, filterScreen);
    if (stage == 2) {
        SetDrawTarget(GetBackScreen());
        SetDrawBlendMode(BlendMode::None, 255);
        SetDrawBrightness(255, 255, 255);
        DrawImage(0, 0, filterScreen, false);
    }
}

int Game_SystemState::CaptureScreenshot(int kind) {
    if (kind == 99) {
        if (mapCaptureSoft != -1) mapCapture = CreateImageCopy(mapCaptureSoft);
        if (screenCaptureSoft != -1) screenCapture = CreateImageCopy(screenCaptureSoft);
        return 0;
    }
    if (kind != 1 && kind != 2) return 0;
    OwnedImage& soft = kind == 1 ? mapCaptureSoft : screenCaptureSoft;
    int32_t& image = kind == 1 ? mapCapture : screenCapture;
    int32_t& refresh = kind == 1 ? mapCaptureRefresh : screenCaptureRefresh;
    uint8_t& taken = kind == 1 ? mapCapturedThisFrame : screenCapturedThisFrame;
    if (image != -1 && !(refresh == 1 && taken == 0)) return 0;
    if (soft == -1) soft.Reset(CreateImage(ScreenWidth, ScreenHeight));
    if (soft == -1) return 0;
    CaptureDrawTarget(0, 0, ScreenWidth, ScreenHeight, soft);
    if (image != -1) DeleteImage(image);
    image = CreateImageCopy(soft);
    refresh = 0;
    taken = 1;
    return 1;
}
