#pragma once
// The start-up decision of the screen mode, which depends only on the game information.

// Tile size, screen size and scale, update divider and the platform's screen settings from GameInfo.
void ChooseScreenMode();
