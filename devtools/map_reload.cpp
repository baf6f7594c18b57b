/*
 * Loads the common events first, then the databases and the tilesets, and only then the current
 * map, which is built on all of them. A fatal result ends the function at once and the later steps
 * do not run. The main interpreter is reset before the map load, and the map's sound starts after
 * it.
 */
#include "devtools/map_reload.h"

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database_loading.h"
#include "data/load_result.h"
#include "data/tileset.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/current_map.h"
#include "world/load_messages.h"
#include "world/world_state.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"

MapReloadPorts g_MapReloadPorts;

int32_t ReloadGameDataAfterEdit() {
    CurrentMap& map = g_WorldState.currentMap;
    // Kept here and written back at the end, so the view does not depend on what the map load does
    // to it.
    const int32_t viewX = map.viewX, viewY = map.viewY;

    g_DataState.appendedCommonEventFiles.clear();
    g_DataState.commonEventNameIndex.clear();
    if (g_DataState.commonEvents.empty()) g_DataState.commonEvents.emplace_back();
    if (LoadShown(LoadCommonEventFile(g_DataState.commonEvents, "BasicData/CommonEvent.dat")) == kLoadFatal)
        return kLoadFatal;
    RebuildCommonEventNameIndex();
    g_CoreState.systemState.panoramaNumber = -1;
    if (LoadShown(LoadDatabases(true)) == kLoadFatal) return kLoadFatal;
    LinkDatabases();
    PrecompileCommonEvents();
    if (LoadShown(LoadTilesetFile(map.tilesets)) == kLoadFatal) return kLoadFatal;
    g_SoundState.soundManager.Reset();

    // Emptied, so that the map load makes them again from the new common events.
    map.parallelSlots.clear();
    g_InterpreterState.mainInterpreter.Reset(1);
    ConnectDatabases();
    map.Load(map.mapId);
    // The scene's sprites pointed at the events the load has just replaced.
    if (g_MapReloadPorts.rebuildSprites) g_MapReloadPorts.rebuildSprites();
    // A quit requested by now is no damaged file: the result stays kLoadRead, and the sound is not
    // started.
    if (g_CoreState.runtime.request.Quitting()) return kLoadRead;
    map.StartSound();
    map.viewX = viewX;
    map.viewY = viewY;
    return kLoadRead;
}
