// The demo's save fairy in the real player: its event, taken from the village map make-demo
// writes, called twice with keys pressed by a watcher event: the first time its menu saves, then a
// variable changes, the second time its menu loads, and what came back goes to the result file.
#include <gtest/gtest.h>

#include <filesystem>

#include "data/map_file.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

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
// second stage the cursor goes down to the load at 30.
CommonEvent SaveMenuWatcher() {
    std::vector<EventCommand> c = {
        CalculateVariable(20, NumberVariable(20), kAdd, 1),
        CalculateVariable(32, NumberVariable(20), kSubtract, NumberVariable(31)),
        CalculateVariable(33, NumberVariable(30), kMultiply, 1000),
        CalculateVariable(33, NumberVariable(33), kAdd, NumberVariable(32)),
    };
    for (int frame : {45, 135}) Append(c, If(32, frame, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDecide})}));
    Append(c, If(33, 2030, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDown})}));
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

}  // namespace
