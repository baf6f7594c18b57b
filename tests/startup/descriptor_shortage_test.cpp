// A start that runs out of file descriptors says so, before the reports of the files it could not
// open, which name what such a file usually lacks.
#include <gtest/gtest.h>

#include <string>

#include <sys/resource.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kShortage = "zant-player: out of file descriptors (at most ";

PlayerRun RunWithDescriptors(const TempFolder& game, rlim_t most) {
    EXPECT_TRUE(WriteGame(game.path().string(), ResultGame({}, "done")));
    PlayerOptions options;
    options.prepareChild = [most] {
        const rlimit limit{most, most};
        setrlimit(RLIMIT_NOFILE, &limit);
    };
    return RunPlayer(game.path(), options);
}

TEST(DescriptorShortage, AStartOutOfDescriptorsSaysSoOnce) {
    TempFolder game;
    const PlayerRun run = RunWithDescriptors(game, 8);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_NE(ReadResult(game.path()), "done") << run.standardError;
    EXPECT_EQ(CountOccurrences(run.standardError, kShortage), 1) << run.standardError;
    EXPECT_EQ(run.standardError.find(kShortage), run.standardError.find("zant-player: ")) << run.standardError;
}

TEST(DescriptorShortage, AStartWithEnoughDescriptorsSaysNothingOfThem) {
    TempFolder game;
    const PlayerRun run = RunWithDescriptors(game, 256);
    EXPECT_EQ(ReadResult(game.path()), "done") << run.standardError;
    EXPECT_EQ(run.standardError.find(kShortage), std::string::npos) << run.standardError;
}

}  // namespace
