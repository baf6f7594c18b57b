// The player is killed at random moments of its start and its shutdown, a hundred times: the
// settings file "Game.ini", rewritten three times a run, is found whole after every kill.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(GameIniKill, SettingsFileIsWholeAfterEveryKill) {
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame({}, "done")));

    // One whole run gives the file as the shutdown writes it and the length of a run. The file is
    // replaced, never rewritten in place: a second name of the old file keeps the old bytes.
    const std::string before = "[DEFAULT]\r\nStart=0\r\nFrameSkip=2\r\n";
    WriteFileText(folder.path() / "Game.ini", before);
    std::filesystem::create_hard_link(folder.path() / "Game.ini", folder.path() / "old.ini");
    const auto started = std::chrono::steady_clock::now();
    const PlayerRun whole = RunPlayer(folder.path());
    auto runMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(whole.exitCode, 0) << whole.standardError;
    const std::string atRest = ReadFileText(folder.path() / "Game.ini");
    ASSERT_NE(atRest.find("Start=0\r\n"), std::string::npos) << atRest;
    ASSERT_NE(atRest.find("FrameSkip=2\r\n"), std::string::npos) << atRest;
    EXPECT_EQ(ReadFileText(folder.path() / "old.ini"), before);
    // The start-up writes the marker, then clears it, both with frame skip 0; the shutdown writes
    // the live frame skip.
    std::string started0 = atRest;
    started0.replace(started0.find("FrameSkip=2"), 11, "FrameSkip=0");
    std::string starting = started0;
    starting.replace(starting.find("Start=0"), 7, "Start=1");

    // The kills fall within the shortest of three whole runs: a busy moment during one run must not
    // send most of them past the player's end.
    for (int again = 0; again < 2; ++again) {
        const auto restarted = std::chrono::steady_clock::now();
        ASSERT_EQ(RunPlayer(folder.path()).exitCode, 0);
        runMilliseconds = std::min<int64_t>(runMilliseconds, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                 std::chrono::steady_clock::now() - restarted).count());
    }
    ASSERT_EQ(ReadFileText(folder.path() / "Game.ini"), atRest);

    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> moment(0, static_cast<int>(runMilliseconds));
    int killedWhileRunning = 0;
    for (int round = 0; round < 100; ++round) {
        PlayerOptions options;
        options.killAfterMilliseconds = moment(random);
        const PlayerRun run = RunPlayer(folder.path(), options);
        if (run.exitCode == 128 + 9) ++killedWhileRunning;
        const std::string text = ReadFileText(folder.path() / "Game.ini");
        ASSERT_TRUE(text == before || text == starting || text == started0 || text == atRest)
            << "round " << round << " killed after " << options.killAfterMilliseconds << " ms:\n" << text;
    }
    // What a kill cut off is cleared by the next start: only the last kill may leave a temporary.
    EXPECT_LE(CountOccurrences(ListFolderTree(folder.path()), "Game.ini."), 1) << ListFolderTree(folder.path());
    // Most kills must land while the player runs, or the test shows nothing.
    EXPECT_GT(killedWhileRunning, 50);
}

}  // namespace
