#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <signal.h>

#include "platform/graphics.h"
#include "platform/graphics_gl.h"
#include "platform/held_events.h"
#include "platform/input.h"
#include "platform/process_end.h"
#include "platform/sdl_window.h"
#include "platform/sound.h"

namespace {

struct WindowState {
    ScreenModeSettings settings;
    bool started = false;
    bool closing = false;
    bool active = true;
    bool cursorVisible = true;
    bool mouseConfined = false;
    std::string title;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int screenWidth = 640;
    int screenHeight = 480;
    bool textureSmooth = false;
    bool framePresented = false;  // the texture holds a frame the window showed
    // SDL's renderer draws with Mesa's software OpenGL: the frames are better shown without it.
    bool rendererIsSoftwareGl = false;
};

WindowState g_windowState;

// Set by SIGTERM or SIGINT at any time of the process's life, on whichever thread the signal
// lands (a save writer's, a sound's); read as a close of the window. Lock-free, so the handler
// may set it, and atomic, as the threads share it.
std::atomic<bool> g_closeSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnCloseSignal(int) { g_closeSignalled.store(true, std::memory_order_relaxed); }

bool Closing() {
    if (g_closeSignalled.load(std::memory_order_relaxed)) g_windowState.closing = true;
    return g_windowState.closing;
}

// The display the window opens on: the configured one, or the one under the mouse.
int ChooseDisplay(int wanted) {
    const int count = SDL_GetNumVideoDisplays();
    if (count <= 0) return 0;
    if (wanted >= 0) return wanted < count ? wanted : 0;
    int mouseX = 0, mouseY = 0;
    SDL_GetGlobalMouseState(&mouseX, &mouseY);
    SDL_Point point{mouseX, mouseY};
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&point, &bounds)) return i;
    }
    return 0;
}

// SDL's software renderer copies rows into a window kept as 32-bit RGB, but converts pixel by
// pixel from any other format; the back screen's alpha is not shown either way.
Uint32 TextureFormat() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(g_windowState.renderer, &info) == 0 && info.name &&
        std::string_view(info.name) == "software" &&
        SDL_GetWindowPixelFormat(g_windowState.window) == SDL_PIXELFORMAT_RGB888)
        return SDL_PIXELFORMAT_RGB888;
    return SDL_PIXELFORMAT_ARGB8888;
}

bool CreateTexture(int width, int height) {
    if (g_windowState.texture) SDL_DestroyTexture(g_windowState.texture);
    g_windowState.texture = nullptr;
    g_windowState.framePresented = false;
    if (!g_windowState.renderer || width <= 0 || height <= 0) return false;
    g_windowState.texture =
        SDL_CreateTexture(g_windowState.renderer, TextureFormat(), SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!g_windowState.texture) return false;
    // The back screen is opaque; its alpha channel must not blend with the window.
    SDL_SetTextureBlendMode(g_windowState.texture, SDL_BLENDMODE_NONE);
    g_windowState.screenWidth = width;
    g_windowState.screenHeight = height;
    g_windowState.textureSmooth = !g_windowState.settings.smoothFullScreenScaling;  // force update
    return true;
}

// Asked right after the renderer is made, while its OpenGL context is the current one.
bool RendererIsSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
        !std::string_view(info.name).starts_with("opengl"))
        return false;
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    return name && IsSoftwareGlRenderer(reinterpret_cast<const char*>(name));
}

// The software form's first frame moves the window to SDL's own software renderer when its
// OpenGL one is Mesa's: a frame copied into the window's pixels costs a fraction of an upload,
// scale and swap through llvmpipe's threads. The GPU form never presents here, so its context
// shares the window with no other drawing.
void LeaveSoftwareGl() {
    if (!g_windowState.rendererIsSoftwareGl) return;
    g_windowState.rendererIsSoftwareGl = false;
    // A window holds one renderer at a time.
    if (g_windowState.texture) SDL_DestroyTexture(g_windowState.texture);
    g_windowState.texture = nullptr;
    g_windowState.framePresented = false;
    SDL_DestroyRenderer(g_windowState.renderer);
    // The window's pixels are shared with the X server, not drawn through OpenGL once more.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    g_windowState.renderer = SDL_CreateRenderer(g_windowState.window, -1, SDL_RENDERER_SOFTWARE);
    if (!g_windowState.renderer) g_windowState.renderer = SDL_CreateRenderer(g_windowState.window, -1, 0);
}

void ApplyScaleMode() {
    if (!g_windowState.texture) return;
    const bool smooth = g_windowState.settings.smoothFullScreenScaling;
    if (smooth == g_windowState.textureSmooth) return;
    SDL_SetTextureScaleMode(g_windowState.texture, smooth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    g_windowState.textureSmooth = smooth;
}

void ApplyCursor() {
    SDL_ShowCursor(g_windowState.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
    if (g_windowState.window)
        SDL_SetWindowMouseGrab(g_windowState.window, g_windowState.mouseConfined ? SDL_TRUE : SDL_FALSE);
}

ExtraWindowEventHandler g_extraWindowHandler = nullptr;
WindowCommandHook g_windowCommandHook = nullptr;
GraphicsRestoreCallback g_graphicsRestoreCallback = nullptr;

// The window an event belongs to; 0 for events of the whole program.
Uint32 EventWindowId(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID;
        case SDL_TEXTINPUT: return event.text.windowID;
        case SDL_MOUSEMOTION: return event.motion.windowID;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID;
        case SDL_MOUSEWHEEL: return event.wheel.windowID;
        default: return 0;
    }
}

// The texture of the last frame presented, shown again.
void PresentTexture() {
    SDL_Rect target;
    GetPresentationRect(target.x, target.y, target.w, target.h);
    // Only the bars beside a frame that does not fill the window need clearing.
    int outputWidth = 0, outputHeight = 0;
    if (SDL_GetRendererOutputSize(g_windowState.renderer, &outputWidth, &outputHeight) != 0 || target.x != 0 ||
        target.y != 0 || target.w != outputWidth || target.h != outputHeight) {
        SDL_SetRenderDrawColor(g_windowState.renderer, 0, 0, 0, 255);
        SDL_RenderClear(g_windowState.renderer);
    }
    SDL_RenderCopy(g_windowState.renderer, g_windowState.texture, nullptr, &target);
    SDL_RenderPresent(g_windowState.renderer);
}

// Returns true when the event belonged to the window itself.
bool HandleWindowEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        g_windowState.closing = true;
        return true;
    }
    if (event.type == SDL_RENDER_DEVICE_RESET) {
        // The textures went with the device; the next present uploads the screen again.
        CreateTexture(g_windowState.screenWidth, g_windowState.screenHeight);
        if (g_graphicsRestoreCallback) g_graphicsRestoreCallback();
        return true;
    }
    const Uint32 windowId = EventWindowId(event);
    if (windowId != 0 && g_windowState.window && windowId != SDL_GetWindowID(g_windowState.window)) {
        // Another window of ours (the debug window): its own code handles it, and the game's
        // input never sees it.
        if (g_extraWindowHandler) g_extraWindowHandler(event);
        return true;
    }
    if (event.type != SDL_WINDOWEVENT) return false;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: g_windowState.closing = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: g_windowState.active = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: g_windowState.active = false; break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            if (g_windowCommandHook) g_windowCommandHook(WindowCommand::Maximize);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (g_windowCommandHook) g_windowCommandHook(WindowCommand::Restore);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // Uncovered while the game waits (on the disk, say): the last frame is shown again,
            // by the form that showed it.
            if (!GpuShowAgain() && g_windowState.framePresented) PresentTexture();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // A window of ours beside the game follows it.
            if (g_extraWindowHandler) g_extraWindowHandler(event);
            break;
        default: break;
    }
    HandleInputEvent(event);
    return true;
}

// When the window's events were last handled, and on which thread they may be.
Uint64 g_lastPumpMs = 0;
SDL_threadID g_eventThread = 0;

// Events a wait inside a command took from SDL and left for the next message step.
HeldEvents g_heldEvents;

// What a wait answers itself: the close, and a window shown again. True when it took the event.
bool AnswerDuringWait(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        g_windowState.closing = true;
        return true;
    }
    if (event.type != SDL_WINDOWEVENT) return false;
    const bool gameWindow = g_windowState.window && event.window.windowID == SDL_GetWindowID(g_windowState.window);
    if (gameWindow && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        g_windowState.closing = true;
        return true;
    }
    if (event.window.event != SDL_WINDOWEVENT_EXPOSED) return false;
    // Another window of ours shows its own last image again.
    return HandleWindowEvent(event);
}

void DispatchEvent(const SDL_Event& event) {
    if (!HandleWindowEvent(event)) HandleInputEvent(event);
}

void PumpEvents() {
    g_lastPumpMs = SDL_GetTicks64();
    // What a wait held comes first: input keeps its order.
    g_heldEvents.Release(DispatchEvent);
    SDL_Event event;
    while (SDL_PollEvent(&event)) DispatchEvent(event);
}

// Inside a command no game or tool code may run: the wait redraws and takes the close, and holds
// every other event (keys, clicks, the debug window's buttons) for the next frame's step.
void AnswerWindowOnly() {
    g_lastPumpMs = SDL_GetTicks64();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!AnswerDuringWait(event)) g_heldEvents.Hold(event);
    }
}

}  // namespace

SDL_Window* MainSdlWindow() { return g_windowState.window; }

void SetExtraWindowEventHandler(ExtraWindowEventHandler handler) { g_extraWindowHandler = handler; }

int GetDesktopColorDepth() {
    // Video may not be up yet: the start-up asks before it opens the window.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 32;
    SDL_DisplayMode mode;
    int depth = 32;
    // Only a 16-bit desktop matters; 24-bit visuals on this system are 32-bit pixels.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BITSPERPIXEL(mode.format) <= 16) depth = 16;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return depth;
}

void GetGameScreenSize(int& width, int& height) {
    width = g_windowState.started ? g_windowState.screenWidth : g_windowState.settings.width;
    height = g_windowState.started ? g_windowState.screenHeight : g_windowState.settings.height;
}

ScreenModeSettings& PlatformScreenSettings() { return g_windowState.settings; }

bool IsHeadless() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    }
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    return wanted && (std::strcmp(wanted, "dummy") == 0 || std::strcmp(wanted, "offscreen") == 0);
}

int StartPlatform() {
    if (g_windowState.started) return 0;
    WatchForProcessEnd();
    const ScreenModeSettings& settings = g_windowState.settings;
    if (settings.width <= 0 || settings.height <= 0) return -1;
    // Positions, not labels: the game's pad layout puts the lower face button first.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    // The game decides itself whether an inactive window reads its pads.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return -1;
    // Without pad support the game still runs.
    SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);

    Uint32 flags = SDL_WINDOW_SHOWN;
    if (settings.userResizable) flags |= SDL_WINDOW_RESIZABLE;
    if (!settings.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int display = ChooseDisplay(settings.displayIndex);
    auto create = [&](Uint32 withFlags) {
        return SDL_CreateWindow(g_windowState.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                                SDL_WINDOWPOS_CENTERED_DISPLAY(display), settings.width, settings.height, withFlags);
    };
    // A window the GPU form can draw in; without OpenGL the window is made all the same.
    if (!IsHeadless()) g_windowState.window = create(flags | SDL_WINDOW_OPENGL);
    if (!g_windowState.window) g_windowState.window = create(flags);
    if (!g_windowState.window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        return -1;
    }
    // Frames are paced by the game itself, so presenting must not wait for the display.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    const Uint32 rendererFlags = IsHeadless() ? SDL_RENDERER_SOFTWARE : 0;
    g_windowState.renderer = SDL_CreateRenderer(g_windowState.window, -1, rendererFlags);
    if (!g_windowState.renderer)
        g_windowState.renderer = SDL_CreateRenderer(g_windowState.window, -1, SDL_RENDERER_SOFTWARE);
    g_windowState.rendererIsSoftwareGl = RendererIsSoftwareGl(g_windowState.renderer);
    if (!g_windowState.renderer || !CreateTexture(settings.width, settings.height)) {
        if (g_windowState.renderer) SDL_DestroyRenderer(g_windowState.renderer);
        SDL_DestroyWindow(g_windowState.window);
        g_windowState.renderer = nullptr;
        g_windowState.window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        return -1;
    }
    ApplyScaleMode();
    g_windowState.started = true;
    g_windowState.closing = false;
    g_eventThread = SDL_ThreadID();
    // A headless run has no one to give it focus; it plays as if it had it.
    g_windowState.active = IsHeadless() || (SDL_GetWindowFlags(g_windowState.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    ApplyCursor();
    OpenInputDevices();
    return 0;
}

void ShutdownPlatform() {
    CloseSoundOutput();
    if (!g_windowState.started) return;
    CloseInputDevices();
    // The GPU form's context lives on the window.
    SetGpuDrawing(false);
    if (g_windowState.texture) SDL_DestroyTexture(g_windowState.texture);
    if (g_windowState.renderer) SDL_DestroyRenderer(g_windowState.renderer);
    if (g_windowState.window) SDL_DestroyWindow(g_windowState.window);
    g_windowState.texture = nullptr;
    g_windowState.framePresented = false;
    g_windowState.renderer = nullptr;
    g_windowState.window = nullptr;
    g_windowState.started = false;
    g_heldEvents.Clear();
    SDL_Quit();
}

bool IsPlatformStarted() { return g_windowState.started; }

void CatchCloseSignals() {
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    sigset_t unblock;
    sigemptyset(&unblock);
    for (int signal : {SIGTERM, SIGINT}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&unblock, signal);
    }
    // A launcher may hand its blocked signals down; the player must still hear the close.
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

int ProcessMessages() {
    if (!g_windowState.started) return Closing() ? 1 : 0;
    PumpEvents();
    // An inactive window that must not keep running waits here for its focus.
    while (!g_windowState.active && !g_windowState.settings.keepRunningInactive && !Closing()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100)) {
            DispatchEvent(event);
            PumpEvents();
        }
    }
    return Closing() ? 1 : 0;
}

int ProcessMessagesIfDue(int intervalMs) {
    if (!g_windowState.started || SDL_ThreadID() != g_eventThread) return Closing() ? 1 : 0;
    if (SDL_GetTicks64() - g_lastPumpMs >= static_cast<Uint64>(intervalMs)) AnswerWindowOnly();
    return Closing() ? 1 : 0;
}

bool IsWindowClosing() { return Closing(); }

void SetWindowTitle(const std::string& utf8Title) {
    g_windowState.title = utf8Title;
    if (g_windowState.window) SDL_SetWindowTitle(g_windowState.window, utf8Title.c_str());
}

std::string GetWindowTitle() {
    if (g_windowState.window) return SDL_GetWindowTitle(g_windowState.window);
    return g_windowState.title;
}

int SetWindowed(bool windowed) {
    if (!g_windowState.window) {
        g_windowState.settings.windowed = windowed;
        return 0;
    }
    if (SDL_SetWindowFullscreen(g_windowState.window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return -1;
    g_windowState.settings.windowed = windowed;
    if (windowed) SDL_SetWindowSize(g_windowState.window, g_windowState.screenWidth, g_windowState.screenHeight);
    return 0;
}

bool IsWindowed() { return g_windowState.settings.windowed; }

bool IsWindowMaximized() {
    return g_windowState.window && (SDL_GetWindowFlags(g_windowState.window) & SDL_WINDOW_MAXIMIZED) != 0;
}

bool IsWindowActive() { return g_windowState.started && g_windowState.active; }

void SetMouseCursorVisible(bool visible) {
    g_windowState.cursorVisible = visible;
    if (g_windowState.started) ApplyCursor();
}

void SetMouseConfined(bool confined) {
    g_windowState.mouseConfined = confined;
    if (g_windowState.started) ApplyCursor();
}

void SetKeepRunningInactive(bool keepRunning) { g_windowState.settings.keepRunningInactive = keepRunning; }

void GetPresentationRect(int& x, int& y, int& width, int& height) {
    int windowWidth = g_windowState.settings.width, windowHeight = g_windowState.settings.height;
    if (g_windowState.window) SDL_GetWindowSize(g_windowState.window, &windowWidth, &windowHeight);
    const int screenWidth = g_windowState.started ? g_windowState.screenWidth : g_windowState.settings.width;
    const int screenHeight = g_windowState.started ? g_windowState.screenHeight : g_windowState.settings.height;
    if (windowWidth <= 0 || windowHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) {
        x = y = 0;
        width = screenWidth;
        height = screenHeight;
        return;
    }
    // The largest rect of the screen's aspect that fits, centred.
    if (static_cast<int64_t>(windowWidth) * screenHeight <= static_cast<int64_t>(windowHeight) * screenWidth) {
        width = windowWidth;
        height = static_cast<int>(static_cast<int64_t>(windowWidth) * screenHeight / screenWidth);
    } else {
        height = windowHeight;
        width = static_cast<int>(static_cast<int64_t>(windowHeight) * screenWidth / screenHeight);
    }
    x = (windowWidth - width) / 2;
    y = (windowHeight - height) / 2;
}

double GetWindowSizeRate() {
    int x, y, width, height;
    GetPresentationRect(x, y, width, height);
    int screenWidth, screenHeight;
    GetGameScreenSize(screenWidth, screenHeight);
    return screenWidth > 0 ? static_cast<double>(width) / screenWidth : 1.0;
}

void SetWindowSizeRate(double rate) {
    if (!g_windowState.window || !g_windowState.settings.windowed) return;
    int screenWidth, screenHeight;
    GetGameScreenSize(screenWidth, screenHeight);
    const int width = std::max(1, static_cast<int>(screenWidth * rate));
    const int height = std::max(1, static_cast<int>(screenHeight * rate));
    SDL_SetWindowSize(g_windowState.window, width, height);
}

void SetWindowFramed(bool framed) {
    if (g_windowState.window) SDL_SetWindowBordered(g_windowState.window, framed ? SDL_TRUE : SDL_FALSE);
}

bool IsWindowFramed() {
    return g_windowState.window && (SDL_GetWindowFlags(g_windowState.window) & SDL_WINDOW_BORDERLESS) == 0;
}

void GetWindowPosition(int& x, int& y) {
    if (g_windowState.window) SDL_GetWindowPosition(g_windowState.window, &x, &y);
}

void SetWindowPosition(int x, int y) {
    if (g_windowState.window) SDL_SetWindowPosition(g_windowState.window, x, y);
}

bool IsSoftwareGlRenderer(std::string_view renderer) {
    return renderer.starts_with("llvmpipe") || renderer.starts_with("softpipe");
}

int PresentPixels(const uint32_t* argb, int width, int height, int strideBytes) {
    if (!g_windowState.started || !argb || width <= 0 || height <= 0 ||
        strideBytes < width * static_cast<int>(sizeof(uint32_t)))
        return -1;
    LeaveSoftwareGl();
    if (width != g_windowState.screenWidth || height != g_windowState.screenHeight || !g_windowState.texture) {
        if (!CreateTexture(width, height)) return -1;
    }
    ApplyScaleMode();
    if (SDL_UpdateTexture(g_windowState.texture, nullptr, argb, strideBytes) != 0) return -1;
    PresentTexture();
    g_windowState.framePresented = true;
    return 0;
}

ScreenRect OuterWindowRect(SDL_Window* window) {
    ScreenRect rect;
    if (!window) return rect;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &width, &height);
    int top = 0, left = 0, bottom = 0, right = 0;
    // Drivers without decorations (headless) report no borders.
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    rect.left = x - left;
    rect.top = y - top;
    rect.right = x + width + right;
    rect.bottom = y + height + bottom;
    return rect;
}

ScreenRect GetMainWindowRect() { return OuterWindowRect(g_windowState.window); }

void EnumerateDisplays(DisplayVisitor visit, void* userData) {
    if (!visit || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
        const ScreenRect rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
        if (visit(rect, userData) == 0) return;
    }
}

ScreenRect GetDisplayRectNearest(int x, int y) {
    ScreenRect nearest;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nearest;
    int64_t best = -1;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        // Distance from the point to the rectangle; 0 inside it.
        const int64_t dx = x < b.x ? b.x - x : (x >= b.x + b.w ? x - (b.x + b.w - 1) : 0);
        const int64_t dy = y < b.y ? b.y - y : (y >= b.y + b.h ? y - (b.y + b.h - 1) : 0);
        const int64_t distance = dx * dx + dy * dy;
        if (best < 0 || distance < best) {
            best = distance;
            nearest = ScreenRect{b.x, b.y, b.x + b.w, b.y + b.h};
        }
    }
    return nearest;
}

ScreenRect GetUsableDisplayRect() {
    ScreenRect rect;
    if (!g_windowState.window) return rect;
    const int display = SDL_GetWindowDisplayIndex(g_windowState.window);
    SDL_Rect b;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &b) != 0) return rect;
    return ScreenRect{b.x, b.y, b.x + b.w, b.y + b.h};
}

void GetDesktopMousePosition(int& x, int& y) {
    x = y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_GetGlobalMouseState(&x, &y);
}

// Only the keyboard moves: raising the game window would cover a window shown beside it. Without
// a window manager, showing another window took the focus, and only this gives it back.
void FocusMainWindow() {
    if (g_windowState.window) SDL_SetWindowInputFocus(g_windowState.window);
}

void SetWindowCommandHook(WindowCommandHook hook) { g_windowCommandHook = hook; }

void SendWindowCommand(WindowCommand command) {
    if (!g_windowState.window) return;
    if (command == WindowCommand::Maximize) SDL_MaximizeWindow(g_windowState.window);
    else SDL_RestoreWindow(g_windowState.window);
    if (g_windowCommandHook) g_windowCommandHook(command);
}

void SetGraphicsRestoreCallback(GraphicsRestoreCallback callback) { g_graphicsRestoreCallback = callback; }
