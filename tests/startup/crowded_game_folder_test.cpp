// Folders of many names, as a game meets them: its own folder crowded with several hundred thousand
// files, and a folder of its data read under another letter case than the names on disk. Each
// folder is read once and looked up by an index: the start takes no longer than a few seconds
// more, a close is answered at once at any moment, and a name in another case costs about what
// the name on disk costs. Before, every lookup of a missing name or one in another case read the
// whole folder again, deaf to the close.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kCrowdNames = 300000;
constexpr int kBigFolderNames = 20480;
constexpr int kLookups = 200;
// The player's processor seconds that a crowded folder may add to a start, or a close: generous,
// for a sanitizer build on a loaded machine, where each read of the folder takes a few tenths of a
// second (it is read again after each of the start's writes into it). Reading it at every
// lookup made the start 20 s longer there, and the close waited half a minute.
constexpr double kStartSeconds = 8;
constexpr double kCrowdAnswerSeconds = 1;
// What the crowd may add to the player's memory: the kept indexes' budget and the start's
// listings of the game folder (its fonts and sound fonts), each held while it is looked through.
constexpr long kCrowdMemoryMiB = 64 + 48;

// `count` empty files named `prefix`, a number of six digits and `suffix`, in `folder`.
void MakeEmptyFiles(const fs::path& folder, const std::string& prefix, int count, const std::string& suffix) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(i);
        number.insert(0, 6 - std::min<size_t>(6, number.size()), '0');
        const int fd = ::open((folder / (prefix + number + suffix)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

class CrowdedGameFolder : public testing::Test {
protected:
    static void SetUpTestSuite() {
        crowd_ = new TempFolder;
        MakeEmptyFiles(crowd_->path(), "n", kCrowdNames, ".dat");
    }
    static void TearDownTestSuite() {
        delete crowd_;
        crowd_ = nullptr;
    }
    static TempFolder* crowd_;
};
TempFolder* CrowdedGameFolder::crowd_ = nullptr;

// A game that plays and ends.
PlayerRun PlayAndMeasure(const fs::path& game) {
    EXPECT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    // The sanitizer keeps what is freed for a while: its memory would count every read's names.
    options.environment = {SanitizerOptionsWith(kNoQuarantine)};
    const PlayerRun run = RunToTheEnd(game, options, 0);
    EXPECT_EQ(ReadResult(game), "played");
    return run;
}

TEST_F(CrowdedGameFolder, AGameInAFolderOfManyNamesStartsWithinAFewSecondsAndBoundedMemory) {
    TempFolder empty;
    const PlayerRun baseline = PlayAndMeasure(empty.path());
    const PlayerRun run = PlayAndMeasure(crowd_->path());
    RecordProperty("cpuSeconds, empty folder", std::to_string(baseline.cpuSeconds));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    RecordProperty("peakMemoryMiB, empty folder", std::to_string(baseline.peakMemoryMiB));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    EXPECT_LT(run.cpuSeconds, baseline.cpuSeconds + kStartSeconds);
    EXPECT_LT(run.peakMemoryMiB, baseline.peakMemoryMiB + kCrowdMemoryMiB);
}

// The player's processor seconds after a close `delay` after its start, on `game`, which idles.
double SecondsAfterCloseAt(const fs::path& game, std::chrono::milliseconds delay) {
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    const auto start = std::chrono::steady_clock::now();
    options.closeWhen = [&](const std::string&) { return std::chrono::steady_clock::now() - start >= delay; };
    const PlayerRun run = RunPlayer(game, options);
    // A close before the player takes the signal ends it by the signal itself, at once.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 128 + SIGTERM)
        << run.exitCode << run.standardError.substr(0, 4000);
    // A busy machine may not have run the player at all by an early close: its whole time then
    // counts, which bounds it all the more.
    return run.CpuSecondsAfterClose();
}

TEST_F(CrowdedGameFolder, ACloseAnyMomentOfTheStartIsAnsweredAtOnce) {
    TempFolder empty;
    ASSERT_TRUE(WriteGame(empty.path().string(), IdleGame()));
    ASSERT_TRUE(WriteGame(crowd_->path().string(), IdleGame()));
    const double baseline = SecondsAfterCloseAt(empty.path(), 500ms);
    RecordProperty("cpuSeconds after the close, empty folder", std::to_string(baseline));
    for (const auto delay : {100ms, 300ms, 700ms, 1500ms, 3000ms}) {
        SCOPED_TRACE(delay.count());
        const double seconds = SecondsAfterCloseAt(crowd_->path(), delay);
        RecordProperty("cpuSeconds after the close, " + std::to_string(delay.count()) + " ms", std::to_string(seconds));
        EXPECT_LT(seconds, baseline + kCrowdAnswerSeconds);
    }
}

// The player's processor seconds for a game that reads one file of `big/` kLookups times as
// `name`; the text it read is checked.
double SecondsToRead(const fs::path& game, const std::string& name) {
    std::vector<EventCommand> commands;
    for (int i = 0; i < kLookups; ++i) commands.push_back(ReadFileIntoString(1, name));
    EXPECT_TRUE(WriteGame(game.string(), ResultGame(commands, "\\s[1]")));
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    const PlayerRun run = RunToTheEnd(game, options, 0);
    EXPECT_EQ(ReadResult(game), "text 97") << name;
    return run.cpuSeconds;
}

TEST(BigDataFolder, ANameInAnotherCaseCostsWhatTheNameOnDiskCosts) {
    TempFolder game;
    MakeEmptyFiles(game.path() / "big", "f", kBigFolderNames, ".txt");
    WriteFileText(game.path() / "big" / "f000097.txt", "text 97");
    const double onDisk = SecondsToRead(game.path(), "big/f000097.txt");
    const double otherCase = SecondsToRead(game.path(), "BIG/F000097.TXT");
    RecordProperty("cpuSeconds, names as on disk", std::to_string(onDisk));
    RecordProperty("cpuSeconds, names in another case", std::to_string(otherCase));
    EXPECT_LT(otherCase, onDisk + kCrowdAnswerSeconds);
}

// A folder changed as no time stamp shows it: a file added and the folder's modification time set
// back, then the folder swapped for a copy that keeps that time (as an unpacked archive or a copy
// that keeps times leaves it). Each file is found under another case.
TEST(ChangedDataFolder, AFileAddedUnderASetBackTimeOrASwappedFolderIsFound) {
    TempFolder game;
    const fs::path sub = game.path() / "Sub";
    WriteFileText(sub / "first.txt", "first");
    const fs::file_time_type old = fs::last_write_time(sub) - 1h;
    fs::last_write_time(sub, old);
    const TestHandshake added{"ready1.txt", "go1.txt", 10};
    const TestHandshake swapped{"ready2.txt", "go2.txt", 12};
    std::vector<EventCommand> commands = {ReadFileIntoString(1, "sub/FIRST.TXT")};
    Append(commands, WaitForTheTest(added));
    commands.push_back(ReadFileIntoString(2, "SUB/LATE.TXT"));
    Append(commands, WaitForTheTest(swapped));
    commands.push_back(ReadFileIntoString(3, "sub/swapped.TXT"));
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\s[1]|\\s[2]|\\s[3]")));

    PlayerOptions options;
    options.closeWhen = [&](const std::string&) {
        if (fs::exists(game.path() / added.ready) && !fs::exists(game.path() / added.go)) {
            WriteFileText(sub / "late.txt", "late");
            fs::last_write_time(sub, old);
            WriteFileText(game.path() / added.go, "go");
        }
        if (fs::exists(game.path() / swapped.ready) && !fs::exists(game.path() / swapped.go)) {
            const fs::path copy = game.path() / "Copy";
            WriteFileText(copy / "Swapped.txt", "swapped");
            fs::last_write_time(copy, old);
            fs::rename(sub, game.path() / "Old");
            fs::rename(copy, sub);
            WriteFileText(game.path() / swapped.go, "go");
        }
        return false;
    };
    RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "first|late|swapped");
}

}  // namespace
