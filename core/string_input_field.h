#pragma once
// The on-screen field of the string-input command: its colours and font type, and the draw.
#include <cstdint>

struct StringInputFieldStyle {
    // Text, back, selected text, selected back, cursor, candidate text, candidate back (0xRRGGBB).
    uint32_t colors[7] = {0, 0, 0, 0, 0, 0, 0};
    int fontType = 0x22;
};

// Draws the typed text of the input `inputHandle`, the input method's unfinished text and the
// caret at (x, y) in screen pixels.
void DrawStringInputField(int inputHandle, int x, int y, const StringInputFieldStyle& style);
