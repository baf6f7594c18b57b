#pragma once
// Tilesets: the images a map's tiles are drawn from, with one tag and one flag word per tile,
// and the loader of "BasicData/TileSetData.dat".
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/load_result.h"

struct Tileset {
    std::string name;
    std::array<std::string, 32> imageFiles;
    std::vector<uint8_t> tileTags;   // one per tile
    std::vector<int32_t> tileFlags;  // one per tile

    Tileset();
    // Reads one record at the data-file reader's cursor and brings an older layout up to date.
    bool Read();
    bool operator==(const Tileset&) const = default;
};

// Smallest stored record at a level: name, image names, separator, two counts, unused byte.
constexpr int MinTilesetRecordBytes(int level) {
    return 4 * (1 + 8 + (level >= 3 ? 8 : 0) + (level >= 4 ? 16 : 0)) + 1 + 4 + 1 + 4;
}

// The field walk of one stored record at format level 1-4 (see data/database_walk.h for `Io`).
// Levels 1 and 2 store image slots 0-7, level 3 slots 0-15, level 4 all 32; level 1 stores
// each flag word as one byte. `separator` is the byte after the image names (0xFF).
template <class Io>
bool WalkTileset(Io& io, Tileset& tileset, int level, uint8_t& separator) {
    io.Text(tileset.name);
    size_t storedSlots = level >= 4 ? 32 : level >= 3 ? 16 : 8;
    for (size_t i = 0; i < storedSlots; ++i) io.Text(tileset.imageFiles[i]);
    io.U8(separator);
    uint32_t tagCount = static_cast<uint32_t>(tileset.tileTags.size());
    io.Count32(tagCount);
    if (!io.Fits(tagCount, 1)) return false;
    if constexpr (Io::kReading) tileset.tileTags.assign(tagCount, 0);
    for (uint8_t& tag : tileset.tileTags) io.U8(tag);
    uint8_t unused = 0;
    io.U8(unused);
    uint32_t flagCount = static_cast<uint32_t>(tileset.tileFlags.size());
    io.Count32(flagCount);
    if (!io.Fits(flagCount, level >= 2 ? 4 : 1)) return false;
    if constexpr (Io::kReading) tileset.tileFlags.assign(flagCount, 0);
    for (int32_t& flag : tileset.tileFlags) {
        if (level >= 2) {
            io.I32(flag);
        } else {
            uint8_t low = static_cast<uint8_t>(flag);
            io.U8(low);
            flag = low;
        }
    }
    return true;
}

// 1 to 4, from the version byte of the tileset file being read (0xCF to 0xD2).
extern int g_TilesetFormatLevel;

std::vector<Tileset> MakeTilesetList();
// Reads DataPath + "BasicData/TileSetData.dat" into `list`. A missing file or an unknown
// version leaves the list as it was (kLoadRefused); a broken one gives kLoadFatal.
[[nodiscard]] int32_t LoadTilesetFile(std::vector<Tileset>& list);
