/*
 * Blocks until the X server has processed the requests sent so far; false without a main window or
 * X11.
 */
#include "platform/display_sync.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/sdl_window.h"

bool SyncWithDisplayServer() {
    SDL_Window* window = MainSdlWindow();
    if (!window) return false;
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XSync(info.info.x11.display, False);
    return true;
}
