#pragma once
// The screen colour tone of the state record, applied through the draw brightness while the map
// and its characters are drawn, and added as light after the map layers.
struct Game_SystemState;

// Additive pass: adds the positive tone channels as light. Reset pass: brightness back to
// 255. Neither: darkens through the draw brightness and gives the triple to `out`.
void ApplyScreenTone(const Game_SystemState& state, bool additive, bool reset, int* out = nullptr);
