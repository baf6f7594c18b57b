#pragma once
// The player's settings file "Game.ini" in the game folder.
#include <string>

#include "core/process_settings.h"  // the settings it holds

// Reads the file (missing keys take their defaults) into the Game.ini settings of
// core/process_settings.h; returns its start marker, 1 while a start is under way.
int ReadGameIni();
// Writes every setting with the given start marker and frame skip. False (after a message box)
// when the file cannot be written.
bool WriteGameIni(int start, int frameSkip);
// Clamps to 0..2 and sets the frame skip and the game-speed factor.
void ApplyFrameSkip(int value);
