// Feeds arbitrary bytes to the readers of the saved records, in the order of a save body. The
// first byte picks the save version (90 to 142) and whether texts are in the game's code page.
// The map, party and picture records are read as into a save slot: no map file, no image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/graphics.h"
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "core/save_buffer.h"
#include "core/save_buffer_io.h"
#include "data/database.h"
#include "data/database_walk.h"
#include "data/event_command.h"
#include "interpreter/game_variables.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "screen/picture_list.h"
#include "save/system_state_record.h"

namespace {

void CheckInside() {
    if (g_SaveBuffer.position < 0 || g_SaveBuffer.position > g_SaveBuffer.size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    SaveBuffer& buffer = g_SaveBuffer;
    buffer.BeginRead(std::vector<uint8_t>(data + 1, data + size), static_cast<int32_t>(size - 1));
    buffer.version = static_cast<int16_t>(90 + (data[0] & 0x7F) % 53);
    buffer.utf8Text = (data[0] & 0x80) ? 0 : 1;

    CurrentMap map;
    map.ReadSave(false);
    CheckInside();
    Game_SystemState state;
    ReadSystemStateRecord(state);
    CheckInside();
    Game_Variables variables{Game_Variables::Unsized{}};
    variables.ReadSave(false);
    CheckInside();
    RouteRecord route;
    route.Read(true);
    CheckInside();
    Game_Player party;
    party.ReadSave();
    CheckInside();
    Game_PictureList pictures;
    pictures.ReadSave(false);
    CheckInside();
    DatabaseTypeTable table;
    SaveReadIo io{buffer};
    io.codedTexts = true;
    WalkDatabaseTypeTable(io, table);
    CheckInside();
    InputReplay replay{InputReplay::Empty{}};
    replay.ReadSave();
    CheckInside();
    buffer.Release();
    // A record that turns its filters on makes its draw screen, as a loaded game does; the game
    // frees every image at its next reset, and so does each run here.
    DeleteAllImages();
    return 0;
}
