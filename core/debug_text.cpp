#include "core/debug_text.h"

std::string DebugText;
int DebugTextChanged = 0;
int DebugWindowOpen = 0;
