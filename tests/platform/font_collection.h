#pragma once
// A font collection built from one font, written into a game folder.
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/gamedata/one_face_collection.h"
#include "tests/support/temp_folder.h"

// Writes `font` (a single TrueType font) as a collection of `faces` entries that all point at
// it, as large (a sparse tail) as FreeType asks of a collection of so many faces: 32 bytes each.
inline void WriteOneFaceCollection(const std::filesystem::path& path, const std::string& font, uint32_t faces) {
    if (font.size() < 12) return;
    const std::string bytes = OneFaceCollection(font, faces);
    WriteFileText(path, bytes);
    std::filesystem::resize_file(path, uint64_t{faces} * 32 + bytes.size());
}
