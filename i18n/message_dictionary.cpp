#include "i18n/message_dictionary.h"

#include <array>
#include <string>

int UiLanguage = 1;

// Least form until the message table is in place: the Japanese wording itself.
const char* TranslateMessageUtf8(const wchar_t* japaneseKey) {
    static thread_local std::array<std::string, 30> ring;
    static thread_local int next = 0;
    std::string& out = ring[next];
    next = (next + 1) % 30;
    out.clear();
    for (const wchar_t* p = japaneseKey; *p; ++p) {
        char32_t c = static_cast<char32_t>(*p);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out.c_str();
}

const wchar_t* TranslateMessageWide(const wchar_t* japaneseKey) { return japaneseKey; }
