#pragma once
// A Windows bitmap font (".fnt", version 3) of one family: the characters from 'A' on, each a
// filled box of one size (up to 65,535 x 65,535: all share one box's bits). Tests and fuzz
// targets build it to show that the bitmap kind is read, and that a glyph as large as the form
// allows is never drawn whole.
#include <cstdint>
#include <string>

inline std::string WindowsBitmapFont(const std::string& family, uint8_t characters = 4, uint16_t width = 8,
                                     uint16_t height = 8) {
    constexpr uint32_t kHeaderBytes = 148;
    const uint16_t kHeight = height, kWidth = width;
    const uint8_t first = 'A';
    const uint32_t entries = characters + 1u;  // and the one past the last
    const uint32_t bitsAt = kHeaderBytes + entries * 6;
    // Columns of 8 pixels, each `height` bytes from the top.
    const uint32_t boxBytes = (kWidth + 7u) / 8 * kHeight;
    const uint32_t familyAt = bitsAt + boxBytes;
    const uint32_t size = familyAt + static_cast<uint32_t>(family.size()) + 1;
    std::string out;
    auto put = [&out](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(0x300, 2);
    put(size, 4);
    out += std::string(60, '\0');  // copyright
    put(0, 2);                     // a raster font
    put(6, 2);                     // points
    put(96, 2);                    // vertical and horizontal resolution
    put(96, 2);
    put(kHeight - 1, 2);  // ascent
    put(0, 2);            // internal and external leading
    put(0, 2);
    out += std::string(3, '\0');  // not italic, underlined nor struck out
    put(400, 2);                  // weight
    put(0, 1);                    // ANSI
    put(kWidth, 2);
    put(kHeight, 2);
    put(0x30, 1);  // fixed pitch
    put(kWidth, 2);
    put(kWidth, 2);
    put(first, 1);
    put(first + characters - 1, 1);
    put(0, 1);  // the default and break characters, as offsets from the first
    put(0, 1);
    put((kWidth + 7u) / 8, 2);  // bytes per row
    put(0, 4);                  // no device name
    put(familyAt, 4);
    put(0, 4);
    put(bitsAt, 4);
    put(0, 1);
    put(0x0002, 4);               // flags: fixed
    out += std::string(6, '\0');  // A, B and C spaces
    put(0, 4);                    // colour pointer
    out += std::string(16, '\0');
    for (uint32_t i = 0; i < entries; ++i) {
        put(kWidth, 2);
        put(bitsAt, 4);
    }
    out += std::string(boxBytes, '\xFF');
    out += family + '\0';
    return out;
}
