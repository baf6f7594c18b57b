#pragma once
// The game window: screen mode, window or full screen, title, message step.
// Headless (SDL's dummy video driver) everything works the same with no display.
#include <cstdint>
#include <string>
#include <string_view>

struct ScreenModeSettings {
    int width = 640;
    int height = 480;
    int colorDepth = 32;
    bool windowed = true;
    bool userResizable = true;
    bool smoothFullScreenScaling = false;
    int displayIndex = -1;  // -1: the display under the mouse cursor
    bool keepRunningInactive = true;
};

// Settings taken by StartPlatform; changes after the start go through the setters below.
ScreenModeSettings& PlatformScreenSettings();

// Opens the window and the drawing back screen. 0 on success, -1 on failure.
int StartPlatform();
// Releases everything the platform holds and closes the window.
void ShutdownPlatform();
bool IsPlatformStarted();
// True when SDL runs with its dummy video driver (no window can be seen).
bool IsHeadless();

// The desktop's colour depth as the game weighs it: 16 for a 16-bit desktop, else 32.
int GetDesktopColorDepth();

// From now to the process's end SIGTERM and SIGINT close the game as the window's close button
// does (the next message step reports it), before the window opens and after it is gone too.
void CatchCloseSignals();
// A write to a connection whose other end is gone (the X server, a closed pipe) fails with an
// error instead of killing the player: a lost display then ends it through the display library's
// own error exit (status 1), whichever of reading and writing meets the loss first.
void IgnoreBrokenPipeSignal();
// Handles pending window events. 0: go on; non-zero: the window was closed or the program must end.
int ProcessMessages();
// For a wait inside a command (long work, the disk): when `intervalMs` passed since the events
// were last handled, takes the window's close and redraws an uncovered window, and holds every
// other event (input, other windows' clicks) for the next ProcessMessages, so that no game or
// tool code runs inside the wait. Only on the thread that started the platform. 0: go on;
// non-zero: the window was closed.
int ProcessMessagesIfDue(int intervalMs);
// The interval at which a long wait, or a library's reads of a game's file, hand the window its
// events: a close is seen within it.
inline constexpr int kAnswerIntervalMs = 100;
// True once the window was asked to close (the next ProcessMessages reports it too).
bool IsWindowClosing();

void SetWindowTitle(const std::string& utf8Title);
// The title the window shows.
std::string GetWindowTitle();
// Switches between window and full screen at run time; returns 0 on success.
int SetWindowed(bool windowed);
bool IsWindowed();
bool IsWindowMaximized();
bool IsWindowActive();
void SetMouseCursorVisible(bool visible);
// Keeps the mouse cursor inside the window (window mode's cursor clip).
void SetMouseConfined(bool confined);
void SetKeepRunningInactive(bool keepRunning);
// The game screen's position inside the window: scale and offset of the presented image.
void GetPresentationRect(int& x, int& y, int& width, int& height);
// Window pixels per game-screen pixel of the presented image (1.0 at the game's own size).
double GetWindowSizeRate();
// Sizes a window (not full screen) to the game screen times `rate`, at least one pixel.
void SetWindowSizeRate(double rate);
// A framed window with the usual buttons, or a frameless one.
void SetWindowFramed(bool framed);
bool IsWindowFramed();
// The window's client area on the desktop (top left); unchanged arguments without a window.
void GetWindowPosition(int& x, int& y);
void SetWindowPosition(int x, int y);

// Shows a frame: uploads the back screen (32-bit ARGB rows `strideBytes` apart) and presents
// it scaled to the window, keeping its aspect, nearest or smooth by the settings. 0 on
// success, -1 when nothing could be shown (not started, bad arguments).
int PresentPixels(const uint32_t* argb, int width, int height, int strideBytes);

// True for an OpenGL renderer's name that is Mesa's software rasterizer (llvmpipe, softpipe).
bool IsSoftwareGlRenderer(std::string_view renderer);

// A rectangle in desktop pixels; right and bottom are exclusive.
struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ScreenRect&) const = default;
};
// The game window on the desktop, its frame included; all zero while there is no window.
ScreenRect GetMainWindowRect();
// Calls `visit` with each display's rectangle in display order while it returns non-zero.
using DisplayVisitor = int (*)(const ScreenRect& display, void* userData);
void EnumerateDisplays(DisplayVisitor visit, void* userData);
// The display holding the desktop point, or the nearest one; all zero without displays.
ScreenRect GetDisplayRectNearest(int x, int y);
// The part of the game window's display that windows may use (without task bars); all zero
// without a window.
ScreenRect GetUsableDisplayRect();
// The mouse cursor on the desktop.
void GetDesktopMousePosition(int& x, int& y);
// Gives the keyboard focus back to the game window.
void FocusMainWindow();

// The user's maximise and restore of the game window, as the window-message hook sees them.
enum class WindowCommand { Maximize, Restore };
using WindowCommandHook = void (*)(WindowCommand command);
// The hook only observes: the window handles the command as it would without it.
void SetWindowCommandHook(WindowCommandHook hook);
// Maximises or restores the game window as the user would; the hook sees the command at once.
void SendWindowCommand(WindowCommand command);
// Called after the drawing device was rebuilt, once the window can present again.
using GraphicsRestoreCallback = void (*)();
void SetGraphicsRestoreCallback(GraphicsRestoreCallback callback);
