#pragma once
// A second window beside the game window (the test-play debug text): it shows an image made
// by our own drawing and hands its close box, clicks, wheel and scroll keys to the game.
// Headless it is created all the same, so the same code runs.
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

enum class SideWindowKey { Up, Down, PageUp, PageDown, Home, End, Left, Right };

struct SideWindowHandlers {
    std::function<void()> close;                // the caption's close box
    std::function<void(int x, int y)> click;    // left button released, window pixels
    std::function<void(int dx, int dy)> wheel;  // notches, positive away from the user
    std::function<void(SideWindowKey key)> key;
    std::function<void()> gameWindowMoved;  // the game window moved or changed its size
};

// Opens the window (client area width x height) owned by the game window. 0 on success; -1 when
// the game window is not open or the window cannot be made. An open one is closed first.
int OpenSideWindow(const std::string& utf8Title, int width, int height, SideWindowHandlers handlers);
void CloseSideWindow();
bool IsSideWindowOpen();
std::string GetSideWindowTitle();
// Moves the window's outer top-left corner (its frame included) to the desktop point.
void MoveSideWindow(int left, int top);
// The window on the desktop, its frame included; all zero while it is closed.
ScreenRect GetSideWindowRect();
// Shows `image` in the window (cut or padded to its size). 0 on success.
int PresentSideWindow(int image);
// What the window shows, straight 0xAARRGGBB row by row; empty while it is closed.
std::vector<uint32_t> GetSideWindowPixels(int& width, int& height);

// Runs `draw` with `image` as the draw target and a plain draw state (no blend, full
// brightness, nearest sampling, no mask), then gives the caller's target and state back.
// The side window is drawn in the middle of the game's own drawing.
void DrawOnImage(int image, const std::function<void()>& draw);

// Events as the user would make them (tests and input replay): they pass the message step.
bool InjectSideWindowClick(int x, int y);
bool InjectSideWindowClose();
bool InjectSideWindowKey(SideWindowKey key);
bool InjectSideWindowWheel(int dx, int dy);
