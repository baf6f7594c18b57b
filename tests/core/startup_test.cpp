/*
 * Starts the player on a temporary folder with nothing added and expects exit code 0 without a
 * timeout.
 */
#include <gtest/gtest.h>

#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

TEST(Startup, MissingDataFolderEndsCleanly) {
    TempFolder game;
    PlayerRun run = RunPlayer(game.path());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
}
