#pragma once
// The debug text: the diagnostic log in the game's code page that the debug window shows.
#include <string>

extern std::string DebugText;
extern int DebugTextChanged;   // set by writers that check DebugWindowOpen; cleared by the refresh
extern int DebugWindowOpen;    // 1 while the debug window exists
