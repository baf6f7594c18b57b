#pragma once
// The screen mode the game runs in: 2 full screen, 1 a maximised window, 0 a plain window.

// Other values are ignored.
void ApplyScreenMode(int mode);
// Applies and clears the run-time record's pending request, if any.
void CarryOutScreenModeRequest();
