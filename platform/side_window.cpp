/*
 * Keeps one extra SDL window in g_side together with a copy of its pixels. PresentSideWindow fills
 * that copy from an image, and Blit converts it to the window's surface, again after an exposure
 * or a move. The window is created hidden, so MoveSideWindow has to follow OpenSideWindow before
 * anything is seen. SDL events arrive at HandleSideWindowEvent through the extra-window hook and
 * go on to the caller's handlers; the Inject functions queue made-up events that take the same
 * way.
 */
#include "platform/side_window.h"

#include <algorithm>
#include <cstdio>

#include <SDL.h>

#include "platform/graphics_internal.h"
#include "platform/log.h"
#include "platform/sdl_window.h"

namespace {

struct SideWindowState {
    SDL_Window* window = nullptr;
    int width = 0;
    int height = 0;
    std::string title;
    SideWindowHandlers handlers;
    // Holds width * height pixels, with rows width apart and no padding.
    std::vector<uint32_t> shown;  // opaque 0xFFRRGGBB, kept to repaint an exposed window
};

SideWindowState g_side;

// 0 while closed, an id SDL gives to no window.
Uint32 SideWindowId() { return g_side.window ? SDL_GetWindowID(g_side.window) : 0; }

void Blit() {
    if (!g_side.window || g_side.shown.empty()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(g_side.window);
    if (!surface) return;
    // The surface may differ in size from the kept pixels, so only the part both have is copied.
    // The source pitch below stays the full kept width.
    const int width = std::min(surface->w, g_side.width);
    const int height = std::min(surface->h, g_side.height);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, g_side.shown.data(), g_side.width * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(g_side.window);
}

// On false `key` is left unset, so callers must test the result before reading it.
bool KeyOfKeycode(SDL_Keycode code, SideWindowKey& key) {
    switch (code) {
        case SDLK_UP: key = SideWindowKey::Up; return true;
        case SDLK_DOWN: key = SideWindowKey::Down; return true;
        case SDLK_PAGEUP: key = SideWindowKey::PageUp; return true;
        case SDLK_PAGEDOWN: key = SideWindowKey::PageDown; return true;
        case SDLK_HOME: key = SideWindowKey::Home; return true;
        case SDLK_END: key = SideWindowKey::End; return true;
        case SDLK_LEFT: key = SideWindowKey::Left; return true;
        case SDLK_RIGHT: key = SideWindowKey::Right; return true;
        default: return false;
    }
}

// The inverse of KeyOfKeycode: a key added to one switch needs its line in the other, or injected
// keys will not come back as themselves.
SDL_Keycode KeycodeOfKey(SideWindowKey key) {
    switch (key) {
        case SideWindowKey::Up: return SDLK_UP;
        case SideWindowKey::Down: return SDLK_DOWN;
        case SideWindowKey::PageUp: return SDLK_PAGEUP;
        case SideWindowKey::PageDown: return SDLK_PAGEDOWN;
        case SideWindowKey::Home: return SDLK_HOME;
        case SideWindowKey::End: return SDLK_END;
        case SideWindowKey::Left: return SDLK_LEFT;
        case SideWindowKey::Right: return SDLK_RIGHT;
    }
    return SDLK_UNKNOWN;
}

// Handlers are copied before the call: a handler may close the window and drop them.
void HandleSideWindowEvent(const SDL_Event& event) {
    if (!g_side.window) return;
    switch (event.type) {
        case SDL_WINDOWEVENT:
            // The kind of event is not looked at here, so gameWindowMoved must bear being called
            // when nothing has moved.
            if (event.window.windowID != SideWindowId()) {
                // The game window's moves and sizes come here too.
                auto moved = g_side.handlers.gameWindowMoved;
                if (moved) moved();
                return;
            }
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                auto close = g_side.handlers.close;
                if (close) close();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                Blit();
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // The release makes the click; where the button went down is not checked.
            if (event.button.windowID == SideWindowId() && event.button.button == SDL_BUTTON_LEFT) {
                auto click = g_side.handlers.click;
                if (click) click(event.button.x, event.button.y);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.windowID == SideWindowId()) {
                // SDL reports a flipped wheel with its signs reversed, so -1 turns them back: a
                // flipped y of -2 reaches the handler as 2.
                const int sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
                auto wheel = g_side.handlers.wheel;
                if (wheel) wheel(event.wheel.x * sign, event.wheel.y * sign);
            }
            break;
        case SDL_KEYDOWN: {
            SideWindowKey key;
            if (event.key.windowID == SideWindowId() && KeyOfKeycode(event.key.keysym.sym, key)) {
                auto handler = g_side.handlers.key;
                if (handler) handler(key);
            }
            break;
        }
        default: break;
    }
}

void BorderSizes(int& top, int& left) {
    int bottom = 0, right = 0;
    // Drivers without decorations (headless) report none.
    if (!g_side.window || SDL_GetWindowBordersSize(g_side.window, &top, &left, &bottom, &right) != 0) top = left = 0;
}

bool PushSideEvent(SDL_Event& event) {
    if (!g_side.window) return false;
    // SDL copies the event, so the caller may reuse or drop its own. 1 means queued, not yet
    // handled; a filtered event gives 0 and an error a negative value.
    return SDL_PushEvent(&event) == 1;
}

}  // namespace

int OpenSideWindow(const std::string& utf8Title, int width, int height, SideWindowHandlers handlers) {
    // Runs before the checks, so a call that fails also leaves the earlier window closed.
    CloseSideWindow();
    if (!MainSdlWindow() || width <= 0 || height <= 0) return -1;
    g_side.window = SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    if (!g_side.window) return -1;
    // Its surface first: making one may build the window anew, which would lose a place given before.
    SDL_GetWindowSurface(g_side.window);
    g_side.width = width;
    g_side.height = height;
    g_side.title = utf8Title;
    g_side.handlers = std::move(handlers);
    // A blank face until the first present.
    g_side.shown.assign(static_cast<size_t>(width) * height, 0xFFF0F0F0u);
    SetExtraWindowEventHandler(HandleSideWindowEvent);
    WriteLog("Window \"" + utf8Title + "\" opened\n");
    return 0;
}

void CloseSideWindow() {
    if (!g_side.window) return;
    SetExtraWindowEventHandler(nullptr);
    SDL_DestroyWindow(g_side.window);
    WriteLog("Window \"" + g_side.title + "\" closed\n");
    // Drops the handlers, pixels and stale window pointer at once; the log line above still needed
    // the title.
    g_side = SideWindowState();
}

bool IsSideWindowOpen() { return g_side.window != nullptr; }

std::string GetSideWindowTitle() { return g_side.window ? SDL_GetWindowTitle(g_side.window) : ""; }

void MoveSideWindow(int left, int top) {
    if (!g_side.window) return;
    const bool shown = (SDL_GetWindowFlags(g_side.window) & SDL_WINDOW_SHOWN) != 0;
    const ScreenRect now = GetSideWindowRect();
    // A hidden window is never skipped, even at the right place, because it still has to be shown.
    if (shown && now.left == left && now.top == top) return;
    int borderTop = 0, borderLeft = 0;
    BorderSizes(borderTop, borderLeft);
    // Placed before it is first shown, so that a window manager maps it there and not over the game.
    SDL_SetWindowPosition(g_side.window, left + borderLeft, top + borderTop);
    SDL_ShowWindow(g_side.window);
    // Read again because the window manager may have chosen another place; the log tells the real
    // one.
    const ScreenRect rect = GetSideWindowRect();
    char line[160];
    std::snprintf(line, sizeof line, "Window \"%s\" placed at (%d, %d), %d x %d\n", g_side.title.c_str(), rect.left,
                  rect.top, rect.right - rect.left, rect.bottom - rect.top);
    WriteLog(line);
    Blit();
}

ScreenRect GetSideWindowRect() { return OuterWindowRect(g_side.window); }

int PresentSideWindow(int image) {
    ImageEntry* entry = FindImage(image);
    if (!g_side.window || !entry) return -1;
    // Has to come before the rows are read, so that drawing still batched for this image is in
    // them.
    FinishDrawBatchFor(entry->store.get());
    // Black stays wherever the image does not reach: an image 100 wide in a window 160 wide leaves
    // 60 black columns.
    std::fill(g_side.shown.begin(), g_side.shown.end(), 0xFF000000u);
    const int width = std::min(entry->width, g_side.width);
    const int height = std::min(entry->height, g_side.height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = PixelAt(*entry, 0, y);
        // Rows are spaced by the window's width, not the clipped one: in a window 160 wide, row 2
        // starts at pixel 320.
        uint32_t* out = g_side.shown.data() + static_cast<size_t>(y) * g_side.width;
        // A window has no transparency: what the image leaves open shows black.
        for (int x = 0; x < width; ++x) out[x] = row[x] | 0xFF000000u;
    }
    Blit();
    return 0;
}

// Reads the window's surface back rather than the kept pixels, so it tells what Blit really wrote.
// Both sizes stay 0 on every path that returns no pixels.
std::vector<uint32_t> GetSideWindowPixels(int& width, int& height) {
    width = height = 0;
    std::vector<uint32_t> pixels;
    if (!g_side.window) return pixels;
    SDL_Surface* surface = SDL_GetWindowSurface(g_side.window);
    if (!surface) return pixels;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return pixels;
    pixels.resize(static_cast<size_t>(surface->w) * surface->h);
    const bool ok = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                      SDL_PIXELFORMAT_ARGB8888, pixels.data(), surface->w * 4) == 0;
    // Unlocked before the result is tested, so a failed conversion does not leave the surface
    // locked.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!ok) return {};
    width = surface->w;
    height = surface->h;
    // The surface's format may carry no alpha, so it is set to opaque here.
    for (uint32_t& p : pixels) p |= 0xFF000000u;
    return pixels;
}

void DrawOnImage(int image, const std::function<void()>& draw) {
    if (!FindImage(image) || !draw) return;
    GetBackScreen();
    GraphicsState& g = g_Graphics;
    const int target = g.target, param = g.param, sampling = g.sampling;
    const int brightR = g.brightR, brightG = g.brightG, brightB = g.brightB;
    const BlendMode mode = g.mode;
    const DrawRect area = g.area;
    const bool maskUse = g.maskUse;
    g.target = image;
    g.mode = BlendMode::None;
    g.param = 255;
    g.brightR = g.brightG = g.brightB = 255;
    g.sampling = 0;
    // Far larger than an image, so the caller's drawing area does not cut what `draw` does.
    g.area = DrawRect{0, 0, 1 << 30, 1 << 30};
    g.maskUse = false;
    draw();
    // `draw` may have deleted the image that was the target before; the back screen then takes its
    // place.
    g.target = FindImage(target) ? target : GetBackScreen();
    g.mode = mode;
    g.param = param;
    g.brightR = brightR;
    g.brightG = brightG;
    g.brightB = brightB;
    g.sampling = sampling;
    g.area = area;
    g.maskUse = maskUse;
}

// Queues a press and then a release, as a real click would. False may also mean that the press was
// queued and the release was not.
bool InjectSideWindowClick(int x, int y) {
    SDL_Event event{};
    event.button.windowID = SideWindowId();
    event.button.button = SDL_BUTTON_LEFT;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.state = SDL_PRESSED;
    if (!PushSideEvent(event)) return false;
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    return PushSideEvent(event);
}

// Only asks: the window stays open unless the close handler closes it.
bool InjectSideWindowClose() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SideWindowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return PushSideEvent(event);
}

bool InjectSideWindowKey(SideWindowKey key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SideWindowId();
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = KeycodeOfKey(key);
    // Filled in so that the event resembles a real key press; KeyOfKeycode looks at the keycode
    // alone.
    event.key.keysym.scancode = SDL_GetScancodeFromKey(event.key.keysym.sym);
    return PushSideEvent(event);
}

bool InjectSideWindowWheel(int dx, int dy) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SideWindowId();
    event.wheel.x = dx;
    event.wheel.y = dy;
    // With the normal direction the handler gets dx and dy unchanged: dy -3 arrives as -3.
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return PushSideEvent(event);
}
