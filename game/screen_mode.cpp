/*
 * Turns a mode number into g_WindowMode (0 for full screen, 1 otherwise) and, once the platform
 * has started, into window calls. A pending request of -1 means none.
 */
#include "game/screen_mode.h"

#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "screen/mouse_cursor.h"
#include "game/screen_resource_reload.h"

// The window scale of mode 0 is the platform's own: the window keeps the size it had.
void ApplyScreenMode(int mode) {
    if (mode < 0 || mode > 2) return;
    // Read before the next line overwrites it: leaving full screen reloads the resources, while
    // going from mode 1 to 0 does not.
    const bool wasFullScreen = g_WindowMode == 0;
    g_WindowMode = mode == 2 ? 0 : 1;
    if (IsPlatformStarted()) {
        SetWindowed(mode != 2);
        SetDrawTarget(GetBackScreen());
        if (mode == 1) SendWindowCommand(WindowCommand::Maximize);
        if (mode == 0) SendWindowCommand(WindowCommand::Restore);
    }
    ApplyMouseCursorShown(g_CoreState.systemState.mouseCursorShown != 0);
    if (mode == 2 || wasFullScreen) ReloadScreenResourcesAlt();
}

void CarryOutScreenModeRequest() {
    const int mode = g_CoreState.runtime.request.TakeScreenMode();
    if (mode == -1) return;
    ApplyScreenMode(mode);
}
