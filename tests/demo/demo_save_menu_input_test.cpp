// The demo's save fairy in the real player: its event, taken from the village map make-demo
// writes, called with keys pressed by a watcher event. Its menu saves, then a variable changes and
// its menu loads, and what came back goes to the result file; a save into a folder the player may
// not write is told apart from one that was written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "data/map_file.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

namespace {

namespace fs = std::filesystem;

// The village's event that saves and loads, without its picture.
MapEventDef FairyEvent(const fs::path& demo) {
    MapData village;
    EXPECT_TRUE(LoadDemoMap(demo, "MapData/Village.mps", village));
    for (MapEventDef event : village.events)
        for (const EventPage& page : event.pages)
            for (const EventCommand& command : page.commands)
                if (!command.args.empty() && command.args[0] == kCodeSaveLoad) {
                    for (EventPage& each : event.pages) each.graphicFile.clear();
                    return event;
                }
    ADD_FAILURE() << "the village has no save menu";
    return {};
}

// Every frame counts in v20; v32 is the frame within the stage (v30 its number, v31 its first
// frame). Decide picks from the question's choices at 45 and closes the answer at 135; in the
// second stage the cursor goes down to the load at 30, and at 90 to the load again in the
// question whether to drop what was played since the record, which decide answers at 135.
CommonEvent SaveMenuWatcher() {
    std::vector<EventCommand> c = {
        CalculateVariable(20, NumberVariable(20), kAdd, 1),
        CalculateVariable(32, NumberVariable(20), kSubtract, NumberVariable(31)),
        CalculateVariable(33, NumberVariable(30), kMultiply, 1000),
        CalculateVariable(33, NumberVariable(33), kAdd, NumberVariable(32)),
    };
    for (int frame : {45, 135}) Append(c, If(32, frame, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDecide})}));
    for (int frame : {2030, 2090}) Append(c, If(33, frame, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDown})}));
    return KeyWatcher(c);
}

std::vector<EventCommand> Stage(int number) {
    return {SetVariable(30, number), CalculateVariable(31, NumberVariable(20), kAdd, 0)};
}

TEST(DemoSaveMenuInput, TheFairySavesAndLoadsThroughItsMenu) {
    TempFolder demo, game;
    ASSERT_TRUE(MakeDemoGame(demo.path(), false));
    const MapEventDef fairy = FairyEvent(demo.path());
    ASSERT_FALSE(fairy.pages.empty());
    // The fairy's own variables are its event's: it is called on the map as the player talks to it.
    const EventCommand talk = MakeCommand({kCodeCallEvent, fairy.eventId, 0});
    constexpr const char* kResult = "v5=\\v[5] stage=\\v[30] frame=\\v[33]";

    // The load starts the autorun event again: its phase lives in a save of its own.
    std::vector<EventCommand> commands = {Code(kCodeReadSaveData, {NumberVariable(1), 9, NumberVariable(1), 0})};
    Append(commands,
           If(1, 1, kEqual, 0, {SetStringVariable(99, kResult), WriteStringToFile(99, kResultFile), EndGame()}));
    Append(commands, {Code(kCodeWriteSaveData, {1, 9, NumberVariable(1), 0}), SetVariable(5, 111)});
    Append(commands, Stage(1));
    commands.push_back(talk);
    Append(commands, {SetVariable(5, 222)});
    Append(commands, Stage(2));
    commands.push_back(talk);
    GameDescription description = ResultGame(commands, kResult);
    description.commonEvents.push_back(SaveMenuWatcher());
    description.maps[0].map.events.push_back(fairy);
    // A save without a variable database cannot be loaded.
    description.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    RunToTheEnd(game.path(), {}, 0);

    // The variable and the stage as they were when the menu saved, on the frame after its pick.
    EXPECT_EQ(ReadResult(game.path()), "v5=111 stage=1 frame=1046");
    EXPECT_TRUE(fs::exists(game.path() / "Save/SaveData01.sav"));
    EXPECT_EQ(ReadFileText(game.path() / "Game_ErrorLog.txt"), "");
}

// Makes the game's Save folder one the player may not write. Permissions do not stop root, so as
// root the player runs as nobody in a game that nobody owns; false when nobody cannot run it here.
bool MakeSaveFolderReadOnly(const fs::path& game, PlayerOptions& options) {
    const fs::path save = game / "Save";
    fs::create_directories(save);
    if (geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(game))
            if (lchown(entry.path().c_str(), kNobodyUser, kNobodyUser) != 0) return false;
        if (lchown(game.c_str(), kNobodyUser, kNobodyUser) != 0) return false;
        if (!RunPlayerUnprivileged(options, game.c_str())) return false;
    }
    fs::permissions(save, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    return true;
}

// The save command gives the game no result, yet the fairy says "Recorded" only when the record
// reached the disk: in a Save folder the player may not write, with or without an earlier record
// in it, the player reports the failed save, the earlier record stays as it was and the fairy
// says she could not record. Her answer, the last message, is the result.
TEST(DemoSaveMenuInput, TheFairySaysRecordedOnlyWhenTheRecordWasWritten) {
    TempFolder demo;
    ASSERT_TRUE(MakeDemoGame(demo.path(), false));
    const MapEventDef fairy = FairyEvent(demo.path());
    ASSERT_FALSE(fairy.pages.empty());
    constexpr const char* kRecorded = "Recorded. Next time, you can continue from here.";
    const std::string refused =
        EnglishMessage(L"エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください");
    struct Case {
        const char* name;
        bool earlierRecord, writable;
        const char* answer;
    };
    for (const Case& c : {Case{"writable", false, true, kRecorded},
                          Case{"read_only", false, false, "Sorry, I could not record your journey."},
                          Case{"read_only_with_a_record", true, false, "Sorry, I could not record your journey."}}) {
        SCOPED_TRACE(c.name);
        TempFolder game;
        std::vector<EventCommand> commands = Stage(1);
        commands.push_back(MakeCommand({kCodeCallEvent, fairy.eventId, 0}));
        GameDescription description = ResultGame(commands, "\\sysS[25]");
        description.commonEvents.push_back(SaveMenuWatcher());
        description.maps[0].map.events.push_back(fairy);
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        const fs::path record = game.path() / "Save/SaveData01.sav";
        std::string earlier;
        if (c.earlierRecord) {
            RunToTheEnd(game.path(), {}, 0);
            ASSERT_NE(ReadResult(game.path()).find(kRecorded), std::string::npos) << ReadResult(game.path());
            earlier = ReadFileText(record);
            ASSERT_FALSE(earlier.empty());
        }
        PlayerOptions options;
        if (!c.writable && !MakeSaveFolderReadOnly(game.path(), options))
            GTEST_SKIP() << "running as root, and the user nobody cannot run the player";
        RunToTheEnd(game.path(), options, 0);

        const std::string answer = ReadResult(game.path());
        EXPECT_NE(answer.find(c.answer), std::string::npos) << answer;
        EXPECT_EQ(fs::exists(record), c.writable || c.earlierRecord);
        if (c.earlierRecord) {
            EXPECT_EQ(ReadFileText(record), earlier) << "the earlier record stays";
        }
        const std::string errors = ReadFileText(game.path() / "Game_ErrorLog.txt");
        EXPECT_EQ(errors.find(refused) != std::string::npos, !c.writable) << errors;
    }
}

}  // namespace
