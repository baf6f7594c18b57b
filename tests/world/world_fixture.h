#pragma once
// A map world in memory for the unit tests: an open map of any size with 32-pixel tiles on a
// 640 x 480 screen, a fresh hero and fresh game records.
#include <gtest/gtest.h>

#include "core/core_state.h"
#include "core/game_random.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "tests/support/fresh_frame.h"

// Tile indices of the tileset cells 1 to 4 (cell value n is tile index 32 + n).
constexpr int32_t kTileA = 33, kTileB = 34, kTileC = 35, kTileD = 36;

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameScreen(640, 480, 32);
        g_GameInfo.SetDefaults();
        ResetThroughInterpreter();  // map events run contexts
        ResetThroughWorld();
        for (uint8_t& enabled : g_CoreState.inputState.basicEnabled) enabled = 1;
        OpenMap(20, 15);
        GameRandom(kGameRandomSet, 12345);
    }
    void TearDown() override {
        EndFreshFrame();
        saved_.Restore();
    }

    // An open map of w x h tiles: layer 0 the tileset's cell 0 (tile index 32, no flags), the
    // upper layers empty.
    static void OpenMap(int w, int h) {
        g_WorldState.currentMap = CurrentMap();
        g_WorldState.currentMap.mapId = 1;
        g_WorldState.currentMap.mapData.settings.width = w;
        g_WorldState.currentMap.mapData.settings.height = h;
        g_WorldState.currentMap.mapData.layers[0] = MapLayer(w, h);
        g_WorldState.currentMap.mapData.layers[1] = MapLayer(w, h, 100000);
        g_WorldState.currentMap.mapData.layers[2] = MapLayer(w, h, 100000);
        g_WorldState.currentMap.tileFlags.assign(64, 0);
        g_WorldState.currentMap.tileTags.assign(64, 0);
    }
    // Tile (tx, ty) of `layer` holds cell value `value`.
    static void SetTile(int layer, int tx, int ty, int32_t value) {
        g_WorldState.currentMap.mapData.layers[static_cast<size_t>(layer)][static_cast<size_t>(tx)][ty] = value;
    }
    // A map event with the given pages, built as the map's loader builds it.
    static Game_Event& AddEvent(int32_t id, int tileX, int tileY, std::vector<EventPage> pages = {EventPage()}) {
        MapEventDef definition;
        definition.eventId = id;
        definition.x = tileX;
        definition.y = tileY;
        definition.pages = std::move(pages);
        definition.pageCount = static_cast<int32_t>(definition.pages.size());
        g_WorldState.currentMap.mapData.events.push_back(definition);
        g_WorldState.currentMap.events.reserve(16);
        g_WorldState.currentMap.events.emplace_back(g_WorldState.currentMap.mapId, definition);
        return g_WorldState.currentMap.events.back();
    }
    // Replaces page `index` of the event's definition, as a changed definition is replaced.
    static void ReplacePage(Game_Event& event, size_t index, EventPage page) {
        event.definition.pages.at(index) = std::move(page);
        event.PreparePageConditions();
    }
    // Glides a character to rest on its cell with its own movement updates.
    static void Settle(Game_Character& c, int updates = 200) {
        for (int i = 0; i < updates && c.UpdateOffGridFlag(); ++i) c.UpdateMovement();
    }

    SavedFrameScreen saved_;
};

// Page conditions: one that holds (0 == 0) and one that does not (0 > 5).
inline EventPage HoldingPage() {
    EventPage page;
    page.conditionOperators[0] = 0x21;
    return page;
}
inline EventPage FailingPage() {
    EventPage page;
    page.conditionOperators[0] = 0x01;
    page.conditionRight[0] = 5;
    return page;
}
