#pragma once
// What the game learns from its window through the platform's callbacks: the user's maximise
// and restore, and the monitor the game starts on.
#include "platform/window.h"

extern int g_WindowMaximized;     // 1 after the user maximised the game window, 0 after a restore
extern ScreenRect g_MonitorRect;  // the start monitor; all zero when Game.ini names a display

// Up to `capacity` monitor rectangles, in enumeration order.
struct MonitorList {
    ScreenRect* rects = nullptr;
    int count = 0;
    int capacity = 0;
};

// The window-command hook: follows the maximised state and lets the window go on as usual.
void WindowMessageHook(WindowCommand command);
// Display visitor: appends the rectangle while the list has room; always asks for the next.
int MonitorCollector(const ScreenRect& monitor, void* monitorList);
// MonitorRect = the first listed monitor (of at most 32) that is the one under the mouse cursor.
void FindStartMonitor();
