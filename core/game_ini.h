#pragma once
// The player's settings file "Game.ini" in the game folder.
#include <string>

#include "core/process_settings.h"  // the settings it holds

// Reads the file (missing keys take their defaults) into the Game.ini settings of
// core/process_settings.h; returns its start marker, 1 while a start is under way. A file that
// stands there but cannot be read is reported on stderr and gives the defaults.
int ReadGameIni();
// Writes every setting with the given start marker and frame skip. False (after a message box,
// and the cause on stderr) when the file cannot be written, could not be read, or is not this
// player's to replace (its mode or owner says so): such a file is left as it is.
bool WriteGameIni(int start, int frameSkip);
// Clamps to 0..2 and sets the frame skip and the game-speed factor.
void ApplyFrameSkip(int value);
