/*
 * Keeps the text-entry boxes in one global table keyed by handle and edits the active one from SDL
 * events. Opening a box makes it active; events then change its text until Enter or Escape ends
 * it, and its text stays readable until the box is deleted. The font runs apart from this: the
 * setters only store settings, and the next request for the handle makes the font.
 */
#include "platform/text_entry.h"

#include <algorithm>
#include <map>

#include <SDL.h>

#include "platform/graphics.h"
#include "platform/sdl_window.h"
#include "platform/window.h"

namespace {

struct TextEntry {
    int maxBytes = 0;
    bool cancellable = false;
    int state = kTextEntryRunning;
    std::string text;
    std::string composition;
};

struct EntryFontSettings {
    std::string face;
    int size = 16;
    int thickness = 5;
    int type = 0;
    bool operator==(const EntryFontSettings&) const = default;
};

// `font` is what was asked for and `madeFont` what `fontHandle` was made from. An `active` of 0
// matches no box, as handles count up from 1.
struct TextEntries {
    std::map<int, TextEntry> boxes;
    int nextHandle = 1;
    int active = 0;
    EntryFontSettings font;
    EntryFontSettings madeFont;
    int fontHandle = -1;
} g_entries;

// Byte length of the UTF-8 character whose lead byte is `lead` (a stray byte counts as one).
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    // Bytes from 0xF8 up also get here and count as one.
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Appends whole characters of `utf8` while they fit, so a character is never split.
void AppendWithin(std::string& text, const std::string& utf8, int maxBytes) {
    for (size_t p = 0; p < utf8.size();) {
        // A character cut off at the end of the input counts only the bytes present, so p never
        // passes the end.
        const size_t n = std::min(Utf8Length(static_cast<unsigned char>(utf8[p])), utf8.size() - p);
        // The first character that does not fit ends the copy, even if a shorter one follows it.
        if (text.size() + n > static_cast<size_t>(maxBytes)) break;
        text.append(utf8, p, n);
        p += n;
    }
}

// Steps back over continuation bytes to the lead: in 61 E3 81 82 it goes from index 3 to 1, where
// the length 3 matches the bytes left, so all three go.
void RemoveLastCharacter(std::string& text) {
    if (text.empty()) return;
    size_t lead = text.size() - 1;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
    // Continuation bytes without their lead go one by one.
    if (Utf8Length(static_cast<unsigned char>(text[lead])) != text.size() - lead) lead = text.size() - 1;
    text.erase(lead);
}

TextEntry* ActiveRunningEntry() {
    auto found = g_entries.boxes.find(g_entries.active);
    if (found == g_entries.boxes.end() || found->second.state != kTextEntryRunning) return nullptr;
    return &found->second;
}

}  // namespace

int OpenTextEntry(int maxBytes, bool cancellable, const std::string& initialUtf8) {
    if (maxBytes < 0) return -1;
    const int handle = g_entries.nextHandle++;
    TextEntry& entry = g_entries.boxes[handle];
    entry.maxBytes = maxBytes;
    entry.cancellable = cancellable;
    AppendWithin(entry.text, initialUtf8, maxBytes);
    // A box that was active before keeps its text and state but gets no more events.
    g_entries.active = handle;
    if (IsPlatformStarted()) SDL_StartTextInput();
    return handle;
}

int PollTextEntry(int handle) {
    auto found = g_entries.boxes.find(handle);
    return found == g_entries.boxes.end() ? kTextEntryCancelled : found->second.state;
}

std::string GetTextEntryText(int handle) {
    auto found = g_entries.boxes.find(handle);
    return found == g_entries.boxes.end() ? std::string() : found->second.text;
}

std::string GetTextEntryComposition(int handle) {
    auto found = g_entries.boxes.find(handle);
    return found == g_entries.boxes.end() ? std::string() : found->second.composition;
}

void DeleteTextEntry(int handle) {
    if (g_entries.boxes.erase(handle) == 0) return;
    if (handle != g_entries.active) return;
    // No earlier box becomes active again.
    g_entries.active = 0;
    if (IsPlatformStarted()) SDL_StopTextInput();
}

void SetTextEntryFont(const std::string& faceUtf8, int size, int thickness, int type) {
    g_entries.font = EntryFontSettings{faceUtf8, size, thickness, type};
}

void SetTextEntryFontType(int type) { g_entries.font.type = type; }

int TextEntryFont() {
    // The handle may have been deleted elsewhere, so matching settings alone are not enough to
    // reuse it.
    if (g_entries.fontHandle >= 0 && IsFontHandleValid(g_entries.fontHandle) && g_entries.madeFont == g_entries.font)
        return g_entries.fontHandle;
    if (g_entries.fontHandle >= 0 && IsFontHandleValid(g_entries.fontHandle)) DeleteFontHandle(g_entries.fontHandle);
    const EntryFontSettings& f = g_entries.font;
    g_entries.fontHandle = CreateFontHandle(f.face, f.size, f.thickness, f.type);
    g_entries.madeFont = f;
    return g_entries.fontHandle;
}

void HandleTextEntryEvent(const SDL_Event& event) {
    TextEntry* entry = ActiveRunningEntry();
    if (!entry) return;
    switch (event.type) {
        case SDL_TEXTINPUT:
            // The committed text takes the composition's place; left in, it would also keep
            // blocking the keys below.
            entry->composition.clear();
            AppendWithin(entry->text, event.text.text, entry->maxBytes);
            break;
        case SDL_TEXTEDITING: entry->composition = event.edit.text; break;
        case SDL_KEYDOWN:
            // While the input method composes, its own keys edit the composition.
            if (!entry->composition.empty()) break;
            switch (event.key.keysym.scancode) {
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                    // Repeats are ignored so that an Enter still held from before the box opened
                    // does not confirm it; Backspace does repeat.
                    if (!event.key.repeat) entry->state = kTextEntryEntered;
                    break;
                case SDL_SCANCODE_ESCAPE:
                    if (!event.key.repeat && entry->cancellable) entry->state = kTextEntryCancelled;
                    break;
                case SDL_SCANCODE_BACKSPACE: RemoveLastCharacter(entry->text); break;
                default: break;
            }
            break;
        default: break;
    }
}
