#pragma once
// The game window of tests that drive the platform in process: opened with the default screen
// settings at the given size, closed with nothing left behind for the next test.
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "platform/window.h"

// Opens the window and the back screen. Call through ASSERT_NO_FATAL_FAILURE.
inline void StartTestWindow(int width = 640, int height = 480) {
    PlatformScreenSettings() = ScreenModeSettings{};
    PlatformScreenSettings().width = width;
    PlatformScreenSettings().height = height;
    ASSERT_EQ(StartPlatform(), 0);
    ASSERT_EQ(StartGraphics(width, height), 0);
}

// A window a test closed still reads as closing once the platform stops (the player's end relies
// on it); the next test in the same process must meet a fresh one. Call after ShutdownPlatform:
// starts and stops the headless platform once if a close is left.
inline void ForgetClosedWindow() {
    if (IsWindowClosing() && StartPlatform() == 0) ShutdownPlatform();
}

// Closes what StartTestWindow opened.
inline void EndTestWindow() {
    ShutdownGraphics();
    ShutdownPlatform();
    ForgetClosedWindow();
}
