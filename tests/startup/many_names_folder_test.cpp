// Folders of many names that a game reads in another letter case, or fills itself. Each name costs
// at most one short read of its folder, never a read of all of it: 200 names read in capitals
// from a folder of 300,000 took 78 s against 0.6 s spelled as on disk, as each read the whole
// folder. And the player's own new files keep the folder's index: 10,000 new files in one folder
// read it no more than 2,500 do, where each new file made the next one read the folder again.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "interpreter/command_codes.h"
#include "tests/startup/traced_player.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace many_names {

namespace fs = std::filesystem;

constexpr int kNames = 300000;
constexpr int kReads = 200;

// Name `i` of the big folder: 100 bytes, its number at the end.
std::string NameOf(int i) {
    const std::string number = std::to_string(i);
    return std::string(100 - 4 - number.size(), 'n') + number + ".txt";
}

std::string Upper(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The player's processor seconds for a game that reads kReads files of `big/`, spelled by
// `spell`; the last one's text is checked.
double SecondsToRead(const fs::path& game, bool inCapitals) {
    std::vector<EventCommand> commands;
    for (int i = 0; i < kReads; ++i) {
        const std::string name = "big/" + NameOf(i * (kNames / kReads));
        commands.push_back(ReadFileIntoString(1, inCapitals ? Upper(name) : name));
    }
    EXPECT_TRUE(WriteGame(game.string(), ResultGame(commands, "\\s[1]")));
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    const PlayerRun run = RunToTheEnd(game, options, 0);
    EXPECT_EQ(ReadResult(game), "last") << inCapitals;
    return run.cpuSeconds;
}

TEST(ManyNamesFolder, NamesInCapitalsFromAHugeFolderCostAboutWhatNamesAsOnDiskCost) {
    TempFolder game;
    const fs::path big = game.path() / "big";
    fs::create_directories(big);
    for (int i = 0; i < kNames; ++i) {
        const int fd = ::open((big / NameOf(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    WriteFileText(big / NameOf((kReads - 1) * (kNames / kReads)), "last");
    const double onDisk = SecondsToRead(game.path(), false);
    const double capitals = SecondsToRead(game.path(), true);
    RecordProperty("cpuSeconds, names as on disk", std::to_string(onDisk));
    RecordProperty("cpuSeconds, names in capitals", std::to_string(capitals));
    EXPECT_LT(capitals, 2 * onDisk + 1);
}

// How often the player read `out/` while a game wrote `count` new files into it: the bytes of its
// names read, in reads of the folder as it ends (strace counts them, whatever the machine's load).
double FolderReadsToWrite(int count) {
    TempFolder game, outside;
    fs::create_directories(game.path() / "out");
    const std::vector<EventCommand> commands = {SetVariable(1, 0), SetStringVariable(1, "x"), Code(kCodeLoopStart),
                                                Indented(CalculateVariable(1, NumberVariable(1), kAdd, 1), 1),
                                                Indented(WriteStringToFile(1, "out/f\\v[1].txt"), 1)};
    std::vector<EventCommand> loop = commands;
    Append(loop, If(1, count, kGreaterOrEqual, 1, {Code(kCodeBreakLoop)}));
    loop.push_back(Code(kCodeLoopEnd));
    EXPECT_TRUE(WriteGame(game.path().string(), ResultGame(loop, "\\v[1]")));
    PlayerOptions options;
    options.timeoutSeconds = 900;  // a guard against a hang only
    TraceSystemCalls(options, game.path(), outside.path() / "trace", "getdents64");
    RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), std::to_string(count));
    EXPECT_TRUE(fs::exists(game.path() / "out" / ("f" + std::to_string(count) + ".txt")));
    const fs::path out = fs::canonical(game.path() / "out");
    return static_cast<double>(BytesListed(ReadFileText(outside.path() / "trace"), out)) / OneReadBytes(out);
}

// Each new file made the next one read the folder again: 2,500 new files read it about 1,250
// times over, 10,000 about 5,000 times, and the time grew with the square of the count. Now the
// player's own new files keep the folder's index, whatever their number.
TEST(ManyNamesFolder, NewFilesInOneFolderReadItNoMoreThanAFewFiles) {
    ASSERT_TRUE(fs::exists(kStrace)) << "the Debian package strace is needed";
    for (const int count : {2500, 10000}) {
        SCOPED_TRACE(count);
        const double reads = FolderReadsToWrite(count);
        RecordProperty("folder reads, " + std::to_string(count) + " new files", std::to_string(reads));
        EXPECT_LT(reads, 3);
    }
}

}  // namespace many_names
