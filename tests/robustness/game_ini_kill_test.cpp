// The player is killed at random moments of its start and its shutdown, a hundred times: the
// settings file "Game.ini", rewritten three times a run, is found whole after every kill. Four
// game folders are killed side by side, so that the hundred kills take a quarter of the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kLanes = 4;
constexpr int kKills = 100;
constexpr int kMostKills = 4 * kKills;

struct Lane {
    TempFolder folder;
    std::unique_ptr<PlayerProcess> player;
    int kill = 0;  // the number of the kill running in this lane
    std::chrono::steady_clock::time_point started;
};

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A whole run in every lane side by side; gives the shortest run's milliseconds.
int64_t WholeRunsSideBySide(std::vector<Lane>& lanes) {
    for (Lane& lane : lanes) {
        lane.started = std::chrono::steady_clock::now();
        lane.player = std::make_unique<PlayerProcess>(lane.folder.path(), PlayerOptions{});
    }
    int64_t shortest = INT64_MAX;
    for (int running = kLanes; running > 0; std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
        for (Lane& lane : lanes) {
            if (!lane.player || !lane.player->Poll()) continue;
            shortest = std::min(shortest, MillisecondsSince(lane.started));
            EXPECT_EQ(lane.player->run().exitCode, 0) << lane.player->run().standardError;
            lane.player.reset();
            --running;
        }
    }
    return shortest;
}

TEST(GameIniKill, SettingsFileIsWholeAfterEveryKill) {
    std::vector<Lane> lanes(kLanes);
    const std::string before = "[DEFAULT]\r\nStart=0\r\nFrameSkip=2\r\n";
    for (Lane& lane : lanes) {
        ASSERT_TRUE(WriteGame(lane.folder.path().string(), ResultGame({}, "done")));
        WriteFileText(lane.folder.path() / "Game.ini", before);
    }
    // The file is replaced, never rewritten in place: a second name of the old file keeps the old
    // bytes.
    const std::filesystem::path first = lanes[0].folder.path();
    std::filesystem::create_hard_link(first / "Game.ini", first / "old.ini");

    // Whole runs give the file as the shutdown writes it and the length of a run. The kills fall
    // within the shortest of three rounds of runs made side by side as the kills are: a busy moment
    // during one run must not send most of them past the player's end.
    int64_t runMilliseconds = WholeRunsSideBySide(lanes);
    ASSERT_FALSE(HasFailure());
    const std::string atRest = ReadFileText(first / "Game.ini");
    ASSERT_NE(atRest.find("Start=0\r\n"), std::string::npos) << atRest;
    ASSERT_NE(atRest.find("FrameSkip=2\r\n"), std::string::npos) << atRest;
    EXPECT_EQ(ReadFileText(first / "old.ini"), before);
    // The start-up writes the marker, then clears it, both with frame skip 0; the shutdown writes
    // the live frame skip.
    std::string started0 = atRest;
    started0.replace(started0.find("FrameSkip=2"), 11, "FrameSkip=0");
    std::string starting = started0;
    starting.replace(starting.find("Start=0"), 7, "Start=1");
    for (int again = 0; again < 2; ++again) runMilliseconds = std::min(runMilliseconds, WholeRunsSideBySide(lanes));
    for (Lane& lane : lanes) ASSERT_EQ(ReadFileText(lane.folder.path() / "Game.ini"), atRest);

    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> moment(0, static_cast<int>(runMilliseconds));
    // Kills go on until most of kKills landed while the player ran: a machine that got faster since
    // the runs were timed only needs more of them. kMostKills bounds a start that always ends first.
    int started = 0, ended = 0, killedWhileRunning = 0;
    const auto enough = [&] { return started >= kKills && killedWhileRunning > kKills / 2; };
    while (ended < started || (!enough() && started < kMostKills)) {
        for (Lane& lane : lanes) {
            if (lane.player && lane.player->Poll()) {
                if (lane.player->run().exitCode == 128 + 9) ++killedWhileRunning;
                const std::string text = ReadFileText(lane.folder.path() / "Game.ini");
                ASSERT_TRUE(text == before || text == starting || text == started0 || text == atRest)
                    << "kill " << lane.kill << ":\n"
                    << text;
                lane.player.reset();
                ++ended;
            }
            if (!lane.player && !enough() && started < kMostKills) {
                PlayerOptions options;
                options.killAfterMilliseconds = moment(random);
                lane.kill = started++;
                lane.player = std::make_unique<PlayerProcess>(lane.folder.path(), options);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // What a kill cut off is cleared by the next start: only the last kill may leave a temporary.
    for (Lane& lane : lanes) {
        const std::string tree = ListFolderTree(lane.folder.path());
        EXPECT_LE(CountOccurrences(tree, "Game.ini."), 1) << tree;
    }
    // Most kills must land while the player runs, or the test shows nothing.
    EXPECT_GT(killedWhileRunning, kKills / 2) << "of " << started << " kills";
}

}  // namespace
