// The processor time the tests bound (PlayerRun::cpuSeconds, less cpuSecondsAtClose for the time
// after a close, and the same in user mode) counts the player's decoder processes at both ends.
// They end with the player and are never waited for, so the kernel's account of the player leaves
// them out: the time at the close counted them and the time at the end did not, and the demo's
// time after a close came out below zero (-0.7 s), which made the bounds built on it fail at
// random.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(PlayerProcessorMeasure, CountsTheDecodersAtTheCloseAndAtTheEnd) {
    TempFolder demo;
    ASSERT_TRUE(MakeDemoGame(demo.path(), false));
    PlayerOptions options;
    // The demo's title decodes its pictures and sounds: closed a few seconds after its start.
    options.closeWhen = CloseAfterTheStart(demo.path(), std::chrono::seconds(3));
    const PlayerRun run = RunPlayer(demo.path(), options);
    ASSERT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    ASSERT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
    RecordProperty("cpuSecondsAtClose", std::to_string(run.cpuSecondsAtClose));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_GE(run.cpuSeconds, run.cpuSecondsAtClose);
    // The user-mode part, which the demo's decodes are, counted the same way.
    RecordProperty("userCpuSecondsAtClose", std::to_string(run.userCpuSecondsAtClose));
    EXPECT_GT(run.userCpuSecondsAtClose, 0);
    EXPECT_GE(run.userCpuSeconds, run.userCpuSecondsAtClose);
    EXPECT_LE(run.userCpuSeconds, run.cpuSeconds);
}

}  // namespace
