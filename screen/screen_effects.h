#pragma once
// The screen effects of the state record drawn over the frame: the two filter passes and the
// captures that pictures show as images.
struct Game_SystemState;

// The screen the draw pass renders into while filters are on; made once.
void MakeFilterScreen(Game_SystemState& state);
// The filters' three places in the draw pass: before it (the draw target is chosen), after the
// map layers (the map pass) and at its end (the screen pass, then the result goes to the back
// screen).
enum class FilterStage { ChooseTarget, MapPass, ScreenPass };
void ApplyScreenFilters(Game_SystemState& state, FilterStage stage);
// The map as drawn so far, the whole screen, or both made again after a graphics reset.
enum class CaptureKind { Map = 1, Screen = 2, Recreate = 99 };
// 1 when a capture was taken.
int CaptureScreenshot(Game_SystemState& state, CaptureKind kind);
