#include "core/debug_text.h"

std::string DebugText;
int DebugTextChanged = 0;
int DebugWindowOpen = 0;

// The debug window shows nothing yet; the refresh only acknowledges the change.
void RefreshDebugWindow() { DebugTextChanged = 0; }
