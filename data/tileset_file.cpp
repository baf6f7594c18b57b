// The tileset record and the loader of the tileset file, which brings files of older
// versions to the current layout of 32 image slots and their tile entries.
#include <algorithm>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "data/data_file_io.h"
#include "data/data_file_reader.h"
#include "data/tileset.h"

int g_TilesetFormatLevel = 4;

namespace {

constexpr uint8_t kTilesetTrailer = 0xCF;

// The tiles of a set of image slots that older versions did not have start at `at`.
template <typename T>
void InsertZeros(std::vector<T>& list, size_t at, size_t count) {
    at = std::min(at, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), count, T(0));
}

int LevelOfVersion(uint8_t version) { return version >= 0xCF && version <= 0xD2 ? version - 0xCF + 1 : 0; }

}  // namespace

Tileset::Tileset() : tileTags(32), tileFlags(32, 0) {
    for (size_t i = 0; i < tileTags.size(); ++i) tileTags[i] = static_cast<uint8_t>(i);
}

bool Tileset::Read() {
    DataFileReader& reader = g_DataFileReader;
    DataFileIo io{reader};
    const int level = g_TilesetFormatLevel;
    // Slots the level does not store stay empty.
    for (std::string& image : imageFiles) image.clear();
    uint8_t separator = 0;
    bool complete = WalkTileset(io, *this, level, separator);
    if (separator != 0xFF) {
        AddLoadMessage("", TranslateMessageUtf8(L"タイルセットのロードに失敗しました、ファイル破損の可能性があります"));
    }
    if (!complete) {
        reader.overrun = true;
        return false;
    }

    if (level < 3) {
        InsertZeros(tileTags, 8, 8);
        InsertZeros(tileFlags, 8, 8);
        for (int32_t& flag : tileFlags) {
            if (flag & 0x110) flag |= 0x200;
        }
    }
    if (level < 4) {
        InsertZeros(tileTags, 16, 16);
        InsertZeros(tileFlags, 16, 16);
    }
    return !reader.overrun;
}

std::vector<Tileset> MakeTilesetList() { return std::vector<Tileset>(1); }

int32_t LoadTilesetFile(std::vector<Tileset>& list) {
    DataFileReader& reader = g_DataFileReader;
    std::string path = g_DataPath + "BasicData/TileSetData.dat";
    if (!reader.Open(path)) return kLoadRefused;
    reader.BeginFile(kTilesetFileKind, path);
    int level = LevelOfVersion(reader.ReadByte());
    if (level == 0 || reader.overrun) {
        reader.Release();
        return kLoadRefused;
    }
    g_TilesetFormatLevel = level;
    int32_t count = reader.ReadInt();
    std::vector<Tileset> tilesets;
    if (reader.CountFits(count, MinTilesetRecordBytes(level))) {
        tilesets.resize(static_cast<size_t>(count));
        for (Tileset& tileset : tilesets) {
            if (!tileset.Read()) break;
        }
    }
    uint8_t trailer = reader.ReadByte();
    // A file that ends early leaves the list as it was; a wrong trailer keeps what was read.
    if (!reader.overrun) list = std::move(tilesets);
    if (reader.overrun || trailer != kTilesetTrailer) {
        reader.Release();
        AddLoadMessage(TranslateMessageUtf8(L"ファイル読み込みエラー"),
                       TranslateMessageUtf8(L"タイルセットデータの読み込みに失敗しました"),
                       LoadMessage::Kind::OkCancelBox);
        return kLoadRefused;
    }
    const bool intact = reader.CheckFileSum(kTilesetFileKind, path);
    reader.Release();
    return intact ? kLoadRead : kLoadFatal;
}
