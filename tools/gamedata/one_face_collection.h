#pragma once
// A font collection built from one TrueType font: its header lists the font's one face many
// times, each entry pointing at the same tables. Hostile games ship such files; tests and fuzz
// targets build them from an installed font.
#include <cstddef>
#include <cstdint>
#include <string>

namespace font_collection {

inline uint32_t ReadBigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}
inline void PutBigEndian(std::string& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

}  // namespace font_collection

// `font` listed `faces` times. A face's tables lie where its directory says from the file's
// start, so the font's table offsets move by the header put in front.
inline std::string OneFaceCollection(std::string font, uint32_t faces) {
    using namespace font_collection;
    const uint32_t start = 12 + 4 * faces;
    const uint32_t tables = font.size() >= 6 ? ReadBigEndian(font, 2) & 0xFFFF : 0;
    for (uint32_t i = 0; i < tables && 12 + i * 16 + 16 <= font.size(); ++i) {
        const size_t record = 12 + i * 16 + 8;
        PutBigEndian(font, record, ReadBigEndian(font, record) + start);
    }
    std::string header(start, '\0');
    header.replace(0, 8, std::string("ttcf\0\1\0\0", 8));
    PutBigEndian(header, 8, faces);
    for (uint32_t i = 0; i < faces; ++i) PutBigEndian(header, 12 + 4 * i, start);
    return header + font;
}
