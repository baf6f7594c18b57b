#pragma once
// A font collection built from one font: its header lists that font's one face many times.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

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

// Writes `font` (a single TrueType font) as a collection of `faces` entries that all point at
// it, as large (a sparse tail) as FreeType asks of a collection of so many faces: 32 bytes each.
inline void WriteOneFaceCollection(const std::filesystem::path& path, std::string font, uint32_t faces) {
    using namespace font_collection;
    if (font.size() < 12) return;
    const uint32_t start = 12 + 4 * faces;
    // In a collection a face's tables lie where its directory says from the file's start.
    const uint32_t tables = static_cast<uint8_t>(font[4]) << 8 | static_cast<uint8_t>(font[5]);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t record = 12 + i * 16 + 8;
        PutBigEndian(font, record, ReadBigEndian(font, record) + start);
    }
    std::string header(start, '\0');
    header.replace(0, 8, std::string("ttcf\0\1\0\0", 8));
    PutBigEndian(header, 8, faces);
    for (uint32_t i = 0; i < faces; ++i) PutBigEndian(header, 12 + 4 * i, start);
    WriteFileText(path, header + font);
    std::filesystem::resize_file(path, uint64_t{faces} * 32 + header.size() + font.size());
}
