// Names of files come from string variables and may be very long: their look-up (archives
// first, then the case-insensitive walk) costs in proportion to the name, and a name longer
// than the system takes is missing at once.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

std::string DeepName(size_t bytes) {
    std::string name = "Data/";
    while (name.size() + 8 < bytes) name += "Picture/";
    return name + "p.png";
}

TEST(LongFileName, IsMissingWithinAFewSecondsOfTheGamesOwnTime) {
    TempFolder folder;
    const std::filesystem::path game = folder.path() / "game";
    std::vector<EventCommand> commands;
    int n = 1;
    // Below the system's limit (the whole walk), at 10 KB and at 1 MB.
    for (size_t bytes : {4000u, 10000u, 1000000u}) {
        commands.push_back(SetStringVariable(n, "kept"));
        commands.push_back(ReadFileIntoString(n, DeepName(bytes)));
        commands.push_back(ReadFileIntoString(n + 3, "<<GET_FILE_EXIST>>" + DeepName(bytes)));
        ++n;
    }
    ASSERT_TRUE(WriteGame(game.string(), ResultGame(commands, "\\s[1]|\\s[2]|\\s[3]|\\s[4]\\s[5]\\s[6]")));
    std::filesystem::create_directories(game / "Data" / "Picture" / "Picture");
    const PlayerRun run = RunToTheEnd(game, {}, 0);

    EXPECT_EQ(ReadResult(game), "<NoFile>|<NoFile>|<NoFile>|000");
    EXPECT_LT(run.cpuSeconds, 20.0) << "the player's own processor time";
    std::fprintf(stderr, "long names: player %.2f s CPU, %ld MiB peak\n", run.cpuSeconds, run.peakMemoryMiB);
}

}  // namespace
