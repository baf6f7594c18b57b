/*
 * Moves three signed colour channels towards a target and draws them in two ways: negative values
 * lower the draw brightness, positive ones are added as light. Both drawing functions read
 * screenTone, which UpdateScreenTone refreshes until the countdown rests at -1.
 */
#include "world/screen_tone.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/tween.h"

namespace {

uint32_t ClampedColor(int r, int g, int b) {
    return (static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16) | (static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8) |
           static_cast<uint32_t>(std::clamp(b, 0, 255));
}

}  // namespace

void StartToneChange(Game_SystemState& state, const int16_t (&target)[3], int16_t frames) {
    for (int i = 0; i < 3; ++i) {
        state.toneTarget[i] = target[i];
        // Starting from the current tone lets a new change interrupt a running one without a jump.
        state.toneOrigin[i] = state.screenTone[i];
    }
    state.toneFramesLeft = state.toneFramesTotal = frames;
}

void UpdateScreenTone(Game_SystemState& state, int divider) {
    // Zero is still live: that update writes the final tone, then sets -1. Two frames with divider
    // 1 run at 2, 1 and 0.
    if (state.toneFramesLeft < 0) return;
    for (int i = 0; i < 3; ++i) {
        state.screenTone[i] =
            TweenNow(state.toneTarget[i], state.toneOrigin[i], state.toneFramesLeft, state.toneFramesTotal);
    }
    if (state.toneFramesLeft > 0)
        state.toneFramesLeft = static_cast<int16_t>(std::max(0, state.toneFramesLeft - divider));
    else state.toneFramesLeft = -1;
}

void AddScreenToneLight(const Game_SystemState& state) {
    const int16_t* tone = state.screenTone;
    SetDrawBlendMode(BlendMode::Add, 255);
    SetDrawBrightness(255, 255, 255);
    if (tone[0] > 0 || tone[1] > 0 || tone[2] > 0) {
        DrawBox(0, 0, g_ScreenWidth, g_ScreenHeight, ClampedColor(tone[0], tone[1], tone[2]), true);
    }
}

void DarkenByScreenTone(const Game_SystemState& state, int* out) {
    const int16_t* tone = state.screenTone;
    // This return leaves `out` unwritten as well, so callers need their own starting values.
    if (tone[0] > 0 && tone[1] > 0 && tone[2] > 0) return;
    int level[3];
    // A channel of -55 gives 200; 0 gives 255, full brightness.
    for (int i = 0; i < 3; ++i) level[i] = tone[i] > 0 ? 255 : std::clamp(tone[i] + 255, 0, 255);
    SetDrawBrightness(level[0], level[1], level[2]);
    if (out) std::copy(level, level + 3, out);
}
