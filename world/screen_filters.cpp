/*
 * Sends drawing to an off-screen image while filters are on, filters that image, and copies it to
 * the back screen at the end. ApplyScreenFilters expects its stages in enum order, because both
 * passes work on what has been drawn since the target was chosen. The countdowns they read are
 * stepped separately, by UpdateScreenFilters.
 */
#include "world/screen_filters.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/tween.h"

namespace {

void ApplyFilterPass(const ScreenFilterPass& pass, int screen) {
    // Hue, saturation, brightness.
    if (pass.framesLeft == pass.framesTotal) {
        bool anyValue = pass.target[0] != 0 || pass.target[1] != 0 || pass.target[2] != 0;
        // Equal counts of zero mean a change without duration, so the target applies at once;
        // three zero targets are then skipped unless hueMode is 1.
        if (pass.hueMode == 1 || (pass.framesLeft <= 0 && anyValue)) {
            ApplyHsbFilter(screen, pass.hueMode == 1, pass.target[0], pass.target[1], pass.target[2]);
        }
    } else {
        int values[3];
        for (int i = 0; i < 3; ++i)
            values[i] = TweenNow(pass.target[i], pass.origin[i], pass.framesLeft, pass.framesTotal);
        ApplyHsbFilter(screen, pass.hueMode == 1, values[0], values[1], values[2]);
    }
    // Blur.
    if (pass.blurFramesLeft == pass.blurFramesTotal) {
        if (pass.blurFramesLeft > 0 || pass.blurTarget == 0) return;
        // The level becomes hundredths here too, and the width changes at the same point as below:
        // level 8 gives 8 and 800, level 9 gives 16 and 900.
        ApplyGaussianFilter(screen, pass.blurTarget < 9 ? 8 : 16, pass.blurTarget * 100);
    } else {
        // In hundredths, so that the strength moves in finer steps than the blur's level.
        const int64_t strength =
            std::min<int64_t>(TweenNow(int64_t{pass.blurTarget} * 100, int64_t{pass.blurOrigin} * 100,
                                       pass.blurFramesLeft, pass.blurFramesTotal),
                              1600);
        if (strength > 0) ApplyGaussianFilter(screen, strength <= 800 ? 8 : 16, static_cast<int>(strength));
    }
}

}  // namespace

void MakeFilterScreen(Game_SystemState& state) {
    // -1 marks a screen not yet made, so repeated calls keep the existing handle.
    if (state.filterScreen == -1) state.filterScreen = CreateDrawScreen(g_ScreenWidth, g_ScreenHeight, false);
}

void ApplyScreenFilters(Game_SystemState& state, FilterStage stage) {
    if (stage == FilterStage::ChooseTarget) {
        // A record switched to filters without its screen (an old save) still draws somewhere.
        if (state.filtersOn != 0) MakeFilterScreen(state);
        SetDrawTarget(state.filtersOn != 0 && state.filterScreen != -1 ? state.filterScreen : GetBackScreen());
        return;
    }
    if (state.filtersOn != 1 || state.filterScreen == -1) return;
    ApplyFilterPass(stage == FilterStage::MapPass ? state.mapFilter : state.screenFilter, state.filterScreen);
    if (stage == FilterStage::ScreenPass) {
        // The target must change before the copy, or the image would be drawn onto itself.
        // Resetting blend and brightness keeps earlier drawing state from tinting the result.
        SetDrawTarget(GetBackScreen());
        SetDrawBlendMode(BlendMode::None, 255);
        SetDrawBrightness(255, 255, 255);
        DrawImage(0, 0, state.filterScreen, false);
    }
}

void UpdateScreenFilters(Game_SystemState& state) {
    if (state.filtersOn != 1) return;
    // Counts stop at 0 while their totals stay, so a finished timed change keeps taking the tween
    // path.
    for (int32_t* left : {&state.mapFilter.framesLeft, &state.mapFilter.blurFramesLeft, &state.screenFilter.framesLeft,
                          &state.screenFilter.blurFramesLeft}) {
        *left = std::max(0, *left - 1);
    }
}
