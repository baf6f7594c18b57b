#pragma once
// A window a test closed still reads as closing once the platform stops (the player's end relies
// on it); the next test in the same process must meet a fresh one.
#include "platform/window.h"

// Call after ShutdownPlatform: starts and stops the headless platform once if a close is left.
inline void ForgetClosedWindow() {
    if (IsWindowClosing() && StartPlatform() == 0) ShutdownPlatform();
}
