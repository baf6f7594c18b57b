// Test play's reload of edited data, in process: the game's files are written again with
// changes, and the running map follows them without a restart.
#include "devtools/map_reload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics.h"
#include "core/game_runtime.h"
#include "core/path_utils.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/load_result.h"
#include "data/tileset.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "game/game_scene.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

class MapReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameScreen(64, 48, 16);
        ASSERT_EQ(StartGraphics(64, 48), 0);
        saved_ = {g_DataFolderName, g_DataPath};
        g_DataFolderName = folder_.path().string() + "/Data/";
        g_DataPath = g_DataFolderName;
        StartFreshFrame();
    }
    void TearDown() override {
        scene_.reset();
        g_DataState.commonEvents.clear();
        g_DataState.commonEventNameIndex.clear();
        EndFreshFrame();
        ShutdownGraphics();
        screen_.Restore();
        g_DataFolderName = saved_.first;
        g_DataPath = saved_.second;
        g_GameInfo.SetDefaults();
    }
    // Writes the game: one 30 x 20 map with an event on each of the given tiles, and
    // `parallel` parallel common events besides the result game's own.
    void WriteGameFiles(const std::vector<int>& eventColumns, int parallel) {
        MapData map;
        map.settings.width = 30;
        map.settings.height = 20;
        for (size_t l = 0; l < 3; ++l) map.layers[l] = MapLayer(30, 20, l == 0 ? 0 : 100000);
        for (size_t i = 0; i < eventColumns.size(); ++i) {
            MapEventDef event;
            event.eventId = static_cast<int32_t>(i);
            event.name = "e" + std::to_string(i);
            event.x = eventColumns[i];
            event.y = 3;
            event.pages[0].graphicFile = "npc.png";
            map.events.push_back(event);
        }
        ResultWorld world;
        MapFileDescription file;
        file.fileName = kResultMapFile;
        file.map = map;
        world.maps = {{file, 0}};
        GameDescription game = ResultGame({}, "", world);
        for (int i = 0; i < parallel; ++i) {
            CommonEvent loop;
            loop.index = static_cast<int32_t>(game.commonEvents.size());
            loop.name = "parallel " + std::to_string(i);
            loop.trigger = 2;
            game.commonEvents.push_back(loop);
        }
        ASSERT_TRUE(WriteGame(folder_.path().string(), game));
    }
    // Loads the written game as the start-up does, enters its map and builds the scene.
    void StartGame() {
        ASSERT_EQ(LoadGameDat(g_DataPath + "BasicData/Game.dat", false), 1);
        ASSERT_EQ(LoadDatabases(false), kLoadRead);
        g_DataState.commonEvents = MakeCommonEventList();
        ASSERT_EQ(LoadCommonEventFile(g_DataState.commonEvents, "BasicData/CommonEvent.dat"), kLoadRead);
        g_WorldState.currentMap = CurrentMap();
        g_WorldState.currentMap.tilesets = MakeTilesetList();
        ASSERT_EQ(LoadTilesetFile(g_WorldState.currentMap.tilesets), kLoadRead);
        ASSERT_TRUE(g_WorldState.currentMap.Load(0));
        scene_ = std::make_unique<GameScene>();
        scene_->RebuildSprites();
    }

    TempFolder folder_;
    std::pair<std::string, std::string> saved_;
    SavedFrameScreen screen_;
    std::unique_ptr<GameScene> scene_;
};

TEST_F(MapReloadTest, EditedMapAndCommonEventsAreTakenKeepingTheView) {
    WriteGameFiles({1, 2}, 1);
    StartGame();
    ASSERT_EQ(g_WorldState.currentMap.events.size(), 2u);
    ASSERT_EQ(g_WorldState.currentMap.parallelSlots.size(), 1u);
    g_WorldState.currentMap.viewX = 320;
    g_WorldState.currentMap.viewY = 96;
    g_WorldState.currentMap.events[0].x = 40;

    // The author adds an event, moves one and adds a parallel common event.
    WriteGameFiles({5, 2, 7}, 2);
    EXPECT_EQ(ReloadGameDataAfterEdit(), kLoadRead);
    EXPECT_EQ(g_WorldState.currentMap.viewX, 320);
    EXPECT_EQ(g_WorldState.currentMap.viewY, 96);
    ASSERT_EQ(g_WorldState.currentMap.events.size(), 3u);
    EXPECT_EQ(g_WorldState.currentMap.events[0].x, 10) << "events start afresh from the new file";
    EXPECT_EQ(g_WorldState.currentMap.events[2].x, 14);
    EXPECT_EQ(g_WorldState.currentMap.parallelSlots.size(), 2u);
    EXPECT_EQ(g_DataState.commonEventNameIndex.count("parallel 1"), 1u);
    // The scene's sprites were bound to the new events (a stale sprite would point elsewhere).
    for (const Game_Event& event : g_WorldState.currentMap.events) EXPECT_NE(event.sprite, nullptr);
    scene_->DrawLayers();
}

}  // namespace
