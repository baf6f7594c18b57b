#pragma once
// The debug text: the diagnostic log in the game's code page that the debug window shows.
#include <string>

extern std::string g_DebugText;
extern int g_DebugTextChanged;  // set by writers that check DebugWindowOpen; cleared by the refresh
extern int g_DebugWindowOpen;   // 1 while the debug window exists
