#include "platform/clipboard.h"

#include <SDL.h>

#include "platform/window.h"

namespace {

// The clipboard belongs to the desktop: without a real video driver there is none.
bool ClipboardAvailable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && !IsHeadless(); }

}  // namespace

bool SetClipboardText(const std::string& utf8) {
    if (utf8.empty() || !ClipboardAvailable()) return false;
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

std::string GetClipboardText() {
    if (!ClipboardAvailable() || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    if (!text) return {};
    std::string result(text);
    SDL_free(text);
    return result;
}
