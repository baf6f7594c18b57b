#include "core/text_conversion.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"

// clang-format off
const char* const CharsetLocaleTable[10] = {
    "jpn_jpn.932", "jpn_jpn.932", "KOR_KOR.949", "cht_hkg.950", "chs_chn.936",
    "ENU_USA.1252", "DEU_DEU.1252", "", "", "",
};
// clang-format on

// process-wide: taken from the game's Game.dat at every start and reset.
int g_GameCodePage = 932;
const char* GameLocale = CharsetLocaleTable[0];

namespace {

constexpr int kUtf8CodePage = 65001;

// Each conversion keeps its own ring per thread, so the download worker never overwrites a
// result the main thread still holds.
template <typename Text>
struct ResultRing {
    std::array<Text, 10> slots;
    int index = 0;
    Text& Next() {
        index = (index + 1) % 10;
        return slots[index];
    }
};

// 0, the system's code page, is left to the platform: the games' home system is Japanese.
int EffectiveCodePage(const char* locale) { return CodePageOfLocale(locale); }

// UTF-8 to the code page; unmappable characters come out as "?", an unknown code page as "".
std::string FromUtf8(const std::string& utf8, int codePage) {
    if (codePage == kUtf8CodePage) return EncodeUtf8(DecodeUtf8(utf8));
    std::string out;
    ConvertCodePage(utf8, kUtf8CodePage, codePage, out);
    return out;
}

void ToUtf8(std::string_view text, int codePage, std::string& out) {
    if (codePage == kUtf8CodePage) {
        out = EncodeUtf8(DecodeUtf8(text));
        return;
    }
    ConvertCodePage(text, codePage, kUtf8CodePage, out);
}

std::string ToUtf8(std::string_view text, int codePage) {
    std::string out;
    ToUtf8(text, codePage, out);
    return out;
}

}  // namespace

void SetGameCharset(int charsetIndex) {
    if (charsetIndex < 0 || charsetIndex > 9) charsetIndex = 0;
    GameLocale = CharsetLocaleTable[charsetIndex];
    g_GameCodePage = CodePageOfLocale(GameLocale);
}

int CodePageOfLocale(const char* locale) {
    if (locale == nullptr) return 0;
    const char* dot = std::strchr(locale, '.');
    return std::atoi(dot ? dot + 1 : locale);
}

const wchar_t* Utf8ToWide(const std::string& utf8) {
    static thread_local ResultRing<std::wstring> ring;
    std::wstring& slot = ring.Next();
    slot = DecodeUtf8(utf8);
    return slot.c_str();
}

const char* WideToUtf8(const std::wstring& wide) {
    static thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    slot = EncodeUtf8(wide);
    return slot.c_str();
}

const char* WideToCodePage(const char* locale, const std::wstring& wide) {
    static thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    size_t skip = (wide.size() >= 2 && (wide[0] == 0xFEFF || wide[0] == 0xFFFE)) ? 1 : 0;
    slot = FromUtf8(EncodeUtf8(wide.substr(skip)), EffectiveCodePage(locale));
    return slot.c_str();
}

const char* Utf8ToCodePage(const std::string& utf8, const char* locale) {
    static thread_local ResultRing<std::string> ring;
    std::string& slot = ring.Next();
    slot = FromUtf8(utf8, EffectiveCodePage(locale));
    return slot.c_str();
}

std::string CodePageToUtf8(const std::string& text, int* outLength, const char* locale) {
    std::string result;
    if (!text.empty()) result = ToUtf8(text, EffectiveCodePage(locale));
    if (outLength) *outLength = static_cast<int>(result.size());
    return result;
}

std::string ConvertStoredText(const char* locale, const std::string& text) {
    if (text.find('\x01') == std::string::npos) return CodePageToUtf8(text, nullptr, locale);
    std::string out;
    std::string run;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\x01') {
            run += text[i++];
            continue;
        }
        if (!run.empty()) {
            out += CodePageToUtf8(run, nullptr, locale);
            run.clear();
        }
        unsigned n = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (n >= 16) return CodePageToUtf8(text, nullptr, locale);
        // A code running past the end is copied as far as the text goes.
        size_t length = std::min<size_t>(n + 1, text.size() - i);
        out.append(text, i, length);
        i += length;
    }
    if (!run.empty()) out += CodePageToUtf8(run, nullptr, locale);
    return out;
}

bool IsValidUtf8(const char* text) {
    if (text == nullptr) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int extra;
        if (*p < 0x80) extra = 0;
        else if ((*p & 0xE0) == 0xC0) extra = 1;
        else if ((*p & 0xF0) == 0xE0) extra = 2;
        else if ((*p & 0xF8) == 0xF0) extra = 3;
        else return false;
        ++p;
        for (int k = 0; k < extra; ++k, ++p) {
            if ((*p & 0xC0) != 0x80) return false;
        }
    }
    return true;
}

// GameCodePage is GameLocale's code page, set with it: the locale is not parsed for every text.
std::string GameTextToUtf8(std::string_view text) {
    return text.empty() ? std::string() : ToUtf8(text, g_GameCodePage);
}

void GameTextToUtf8(std::string_view text, std::string& out) {
    if (text.empty()) {
        out.clear();
        return;
    }
    ToUtf8(text, g_GameCodePage, out);
}

std::string Utf8ToGameText(const std::string& utf8) { return FromUtf8(utf8, g_GameCodePage); }
