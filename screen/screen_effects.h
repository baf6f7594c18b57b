#pragma once
// The screen effects of the state record drawn over the frame: the two filter passes and the
// captures that pictures show as images.
struct Game_SystemState;

// The screen the draw pass renders into while filters are on; made once.
void MakeFilterScreen(Game_SystemState& state);
// Stage 0 picks the draw target, 1 applies the map filters, 2 the screen filters and copies
// the result to the back screen.
void ApplyScreenFilters(Game_SystemState& state, int stage);
// Kind 1 map capture, 2 screen capture, 99 re-creates both after a graphics reset. 1 when a
// capture was taken.
int CaptureScreenshot(Game_SystemState& state, int kind);
