#include "core/debug_window.h"

#include "core/debug_text.h"

// The window itself arrives with the test-play tools; until then opening it only records the
// state, so that diagnostics are collected for it.
void OpenDebugWindow() { DebugWindowOpen = 1; }
void CloseDebugWindow() { DebugWindowOpen = 0; }
