#include "screen/screen_state.h"

ScreenState g_ScreenState;

void ScreenState::Reset() { *this = ScreenState(); }

// The pictures' reset reads no other layer's state.
void ResetThroughScreen() { g_ScreenState.Reset(); }
