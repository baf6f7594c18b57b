#pragma once
// The test-play debug text window: a small window beside the game window that shows the tail
// of DebugText, with a button that saves the whole text to "DebugLog.txt".
#include <string>

#include "platform/window.h"

// Opens (or reopens) the window beside the game window and empties DebugText.
void OpenDebugWindow();
// DebugWindowOpen = 0, then the window goes.
void CloseDebugWindow();

// The text the window shows for a debug text: its last 2000 bytes up to the first NUL, with
// the backslash codes restored, in UTF-8.
std::string DebugTextTail(const std::string& debugText);

// The window's parts in window pixels (its client area is 198 x 479).
constexpr int kDebugWindowWidth = 198;
constexpr int kDebugWindowHeight = 479;
struct DebugWindowBox {
    int x1, y1, x2, y2;
    bool Contains(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};
constexpr DebugWindowBox kDebugTextViewBox{0, 0, 198, 438};
constexpr DebugWindowBox kDebugHintBox{0, 443, 141, 470};
constexpr DebugWindowBox kDebugSaveButtonBox{141, 445, 196, 474};
// Where the window stands beside the game window on its monitor (screen pixels): 2 pixels right
// of the game where the monitor has room; else 2 pixels left of it; else, where both fit side by
// side, right of the game moved left by `gameShift`; else 200 pixels before the monitor's right
// edge, over the game.
struct DebugWindowPlace {
    int left = 0;
    int top = 0;
    int gameShift = 0;  // added to the game window's left; 0 or less
    bool operator==(const DebugWindowPlace&) const = default;
};
DebugWindowPlace PlaceDebugWindow(const ScreenRect& game, const ScreenRect& monitor);
// Shows the tail of DebugText in the debug window and clears DebugTextChanged.
void RefreshDebugWindow();
