#pragma once
// Our writer of "BasicData/TileSetData.dat": tileset records in their stored form at a format
// level (a level-1 file takes 8 image slots and one byte per flag).
#include <cstdint>
#include <string>
#include <vector>

#include "data/tileset.h"
#include "tools/gamedata/byte_writer.h"

struct TilesetFile {
    std::vector<Tileset> tilesets;  // tags and flags as stored at `level`
    int level = 4;                  // 1-4, version byte 0xCE + level
    uint8_t separator = 0xFF;       // after each record's image names
    uint8_t trailer = 0xCF;         // the same for every version
    FileForm form;
};

std::vector<uint8_t> TilesetFileBytes(const TilesetFile& file);
// Writes the whole file to `path`, creating its folders.
bool WriteTilesetFile(const std::string& path, const TilesetFile& file);
