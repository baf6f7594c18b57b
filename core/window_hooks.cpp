/*
 * Tracks whether the game window is maximised and finds the start monitor by collecting the
 * display rectangles and comparing each with the one nearest to the mouse.
 */
#include "core/window_hooks.h"

// process-wide: state of the one game window.
int g_WindowMaximized = 0;
ScreenRect g_MonitorRect;

void WindowMessageHook(WindowCommand command) { g_WindowMaximized = command == WindowCommand::Maximize ? 1 : 0; }

int MonitorCollector(const ScreenRect& monitor, void* monitorList) {
    MonitorList& list = *static_cast<MonitorList*>(monitorList);
    if (list.count < list.capacity) list.rects[list.count++] = monitor;
    return 1;
}

void FindStartMonitor() {
    ScreenRect rects[32];
    MonitorList list{rects, 0, 32};
    EnumerateDisplays(MonitorCollector, &list);
    int x = 0, y = 0;
    GetDesktopMousePosition(x, y);
    const ScreenRect underCursor = GetDisplayRectNearest(x, y);
    // Without an equal rectangle among those collected, g_MonitorRect keeps the value it had
    // before.
    for (int i = 0; i < list.count; ++i) {
        if (rects[i] == underCursor) {
            g_MonitorRect = rects[i];
            return;
        }
    }
}
