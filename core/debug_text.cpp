#include "core/debug_text.h"

// process-wide: the test-play log keeps the lines of every game until the debug window reopens.
std::string g_DebugText;
int g_DebugTextChanged = 0;
int g_DebugWindowOpen = 0;
