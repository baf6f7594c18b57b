#include "core/debug_text.h"

// process-wide: the test-play log keeps the lines of every game until the debug window reopens.
std::string DebugText;
int DebugTextChanged = 0;
int DebugWindowOpen = 0;
