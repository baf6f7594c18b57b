#pragma once
// The screen colour tone of the state record, applied through the draw brightness while the map
// and its characters are drawn, and added as light after the map layers.
struct Game_SystemState;

// Darkens through the draw brightness by the negative tone channels and gives the triple to
// `out`; a tone with every channel positive leaves the brightness as it is.
void DarkenByScreenTone(const Game_SystemState& state, int* out = nullptr);
// Adds the positive tone channels as light over the whole screen.
void AddScreenToneLight(const Game_SystemState& state);
