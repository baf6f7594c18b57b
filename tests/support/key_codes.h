#pragma once
// Keyboard keys by the input layer's key index (the PC keyboard's scan codes).
inline constexpr int kEscape = 1, kEnter = 28, kLeftCtrl = 29, kLeftShift = 42;
inline constexpr int kF3 = 61, kF5 = 63, kF7 = 65, kF8 = 66, kF9 = 67, kF11 = 87, kF12 = 88;
inline constexpr int kPrintScreen = 183, kCursorUp = 200, kCursorDown = 208, kLeftWindows = 219;
