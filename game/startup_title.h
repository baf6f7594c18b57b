#pragma once
// The window title while the game starts: the game's title before the window opens, then a
// four-step progress gauge through the start-up and every re-initialisation.
void SetStartupWindowTitle(int stage);
