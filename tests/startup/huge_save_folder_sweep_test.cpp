// The start's sweep of half-written files on a game whose "Save/" holds some hundred thousand long
// names: it removes what it meets as the names are read, so the player holds none of them, and it
// answers a close (SIGTERM) at once. Gathering a million names first took 271 MB and the close
// waited 3 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace save_folder_sweep {

namespace fs = std::filesystem;

constexpr int kNames = 400000;
constexpr size_t kNameBytes = 200;
// What the sweep of the huge folder may hold beyond the sweep of a small one.
constexpr long kSweepMemoryMiB = 16;
// The player's processor seconds after the close: an orderly end takes a fraction of one.
constexpr double kAnswerSeconds = 1;

// Half-written files a killed run left, and names that only look like them.
const char* const kHalfWritten[] = {"SaveData01.sav.Ab12Cd.writing", "a.txt.zzzzzz.writing"};
const char* const kLookAlikes[] = {"SaveData01.sav.Ab12C.writing", "SaveData01.sav.Ab12Cd.written",
                                   "SaveData01.sav.Ab-2Cd.writing"};

std::string NameOf(int i) {
    const std::string digits = std::to_string(i);
    return std::string(kNameBytes - digits.size(), 'n') + digits;
}

// `Save/` of `game` with `count` names besides the planted ones, each a link to an empty file (a
// file takes at most 65,000 links on some file systems).
void MakeSaveFolder(const fs::path& game, int count) {
    const fs::path save = game / "Save";
    fs::create_directories(save);
    for (const char* name : kHalfWritten) WriteFileText(save / name, "half");
    for (const char* name : kLookAlikes) WriteFileText(save / name, "kept");
    for (int i = 0; i < count; ++i) {
        const fs::path first = game / ("empty" + std::to_string(i / 60000) + ".txt");
        if (i % 60000 == 0) WriteFileText(first, "");
        fs::create_hard_link(first, save / NameOf(i));
    }
}

// Whether the player has its "Save" folder open (the sweep reads it).
bool ReadsSaveFolder(pid_t pid) {
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        if (fs::read_symlink(fd.path(), error).filename() == "Save") return true;
    }
    return false;
}

class HugeSaveFolderSweep : public testing::Test {
protected:
    static void SetUpTestSuite() {
        game_ = new TempFolder;
        MakeSaveFolder(game_->path(), kNames);
    }
    static void TearDownTestSuite() {
        delete game_;
        game_ = nullptr;
    }
    static TempFolder* game_;
};
TempFolder* HugeSaveFolderSweep::game_ = nullptr;

// The half-written files go, the look-alikes stay, and the player holds no more than with a
// handful of names.
TEST_F(HugeSaveFolderSweep, RemovesWhatItMeetsHoldingNoNames) {
    TempFolder small;
    MakeSaveFolder(small.path(), 0);
    long peaks[2] = {};
    for (int huge = 0; huge < 2; ++huge) {
        const fs::path game = huge ? game_->path() : small.path();
        for (const char* name : kHalfWritten) WriteFileText(game / "Save" / name, "half");
        ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "done")));
        PlayerOptions options;
        options.timeoutSeconds = 600;  // a guard against a hang only
        // The bound is the player's own: AddressSanitizer keeps no freed memory aside for it.
        options.environment.push_back(SanitizerOptionsWith(kNoQuarantine));
        peaks[huge] = RunToTheEnd(game, options, 0).peakMemoryMiB;
        EXPECT_EQ(ReadResult(game), "done");
        for (const char* name : kHalfWritten) EXPECT_FALSE(fs::exists(game / "Save" / name)) << name;
        for (const char* name : kLookAlikes) EXPECT_EQ(ReadFileText(game / "Save" / name), "kept") << name;
    }
    RecordProperty("peakMemoryMiB, small folder", std::to_string(peaks[0]));
    RecordProperty("peakMemoryMiB", std::to_string(peaks[1]));
    EXPECT_LT(peaks[1], peaks[0] + kSweepMemoryMiB);
}

// A close that comes while the sweep reads the folder ends the player at once. The test sees the
// sweep by polling the player's open folders: on a loaded machine a poll may come only after the
// sweep; then it is closed and started again. "Game.ini", removed before each start, tells that
// the sweep is past: the player writes it only in a later step (its crash marker, set and cleared
// again within milliseconds, is no sign a poll can count on).
TEST_F(HugeSaveFolderSweep, AnswersTheCloseWhileItSweeps) {
    constexpr int kStarts = 5;
    ASSERT_TRUE(WriteGame(game_->path().string(), IdleGame()));
    const fs::path ini = game_->path() / "Game.ini";
    bool sweeping = false;
    PlayerRun run;
    int start = 0;
    for (; start < kStarts && !sweeping; ++start) {
        for (const char* name : kHalfWritten) WriteFileText(game_->path() / "Save" / name, "half");
        fs::remove(ini);
        pid_t pid = -1;
        PlayerOptions options;
        options.timeoutSeconds = 600;  // a guard against a hang only
        options.closeWhen = [&](const std::string&) {
            if (pid < 0) pid = PlayerPid();
            sweeping = sweeping || (pid > 0 && ReadsSaveFolder(pid));
            return sweeping || fs::exists(ini);
        };
        run = RunPlayer(game_->path(), options);
    }
    ASSERT_TRUE(sweeping) << "the sweep was never seen in " << kStarts << " starts";
    RecordProperty("starts", std::to_string(start));
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    RecordProperty("cpuSecondsAfterClose", std::to_string(run.CpuSecondsAfterClose()));
    EXPECT_LT(run.CpuSecondsAfterClose(), kAnswerSeconds);
}

}  // namespace save_folder_sweep
