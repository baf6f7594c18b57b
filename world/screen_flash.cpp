/*
 * Covers the frame with one colour whose opacity follows a countdown. StartFlash sets the count,
 * UpdateScreenFlash lowers it, and DrawScreenFlash just reads it, so drawing does not advance the
 * fade.
 */
#include "world/screen_flash.h"

#include <algorithm>
#include <cstdint>

#include "platform/graphics.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "core/tween.h"

namespace {

// Packs red, green and blue as 0xRRGGBB. Clamping first keeps 510 from spilling into the
// neighbouring channel.
uint32_t FlashColor(const int16_t* c) {
    auto channel = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return (channel(c[0]) << 16) | (channel(c[1]) << 8) | channel(c[2]);
}

}  // namespace

void StartFlash(Game_SystemState& state, const int16_t (&color)[3], int16_t frames) {
    std::copy(color, color + 3, state.flashColor);
    state.flashFramesLeft = state.flashFramesTotal = frames;
}

void UpdateScreenFlash(Game_SystemState& state, int divider) {
    // With 1 left and a divider of 2 this gives -1, which drawing treats as finished, like 0.
    if (state.flashFramesLeft > 0) state.flashFramesLeft = static_cast<int16_t>(state.flashFramesLeft - divider);
}

void DrawScreenFlash(const Game_SystemState& state) {
    if (state.flashFramesLeft <= 0) return;
    // Fades from full strength to none; a flash of no frames is shown at full strength.
    int alpha = std::clamp(TweenNow(0, 255, state.flashFramesLeft, state.flashFramesTotal), 0, 255);
    SetDrawBlendMode(BlendMode::Alpha, alpha);
    SetDrawBrightness(255, 255, 255);
    DrawBox(0, 0, g_ScreenWidth, g_ScreenHeight, FlashColor(state.flashColor), true);
}
