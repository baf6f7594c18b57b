// A game that lists a folder of some hundred thousand long names (the string operation's folder
// list): the listing stops gathering at the text bound and is refused with its report, so the
// player's memory stays near that bound; and a close (SIGTERM) is answered at once while the
// names are read or sorted. Gathering a million names took 754 MB and the close waited 12 s.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "interpreter/game_variables.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kListFolderOperation = 0x700;
// Names of 240 bytes, a separator each: this many stay below the text bound, 20,000 more pass it.
constexpr size_t kNameBytes = 240;
constexpr int kNamesBelowBound = 270000;
constexpr int kNamesPastBound = 290000;
// The player's processor seconds after the close: an orderly end takes a fraction of one.
constexpr double kAnswerSeconds = 1;
// What a refused listing may hold beyond a game that lists an empty folder: the names up to the
// bound, each with its record.
constexpr long kListingMemoryMiB = 2 * (kMaxStringBytes >> 20);

// What a lookup in another case may hold beyond one in an empty folder: the names read before
// the folder is found too large for a full index (12 MiB), then their hashes, and room for the
// empty folder's own peak, which was seen between 38 and 50 MiB from run to run. Names held
// would be 65 MiB more.
constexpr long kLookupMemoryMiB = 40;

EventCommand ListFolder(int n, const std::string& folder) {
    return MakeCommand({kCodeStringOperation, StringVariable(n), kListFolderOperation, 0}, {folder});
}

// Names that differ only in their last digits, so that sorting them compares them whole.
std::string NameOf(int i) {
    const std::string digits = std::to_string(i);
    return std::string(kNameBytes - digits.size(), 'n') + digits;
}

std::string Upper(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// `Save/` in `game` made to hold `count` names of kNameBytes, each a link to an empty file (a file
// takes at most 65,000 links on some file systems).
void SetSaveFolderNames(const fs::path& game, int count) {
    const fs::path save = game / "Save";
    fs::create_directories(save);
    for (int i = 0; i < kNamesPastBound; ++i) {
        const fs::path name = save / NameOf(i);
        if (i >= count) {
            fs::remove(name);
            continue;
        }
        const fs::path first = game / ("empty" + std::to_string(i / 60000) + ".txt");
        if (!fs::exists(first)) WriteFileText(first, "");
        if (!fs::exists(name)) fs::create_hard_link(first, name);
    }
}

// Lists `Save/` into s[1] once, then writes s[1] as the result.
PlayerRun ListOnce(const fs::path& game) {
    EXPECT_TRUE(WriteGame(game.string(), ResultGame({SetStringVariable(1, "kept"), ListFolder(1, "Save")}, "\\s[1]")));
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    // The sanitizer keeps what is freed for a while: its memory would count every name read.
    options.environment = {SanitizerOptionsWith(kNoQuarantine)};
    return RunToTheEnd(game, options, 0);
}

class HugeFolderListing : public testing::Test {
protected:
    static void SetUpTestSuite() {
        game_ = new TempFolder;
        SetSaveFolderNames(game_->path(), kNamesBelowBound);
    }
    static void TearDownTestSuite() {
        delete game_;
        game_ = nullptr;
    }
    static TempFolder* game_;
};
TempFolder* HugeFolderListing::game_ = nullptr;

// The names past the bound are refused with the report, and s[1] keeps its text; the player holds
// about the bound's worth of names, not all of them twice over.
TEST_F(HugeFolderListing, NamesPastTheTextBoundAreRefusedWithinItsMemory) {
    TempFolder empty;
    fs::create_directories(empty.path() / "Save");
    const PlayerRun baseline = ListOnce(empty.path());
    EXPECT_EQ(ReadResult(empty.path()), "");

    SetSaveFolderNames(game_->path(), kNamesPastBound);
    const PlayerRun run = ListOnce(game_->path());
    RecordProperty("peakMemoryMiB, empty folder", std::to_string(baseline.peakMemoryMiB));
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_EQ(ReadResult(game_->path()), "kept");
    EXPECT_NE(ReadFileText(game_->path() / "Game_ErrorLog.txt").find(std::to_string(kMaxStringBytes)),
              std::string::npos)
        << run.standardError;
    EXPECT_LT(run.peakMemoryMiB, baseline.peakMemoryMiB + kListingMemoryMiB);
}

// A file looked for in another letter case in that folder is found, or missed, without its names
// held: they pass the budget of the kept indexes, so only their hashes are kept, and a name in
// another case is found by comparing while the folder is read (holding them all took 814 MB for a
// million).
TEST_F(HugeFolderListing, ALookupInAnotherCaseHoldsNoNames) {
    SetSaveFolderNames(game_->path(), kNamesBelowBound);
    TempFolder empty;
    fs::create_directories(empty.path() / "Save");
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    // The sanitizer keeps what is freed for a while: its memory would count every read's names.
    options.environment = {SanitizerOptionsWith(kNoQuarantine)};
    long peakMiB[2] = {0, 0};
    for (int huge = 0; huge < 2; ++huge) {
        const fs::path game = huge ? game_->path() : empty.path();
        ASSERT_TRUE(
            WriteGame(game.string(), ResultGame({ReadFileIntoString(1, "save/" + NameOf(7) + ".TXT"),
                                                 ReadFileIntoString(2, "SAVE/" + Upper(NameOf(kNamesBelowBound - 1)))},
                                                "\\s[1]|\\s[2]")));
        peakMiB[huge] = RunToTheEnd(game, options, 0).peakMemoryMiB;
        EXPECT_EQ(ReadResult(game), huge ? "<NoFile>|" : "<NoFile>|<NoFile>");
    }
    RecordProperty("peakMemoryMiB, empty folder", std::to_string(peakMiB[0]));
    RecordProperty("peakMemoryMiB", std::to_string(peakMiB[1]));
    EXPECT_LT(peakMiB[1], peakMiB[0] + kLookupMemoryMiB);
}

// The player's processor seconds after a close that comes `delayMs` after the game began to list
// `folder` again and again (it writes "busy.txt" first).
double SecondsAfterClose(const fs::path& game, const std::string& folder, int delayMs) {
    std::vector<EventCommand> commands = {SetStringVariable(2, "busy"), WriteStringToFile(2, "busy.txt"),
                                          Code(kCodeLoopStart), Indented(ListFolder(1, folder), 1), Code(kCodeLoopEnd)};
    EXPECT_TRUE(WriteGame(game.string(), ResultGame(commands, "unreached")));
    fs::remove(game / "busy.txt");
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only
    std::chrono::steady_clock::time_point seen{};
    options.closeWhen = [&](const std::string&) {
        if (seen == std::chrono::steady_clock::time_point{} && fs::exists(game / "busy.txt"))
            seen = std::chrono::steady_clock::now();
        return seen != std::chrono::steady_clock::time_point{} &&
               std::chrono::steady_clock::now() - seen >= std::chrono::milliseconds(delayMs);
    };
    const PlayerRun run = RunPlayer(game, options);
    EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    return run.CpuSecondsAfterClose();
}

// A game that lists the folder again and again, its names just below the bound, is closed while
// the names are read, sorted or joined: the close ends the listing within a fraction of a second
// beyond what ending a game that lists an empty folder takes.
TEST_F(HugeFolderListing, ACloseIsAnsweredAtOnceWhileTheNamesAreListed) {
    SetSaveFolderNames(game_->path(), kNamesBelowBound);
    fs::create_directories(game_->path() / "Empty");
    const double baseline = SecondsAfterClose(game_->path(), "Empty", 400);
    RecordProperty("cpuSeconds after the close, empty folder", std::to_string(baseline));
    for (int delayMs : {0, 400, 1500}) {
        SCOPED_TRACE(delayMs);
        const double seconds = SecondsAfterClose(game_->path(), "Save", delayMs);
        RecordProperty("cpuSeconds after the close, " + std::to_string(delayMs) + " ms", std::to_string(seconds));
        EXPECT_LT(seconds, baseline + kAnswerSeconds);
    }
}

}  // namespace
