// A save loaded into the running game shows the frame the game showed when it was saved, in
// process: the scene draws, the game is saved, changed and loaded, and the frame after the load
// (once its transition has passed) equals the stored frame of the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "data/game_info.h"
#include "data/load_result.h"
#include "data/tileset.h"
#include "game/game_scene.h"
#include "platform/graphics.h"
#include "save/save_apply.h"
#include "save/save_files.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "screen/picture_list.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"
#include "world/current_map.h"

namespace {

constexpr int kWidth = 96, kHeight = 64;
constexpr const char* kReference = "game/reference/save_load_frame.png";

class SaveLoadFrame : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameScreen(kWidth, kHeight, 16);
        ASSERT_EQ(StartGraphics(kWidth, kHeight), 0);
        ExeFolder = folder_.path().string() + "/";
        DataFolderName = ExeFolder + "Data/";
        DataPath = DataFolderName;
        StartFreshFrame();
        WriteGameFiles();
        StartGame();
    }
    void TearDown() override {
        scene_.reset();
        CommonEventList.clear();
        CommonEventNameIndex.clear();
        EndFreshFrame();
        ShutdownGraphics();
        screen_.Restore();
        ExeFolder = saved_[0];
        DataFolderName = saved_[1];
        DataPath = saved_[2];
        g_GameInfo.SetDefaults();
    }
    void WriteGameFiles() {
        MapData map;
        map.settings.width = 30;
        map.settings.height = 20;
        for (size_t l = 0; l < 3; ++l) map.layers[l] = MapLayer(30, 20, l == 0 ? 0 : 100000);
        ResultWorld world;
        MapFileDescription file;
        file.fileName = kResultMapFile;
        file.map = map;
        world.maps = {{file, 0}};
        world.tileset.tileFlags.assign(64, 0);
        world.tileset.tileTags.assign(64, 0);
        GameDescription game = ResultGame({}, "", world);
        game.commonEvents[0].trigger = 0x20;  // called only: the scene's frames run no event
        game.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
        ASSERT_TRUE(WriteGame(folder_.path().string(), game));
        ASSERT_TRUE(picture_test::WriteTwoColourPng(DataPath + "a.png", 16, 16, 0xE04020, 0x2040E0));
    }
    // Loads the written game as the start-up does, enters its map and builds the scene.
    void StartGame() {
        ASSERT_EQ(LoadGameDat(DataPath + "BasicData/Game.dat", false), 1);
        ASSERT_EQ(LoadDatabases(false), kLoadRead);
        CommonEventList = MakeCommonEventList();
        ASSERT_EQ(LoadCommonEventFile(CommonEventList, "BasicData/CommonEvent.dat"), kLoadRead);
        ASSERT_EQ(g_VariableDatabase.LoadFiles("BasicData/CDataBase"), kLoadRead);
        g_CurrentMap = CurrentMap();
        g_CurrentMap.tilesets = MakeTilesetList();
        ASSERT_EQ(LoadTilesetFile(g_CurrentMap.tilesets), kLoadRead);
        ASSERT_TRUE(g_CurrentMap.Load(0));
        scene_ = std::make_unique<GameScene>();
        scene_->RebuildSprites();
    }
    static void Show(int number, int x, int y, int zoom, int opacity) {
        PictureShowArgs args;
        args.x = x, args.y = y, args.zoomX = args.zoomY = zoom, args.opacity = opacity;
        args.source = "a.png";
        ShowPictureRange(number, number, args);
    }
    void DrawnFrames(int count) {
        for (int i = 0; i < count; ++i) {
            scene_->pacing.drawThisFrame = true;
            scene_->Frame();
        }
    }

    TempFolder folder_;
    std::string saved_[3] = {ExeFolder, DataFolderName, DataPath};
    SavedFrameScreen screen_;
    std::unique_ptr<GameScene> scene_;
};

TEST_F(SaveLoadFrame, FrameAfterTheLoadIsTheFrameOfTheSave) {
    // A picture zoomed to twice its size, one half seen through and a plain one.
    g_CurrentMap.viewX = 4 * 40;
    Show(3, 8, 6, 200, 255);
    Show(4, 40, 30, 100, 128);
    Show(5, 80, 10, 100, 255);
    DrawnFrames(2);
    const int saved = CreateImage(kWidth, kHeight);
    SetDrawTarget(GetBackScreen());
    CaptureDrawTarget(0, 0, kWidth, kHeight, saved);
    ExpectImageMatchesReference(saved, kReference);
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));

    g_PictureList.Clear(false);
    Show(6, 0, 0, 300, 255);
    g_CurrentMap.viewX = 0;
    DrawnFrames(2);

    ASSERT_TRUE(LoadSaveFile(1, true, false, kNumberedSavePrefix));
    ASSERT_TRUE(g_SaveLoadRequest.has_value());
    LoadedThisFrame = 1;  // as the load command leaves it
    DrawnFrames(1);
    EXPECT_FALSE(g_SaveLoadRequest.has_value());
    EXPECT_EQ(g_CurrentMap.viewX, 4 * 40) << "the saved map view";
    ASSERT_EQ(g_PictureList.pictures.size(), 3u);
    EXPECT_EQ(g_PictureList.pictures[0].number, 3);
    // Past the transition into the loaded game.
    DrawnFrames(40);
    SetDrawTarget(GetBackScreen());
    ExpectImageMatchesReference(GetBackScreen(), kReference);
    DeleteImage(saved);
}

}  // namespace
