/*
 * Draws a text entry on one line: the typed text, the input method's unfinished text and the
 * caret, each starting where the one before ends by its measured width.
 */
#include "core/string_input_field.h"

#include <algorithm>
#include <string>

#include "platform/graphics.h"
#include "platform/text_entry.h"

void DrawStringInputField(int inputHandle, int x, int y, const StringInputFieldStyle& style) {
    SetTextEntryFontType(style.fontType);
    const int font = TextEntryFont();
    // Without a font nothing is drawn, not even the caret.
    if (font < 0) return;
    const std::string text = GetTextEntryText(inputHandle);
    const std::string composition = GetTextEntryComposition(inputHandle);
    const int height = GetFontSize(font);
    DrawString(x, y, text, style.colors[0], font);
    int caretX = x + GetStringWidth(text, font);
    if (!composition.empty()) {
        // The input method's unfinished text follows the typed text, underlined until committed.
        const int width = GetStringWidth(composition, font);
        DrawString(caretX, y, composition, style.colors[0], font);
        DrawBox(caretX, y + height - 1, caretX + width, y + height, style.colors[4], true);
        caretX += width;
    }
    // The caret thickens with the font: height 24 gives 2 pixels, and height 10 would give 0, so 1
    // is the least.
    DrawBox(caretX, y, caretX + std::max(1, height / 12), y + height, style.colors[4], true);
}
