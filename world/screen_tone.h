#pragma once
// The screen colour tone of the state record: its timed change, and its drawing through the draw
// brightness while the map and its characters are drawn, added as light after the map layers.
#include <cstdint>

struct Game_SystemState;

// Moves the tone from where it stands to `target` (R, G, B -255..255) over `frames` updates.
void StartToneChange(Game_SystemState& state, const int16_t (&target)[3], int16_t frames);
// One update: the tone takes its place on the way, the countdown steps by `divider`.
void UpdateScreenTone(Game_SystemState& state, int divider);
// Darkens through the draw brightness by the negative tone channels and gives the triple to
// `out`; a tone with every channel positive leaves the brightness as it is.
void DarkenByScreenTone(const Game_SystemState& state, int* out = nullptr);
// Adds the positive tone channels as light over the whole screen.
void AddScreenToneLight(const Game_SystemState& state);
