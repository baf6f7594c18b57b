// A save loaded into the running game shows the frame the game showed when it was saved, in
// process: the scene draws, the game is saved, changed and loaded, and the frame after the load
// (once its transition has passed) equals the stored frame of the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/input_switches.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "screen/font_cache.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "sound/sound_manager.h"
#include "sound/sound_state.h"
#include "save/save_apply.h"
#include "save/save_files.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "save/save_state.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kSavedFrameWidth = 96, kSavedFrameHeight = 64;
constexpr const char* kReference = "game/reference/save_load_frame.png";

class SaveLoadFrame : public ::testing::Test {
protected:
    void SetUp() override {
        WriteGameFiles();
        ASSERT_TRUE(game_.Start());
    }
    // The frame-skip setting is the process's own: a test that changes it must not slow the next.
    void TearDown() override {
        ApplyFrameSkip(savedFrameSkip_);
        g_CoreState.runtime.request.loadedThisFrame = 0;
    }
    // The game with `events` map events on its one map.
    void WriteGameFiles(int events = 0) {
        ResultWorld world = OneMapWorld(30, 20);
        for (int i = 0; i < events; ++i) {
            MapEventDef event;
            event.eventId = i;
            event.x = 2 + i;
            event.y = 3;
            world.maps[0].first.map.events.push_back(event);
        }
        GameDescription game = ResultGame({}, "", world);
        game.commonEvents[0].trigger = 0x20;  // called only: the scene's frames run no event
        game.commonEvents.push_back(game.commonEvents[0]);
        game.commonEvents[1].index = 1;
        game.commonEvents[1].name.clear();
        game.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
        ASSERT_TRUE(WriteGame(folder_.path().string(), game));
        ASSERT_TRUE(picture_test::WriteTwoColourPng(g_DataPath + "a.png", 16, 16, 0xE04020, 0x2040E0));
    }
    static void Show(int number, int x, int y, int zoom, int opacity) {
        PictureShowArgs args;
        args.x = x, args.y = y, args.zoomX = args.zoomY = zoom, args.opacity = opacity;
        args.source = "a.png";
        ShowPictureRange(number, number, args);
    }
    // Checks and applies slot 1 as the load command and the scene do.
    void Load() {
        std::optional<SaveLoadRequest> load = CheckSaveForLoad(1, kNumberedSavePrefix);
        ASSERT_TRUE(load.has_value());
        g_CoreState.runtime.request.Load(std::move(*load));  // as the load command hands it back
        game_.DrawnFrames(1);
        EXPECT_FALSE(g_CoreState.runtime.request.load.has_value());
    }

    TempFolder folder_;
    InProcessGame game_{folder_.path(), kSavedFrameWidth, kSavedFrameHeight};
    const int savedFrameSkip_ = g_FrameSkip;
};

TEST_F(SaveLoadFrame, FrameAfterTheLoadIsTheFrameOfTheSave) {
    // A picture zoomed to twice its size, one half seen through and a plain one.
    g_WorldState.currentMap.viewX = 4 * 40;
    Show(3, 8, 6, 200, 255);
    Show(4, 40, 30, 100, 128);
    Show(5, 80, 10, 100, 255);
    game_.DrawnFrames(2);
    const int saved = CreateImage(kSavedFrameWidth, kSavedFrameHeight);
    SetDrawTarget(GetBackScreen());
    CaptureDrawTarget(0, 0, kSavedFrameWidth, kSavedFrameHeight, saved);
    ExpectImageMatchesReference(saved, kReference);
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));

    g_ScreenState.pictureList.Clear(false);
    Show(6, 0, 0, 300, 255);
    g_WorldState.currentMap.viewX = 0;
    game_.DrawnFrames(2);
    Load();
    EXPECT_EQ(g_WorldState.currentMap.viewX, 4 * 40) << "the saved map view";
    ASSERT_EQ(g_ScreenState.pictureList.pictures.size(), 3u);
    EXPECT_EQ(g_ScreenState.pictureList.pictures[0].number, 3);
    // Past the transition into the loaded game.
    game_.DrawnFrames(40);
    SetDrawTarget(GetBackScreen());
    ExpectImageMatchesReference(GetBackScreen(), kReference);
    DeleteImage(saved);
    // Started as the player starts it, the game without window images shows no report.
    EXPECT_EQ(ReadFileText(folder_.path() / "Game_ErrorLog.txt"), "");
}

}  // namespace

// Right after the load: no BGM plays, the frame-skip setting is the one before the load, and in
// test play the common events come from the disk again (an edit since the start takes effect,
// an event without a name stays out of the name index); outside test play those in memory stay.
TEST_F(SaveLoadFrame, LoadKeepsTheFrameSkipAndReloadsCommonEventsInTestPlay) {
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));
    for (int testPlay : {0, 1}) {
        SCOPED_TRACE(testPlay);
        g_IsTestPlay = testPlay;
        ApplyFrameSkip(2);
        g_DataState.commonEvents[0].name = "edited in memory";
        Load();
        EXPECT_EQ(g_CoreState.systemState.frameSkipSetting, 2);
        EXPECT_EQ(g_CoreState.systemState.gameSpeedFactor, 0.25f);
        EXPECT_EQ(g_SoundState.soundManager.bgm.handle, 0);
        EXPECT_EQ(g_CoreState.systemState.lastSaveSlot, 1);
        if (testPlay == 1) {
            EXPECT_EQ(g_DataState.commonEvents[0].name, "main");
            EXPECT_EQ(g_DataState.commonEventNameIndex.count("main"), 1u);
            EXPECT_EQ(g_DataState.commonEventNameIndex.count(""), 0u);
        } else {
            EXPECT_EQ(g_DataState.commonEvents[0].name, "edited in memory");
        }
    }
    g_IsTestPlay = 0;
}

// The key-enable switches (the save command copies them into the game's state first), the font
// face slots and the followers come back with the load.
TEST_F(SaveLoadFrame, KeyEnablesFontSlotsAndFollowersComeBack) {
    ASSERT_FALSE(g_WorldState.player.followers.empty());
    g_CoreState.inputState.basicEnabled[kSwitchCancel] = 0;
    g_CoreState.inputState.keyEnabled[30] = 0;
    StoreKeyEnableSwitches(g_CoreState.systemState);
    SetFontFaceSlot(1, "Saved Face");
    g_WorldState.player.followers[0].graphicName = "CharaChip/friend.png";
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));

    g_CoreState.inputState.basicEnabled[kSwitchCancel] = 1;
    g_CoreState.inputState.keyEnabled[30] = 1;
    SetFontFaceSlot(1, "Other Face");
    g_WorldState.player.followers[0].graphicName.clear();
    Load();
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchCancel], 0);
    EXPECT_EQ(g_CoreState.inputState.keyEnabled[30], 0);
    EXPECT_EQ(g_CoreState.systemState.fontFaceSlots[1], "Saved Face");
    EXPECT_EQ(g_WorldState.player.followers[0].graphicName, "CharaChip/friend.png");
    g_CoreState.inputState = InputStateRecord();
}

// A map edited since the save to hold fewer events is loaded with the map reader's warning shown
// (the rebuild of the game does not silence it), and the saved events are kept.
TEST_F(SaveLoadFrame, MapWithFewerEventsThanTheSaveIsLoadedWithTheWarning) {
    WriteGameFiles(3);
    ASSERT_TRUE(game_.Start());
    ASSERT_EQ(g_WorldState.currentMap.events.size(), 3u);
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));
    WriteGameFiles(1);
    Load();
    EXPECT_EQ(g_WorldState.currentMap.events.size(), 3u);
    const std::string log = ReadFileText(folder_.path() / "Game_ErrorLog.txt");
    EXPECT_NE(
        log.find(EnglishMessage(
            L"【警告】エディットにより、これから表示しようとしているマップのイベント数が、セーブ時より少なくなっています！")),
        std::string::npos)
        << log;
}
