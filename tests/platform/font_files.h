#pragma once
// Debian's IPA Gothic fonts changed for tests: a family name no installed font has, so that only
// the changed copy can answer it, and an em of other units, so that its glyphs grow.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

inline const std::filesystem::path kMonospacedFont = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
inline const std::filesystem::path kProportionalFont = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";

// Where the table tagged `tag` starts in the font's bytes, and how long it is; false when the
// font has none.
inline bool FindFontTable(const std::string& font, std::string_view tag, size_t& start, size_t& length) {
    auto at = [&](size_t offset, int bytes) {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = value << 8 | static_cast<uint8_t>(font[offset + i]);
        return value;
    };
    if (font.size() < 12) return false;
    const size_t tables = at(4, 2);
    for (size_t i = 0; i < tables && 12 + i * 16 + 16 <= font.size(); ++i) {
        const size_t record = 12 + i * 16;
        if (font.compare(record, 4, tag) != 0) continue;
        start = at(record + 8, 4);
        length = at(record + 12, 4);
        return start + length <= font.size();
    }
    return false;
}

// The glyph count of the font's maximum profile; 0 when it has none.
inline uint32_t FontGlyphCount(const std::string& font) {
    size_t start = 0, length = 0;
    if (!FindFontTable(font, "maxp", start, length) || length < 6) return 0;
    return uint32_t{static_cast<uint8_t>(font[start + 4])} << 8 | static_cast<uint8_t>(font[start + 5]);
}

// The length that the font's directory gives the table tagged `tag` set to `length`; false when
// the font has no such table.
inline bool SetFontTableLength(std::string& font, std::string_view tag, uint32_t length) {
    size_t start = 0, current = 0;
    if (!FindFontTable(font, tag, start, current)) return false;
    for (size_t record = 12; record + 16 <= font.size(); record += 16) {
        if (font.compare(record, 4, tag) != 0) continue;
        for (int i = 0; i < 4; ++i) font[record + 12 + i] = static_cast<char>(length >> (24 - 8 * i));
        return true;
    }
    return false;
}

// Every name in the font's name table reading `from` (in single bytes or UTF-16) reads `to`, of
// the same length; false when none did.
inline bool RenameFontFamily(std::string& font, std::string_view from, std::string_view to) {
    size_t start = 0, length = 0;
    if (from.size() != to.size() || !FindFontTable(font, "name", start, length)) return false;
    auto wide = [](std::string_view text) {
        std::string out;
        for (char c : text) out += std::string(1, '\0') + c;
        return out;
    };
    bool renamed = false;
    for (const auto& [old, next] : {std::pair{std::string(from), std::string(to)}, std::pair{wide(from), wide(to)}}) {
        for (size_t at = font.find(old, start); at != std::string::npos && at + old.size() <= start + length;
             at = font.find(old, at + old.size())) {
            font.replace(at, old.size(), next);
            renamed = true;
        }
    }
    return renamed;
}

// The font's em set to `units`: each glyph drawn larger by the em it had over `units`.
inline bool SetFontUnitsPerEm(std::string& font, uint16_t units) {
    size_t start = 0, length = 0;
    if (!FindFontTable(font, "head", start, length) || length < 20) return false;
    font[start + 18] = static_cast<char>(units >> 8);
    font[start + 19] = static_cast<char>(units & 0xFF);
    return true;
}
