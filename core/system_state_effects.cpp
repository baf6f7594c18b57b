// The countdowns of the state record's timed screen effects: tone, flash and the two filter
// passes. Their drawing belongs to the screen.
#include <algorithm>

#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/tween.h"

void Game_SystemState::UpdateEffects() {
    int divider = g_UpdateDivider > 0 ? g_UpdateDivider : 1;
    if (toneFramesLeft >= 0) {
        for (int i = 0; i < 3; ++i)
            screenTone[i] = TweenNow(toneTarget[i], toneOrigin[i], toneFramesLeft, toneFramesTotal);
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
