// Two players of one game folder: the first saves slots 1 and 2 every frame on a slow disk (each
// save's temporary file stands through a held flush), while the second is started again and again
// on the same folder. A start sweeps away the half-written files that killed runs left, but never
// the one a running player is writing: every save of the first is written and loads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interpreter/command_codes.h"
#include "tests/save/rename_counter.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace two_players {

namespace fs = std::filesystem;

constexpr int32_t kStringNotEqual = 1 << 28;
constexpr int kSecondStarts = 8;

// Runs `then`, one indent deeper than `indent`, when the file `file` stands in the game folder.
std::vector<EventCommand> IfFileExists(int readInto, const std::string& file, int indent,
                                       const std::vector<EventCommand>& then) {
    std::vector<EventCommand> commands = {Indented(ReadFileIntoString(readInto, file), indent),
                                          Code(kCodeStringCondition, {1, StringVariable(readInto) | kStringNotEqual},
                                               indent, {"<NoFile>"}),
                                          Code(kCodeCase, {1}, indent)};
    for (EventCommand command : then) {
        command.indent += indent + 1;
        commands.push_back(command);
    }
    commands.push_back(Code(kCodeBranchEnd, {}, indent));
    return commands;
}

// The first player (no "second.txt" at its start) counts frames in v[1] and saves slots 1 and 2
// in each until "stop.txt" appears; a later player writes "idle.txt" and idles until it is closed.
std::vector<EventCommand> TwoPlayersGame() {
    std::vector<EventCommand> commands = IfFileExists(3, "second.txt", 0,
                                                      {SetStringVariable(1, "idle"), WriteStringToFile(1, "idle.txt"),
                                                       Code(kCodeLoopStart), Indented(Wait(1), 1), Code(kCodeLoopEnd)});
    Append(commands,
           {SetVariable(1, 0), Code(kCodeLoopStart), Indented(CalculateVariable(1, NumberVariable(1), kAdd, 1), 1),
            Code(kCodeSaveLoad, {0, 1}, 1), Code(kCodeSaveLoad, {0, 2}, 1)});
    Append(commands, IfFileExists(2, "stop.txt", 1, {Code(kCodeBreakLoop)}));
    Append(commands, {Indented(Wait(1), 1), Code(kCodeLoopEnd)});
    return commands;
}

TEST(TwoPlayersOfOneGame, AStartLeavesTheSavesAnotherPlayerIsWriting) {
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(TwoPlayersGame(), "\\v[1]")));
    PlayerOptions slowDisk;
    slowDisk.environment = {{"LD_PRELOAD", ZANT_SLOW_FSYNC_LIBRARY}, {"ZANT_TEST_FSYNC_DELAY_MS", "50"}};
    slowDisk.timeoutSeconds = 300;  // a guard against a hang only
    fs::create_directories(game.path() / "Save");
    RenameCounter saves(game.path() / "Save");
    ASSERT_TRUE(saves.watching());
    PlayerProcess first(game.path(), slowDisk);
    const auto pollFirstUntil = [&](const auto& done) {
        while (!done()) {
            saves.Read();
            if (first.Poll()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    ASSERT_TRUE(pollFirstUntil([&] { return fs::exists(game.path() / "Save/SaveData02.sav"); }))
        << first.run().standardError;
    WriteFileText(game.path() / "second.txt", "");

    for (int start = 0; start < kSecondStarts; ++start) {
        fs::remove(game.path() / "idle.txt");
        PlayerOptions options;
        options.timeoutSeconds = 300;  // a guard against a hang only
        options.closeWhen = [&](const std::string&) { return fs::exists(game.path() / "idle.txt"); };
        PlayerProcess second(game.path(), options);
        while (!second.Poll()) {
            saves.Read();
            ASSERT_FALSE(first.Poll()) << "the first player ended: " << first.run().standardError;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(second.run().exitCode, 0) << second.run().standardError;
    }
    WriteFileText(game.path() / "stop.txt", "");
    pollFirstUntil([] { return false; });
    saves.Read();

    const PlayerRun& run = first.run();
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    const std::string frames = ReadResult(game.path());
    ASSERT_FALSE(frames.empty());
    // One save of each slot in every frame, none lost.
    ASSERT_FALSE(saves.overflowed());
    EXPECT_EQ(saves.Renamed("SaveData01.sav"), std::stoi(frames));
    EXPECT_EQ(saves.Renamed("SaveData02.sav"), std::stoi(frames));

    // The last frame's saves, as a fresh run loads them.
    fs::remove(game.path() / "second.txt");
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame({ReadSaveData(NumberVariable(5), 1, NumberVariable(1)),
                                                            ReadSaveData(NumberVariable(6), 2, NumberVariable(1))},
                                                           "\\v[5] \\v[6]")));
    RunToTheEnd(game.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadResult(game.path()), frames + " " + frames);
}

}  // namespace two_players
