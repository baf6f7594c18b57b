// Map files from arbitrary bytes: the reader must refuse or read them without touching memory
// outside the file. The seed bytes stay, so the unscrambling and the byte sum run too. A map
// that was read is also entered and played for 60 updates.
#include "data/map_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/process_settings.h"
#include "data/load_result.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "tools/gamedata/game_writer.h"
#include "fuzz/input_files.h"
#include "fuzz/writer_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    MapData map;
    map.settings.width = 2;
    map.settings.height = 2;
    for (MapLayer& layer : map.layers) layer = MapLayer(2, 2);
    MapEventDef event;
    event.eventId = 1;
    event.pages[0].commands = {MakeCommand({121, 2000001, 5, 0, 0})};
    map.events.push_back(event);
    // A walker on a repeated route with a jump lacking its arguments, and a random mover.
    MapEventDef walker = event;
    walker.eventId = 2;
    walker.x = 1;
    walker.pages[0].route.settings = {1, 2, 4, 0, 3, 1};
    walker.pages[0].route.moves.resize(3);
    walker.pages[0].route.moves[0].code = 2;
    walker.pages[0].route.moves[1].code = 21;
    walker.pages[0].route.moves[2].code = 3;
    MapEventDef mover = event;
    mover.eventId = 3;
    mover.pages[0].route.settings = {2, 2, 6, 0, 3, 0};
    map.events.push_back(walker);
    map.events.push_back(mover);
    AddSeedsToCorpus(*argc, *argv, {MapFileBytes(map, ScrambledSeedForm()), MapFileBytes(map, FileForm())});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_LoadMessages.clear();  // the last input's reports: nobody is there to see them
    std::string bytes(reinterpret_cast<const char*>(data), size);
    g_DataPath = ScratchFolder();
    const std::string name = ScratchFileName("map", ".mps");
    std::ofstream(g_DataPath + name, std::ios::binary) << bytes;
    MapData map;
    const bool loaded = map.Load(name);
    if (loaded) {
        // Its pages' commands are read when first used: every page, not only those that run.
        for (const MapEventDef& event : map.events) {
            for (const EventPage& page : event.pages) page.commands.List();
        }
        // What was read must also be safe to play: enter it and run a second of updates.
        g_TileSize = 32, g_UpdateDivider = 1, g_ScreenWidth = 640, g_ScreenHeight = 480, g_ScreenScale = 1;
        g_WorldState.currentMap = CurrentMap();
        g_WorldState.currentMap.tilesets.front().tileFlags.assign(64, 0x20 | 0x4);
        g_WorldState.player = Game_Player();
        if (g_WorldState.currentMap.Enter(1, map, name)) {
            g_WorldState.player.MoveTo(1, 1, 0);
            g_WorldState.player.GatherFollowers();
            for (int frame = 0; frame < 60; ++frame) {
                g_WorldState.currentMap.Update();
                g_WorldState.player.Update(1, 1);
            }
        }
        g_WorldState.currentMap = CurrentMap();
    }
    // A file that failed its byte sum was renamed aside.
    std::error_code ignored;
    std::filesystem::remove(g_DataPath + name + ".broken", ignored);
    return 0;
}
