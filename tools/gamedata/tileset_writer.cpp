/*
 * Serializes tilesets into a data file's bytes: a version byte and a count, then one record per
 * tileset through WalkTileset, then a trailer, with FinishDataFile making the final result.
 */
#include "tools/gamedata/tileset_writer.h"

std::vector<uint8_t> TilesetFileBytes(const TilesetFile& file) {
    ByteWriter out(file.form);
    WriteIo io{out};
    out.U8(static_cast<uint8_t>(0xCE + file.level));
    out.I32(static_cast<int32_t>(file.tilesets.size()));
    for (Tileset tileset : file.tilesets) {
        uint8_t separator = file.separator;
        WalkTileset(io, tileset, file.level, separator);
    }
    out.U8(file.trailer);
    return FinishDataFile(kTilesetFileKind, file.form, out.bytes);
}

bool WriteTilesetFile(const std::string& path, const TilesetFile& file) {
    return WriteBytesToFile(path, TilesetFileBytes(file));
}
