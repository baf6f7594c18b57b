#pragma once
// The screen flash of the state record: a colour over the whole frame that fades to nothing.
#include <cstdint>

struct Game_SystemState;

// Flashes `color` (R, G, B 0..510, clamped to 255 when drawn) over `frames` updates.
void StartFlash(Game_SystemState& state, const int16_t (&color)[3], int16_t frames);
// One update: the countdown steps by `divider`, and may end below 0.
void UpdateScreenFlash(Game_SystemState& state, int divider);
// Draws the flash over everything drawn so far, while it runs.
void DrawScreenFlash(const Game_SystemState& state);
