/*
 * Applies the wanted cursor visibility, overridden while the window is inactive.
 */
#include "screen/mouse_cursor.h"

#include "platform/window.h"

void ApplyMouseCursorShown(bool shown) {
    if (IsPlatformStarted()) SetMouseCursorVisible(IsWindowActive() ? shown : true);
}
