#pragma once
// Our own writer of game data: readable descriptions of a game, written as the real files byte
// for byte. Descriptions use the player's own records (GameInfo, MapData, CommonEvent ...).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "data/game_info.h"
#include "data/map_file.h"
#include "tools/gamedata/byte_writer.h"
#include "tools/gamedata/database_writer.h"
#include "tools/gamedata/tileset_writer.h"

// A command of a list: its arguments (the first is the command code), texts and indent.
EventCommand MakeCommand(std::vector<int32_t> args, std::vector<std::string> texts = {}, int8_t indent = 0);

// Game.dat of `info`, with the version byte at the end.
std::vector<uint8_t> GameDatBytes(const GameInfo& info, const FileForm& form, uint8_t versionByte = 0xC3);

struct MapFileOptions {
    uint8_t format = 'e';
    bool tileData = true;   // false stores the -1 that leaves the layers zero
    uint8_t finalByte = 0;  // the last byte, which the sum covers but the reader skips
};
// A map file. Each page's command list gets the closing command the reader turns into the end
// sign; the counts are those of the lists.
std::vector<uint8_t> MapFileBytes(const MapData& map, const FileForm& form, const MapFileOptions& options = {});

// One common-event record; `sections` (1 to 5) is how many sections are stored.
void WriteCommonEventRecord(ByteWriter& out, const CommonEvent& event, int sections);
// CommonEvent.dat; every record has `sections` sections.
std::vector<uint8_t> CommonEventFileBytes(const std::vector<CommonEvent>& events, const FileForm& form,
                                          int sections = 5, uint8_t versionByte = 0x90, uint8_t trailer = 0x90);
// An appended common-event file (no header, never scrambled).
std::vector<uint8_t> AppendedCommonEventBytes(const std::vector<CommonEvent>& events, bool utf8, int sections = 5);

struct MapFileDescription {
    std::string fileName;  // relative to the data folder, e.g. "MapData/Field.mps"
    MapData map;
    FileForm form;
    MapFileOptions options;
};

struct GameDescription {
    GameInfo info;  // starts with the defaults of a new game
    FileForm form;  // how Game.dat and the BasicData files are stored
    std::vector<MapFileDescription> maps;
    std::vector<CommonEvent> commonEvents;
    std::array<DatabaseFiles, 3> databases;  // by kind: 0 user, 1 variable, 2 system
    TilesetFile tilesets;

    GameDescription();
};

// Writes the whole game under folder: "Data/BasicData/Game.dat", the common events, the three
// databases, the tilesets and the maps.
// False when a file cannot be written.
bool WriteGame(const std::string& folder, const GameDescription& game);
