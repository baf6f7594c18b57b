#pragma once
// The two filter passes of the state record (hue, saturation, brightness and blur), drawn over
// the map and over the whole frame while filters are on.
struct Game_SystemState;

// The screen the draw pass renders into while filters are on; made once.
void MakeFilterScreen(Game_SystemState& state);
// The filters' three places in the draw pass: before it (the draw target is chosen), after the
// map layers (the map pass) and at its end (the screen pass, then the result goes to the back
// screen).
enum class FilterStage { ChooseTarget, MapPass, ScreenPass };
void ApplyScreenFilters(Game_SystemState& state, FilterStage stage);
// One update: the passes' countdowns step while filters are on.
void UpdateScreenFilters(Game_SystemState& state);
