// The peak memory the tests bound (PlayerRun::peakMemoryMiB) is the player's own, whatever this
// test program holds. The kernel's account of a child starts from the copy of the program it was
// forked from: after earlier tests grew the program (the sanitizer keeps what they freed), every
// player measured so read the program's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

namespace {

// Far above what the player holds on a small game, in any build.
constexpr size_t kGrowthMiB = 768;

// The high-water mark (VmHWM) of process `process` ("self" or a pid) in KiB; 0 when unknown.
long HighWaterKiB(const std::string& process) {
    std::ifstream status("/proc/" + process + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return 0;
}

// kGrowthMiB of pages written and held by this program, as earlier tests leave it.
class HeldPages {
public:
    HeldPages() : pages_(mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {
        if (pages_ != MAP_FAILED) std::memset(pages_, 1, kBytes);
    }
    ~HeldPages() {
        if (pages_ != MAP_FAILED) munmap(pages_, kBytes);
    }
    HeldPages(const HeldPages&) = delete;
    HeldPages& operator=(const HeldPages&) = delete;

private:
    static constexpr size_t kBytes = kGrowthMiB << 20;
    void* pages_;
};

// This program's resident memory in MiB.
long ResidentMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) / 1024;
    }
    return 0;
}

// Whether the process `pid` runs the player yet (before, it is this program's copy, or a launcher).
bool IsPlayer(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == "zant-player";
}

enum class End { ByItself, Closed, Killed };

struct MeasureCase {
    const char* name;
    End end;
    bool unprivileged = false;      // run as nobody when the tests run as root
    bool launched = false;          // started by a launcher that then starts the player in its place
    bool besideOtherChild = false;  // this program has an older child too (an X server, a locker)
};

// A child of this program that waits, as a test's X server does, until the object goes.
class WaitingChild {
public:
    WaitingChild() : pid_(fork()) {
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
    }
    ~WaitingChild() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    WaitingChild(const WaitingChild&) = delete;
    WaitingChild& operator=(const WaitingChild&) = delete;

private:
    pid_t pid_;
};

const MeasureCase kCases[] = {
    {"ends by itself", End::ByItself},
    {"closed", End::Closed},
    {"killed", End::Killed},
    {"as nobody", End::ByItself, true},
    {"after a launcher", End::ByItself, false, true},
    {"beside another child", End::ByItself, false, false, true},
};

// Each way a player ends or is started: the measure is the player's own mark, near what the test
// saw while it ran, and below what this program holds.
TEST(PlayerMemoryMeasure, IsThePlayersOwnAfterTheTestProgramGrew) {
    const HeldPages held;
    const long programMiB = ResidentMiB();
    ASSERT_GE(programMiB, static_cast<long>(kGrowthMiB));
    TempFolder game;
    // Half a second of frames, for the test to see the running player, and "playing.txt" when
    // they begin.
    ASSERT_TRUE(
        WriteGame(game.path().string(),
                  ResultGame({SetStringVariable(1, "yes"), WriteStringToFile(1, "playing.txt"), Wait(30)}, "done")));
    for (const MeasureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        PlayerOptions options;
        if (c.unprivileged && !RunPlayerUnprivileged(options)) continue;
        if (c.launched) {
            options.prepareChild = [folder = game.path().string()] {
                const char* const arguments[] = {ZANT_OPENAT2_REFUSED, "ENOSYS", ZANT_PLAYER_PATH, folder.c_str(),
                                                 nullptr};
                execv(arguments[0], const_cast<char* const*>(arguments));
                _exit(127);
            };
        }
        std::filesystem::remove(game.path() / "playing.txt");
        std::optional<WaitingChild> other;
        if (c.besideOtherChild) other.emplace();
        pid_t pid = -1;
        long seenKiB = 0;
        options.closeWhen = [&](const std::string&) {
            if (pid < 0) pid = PlayerPid();
            if (pid > 0 && IsPlayer(pid)) seenKiB = std::max(seenKiB, HighWaterKiB(std::to_string(pid)));
            return c.end == End::Closed && seenKiB > 0 && std::filesystem::exists(game.path() / "playing.txt");
        };
        if (c.end == End::Killed) options.killWhen = [&](const std::string&) { return seenKiB > 0; };
        const PlayerRun run = RunPlayer(game.path(), options);
        RecordProperty(std::string("peakMemoryMiB, ") + c.name, std::to_string(run.peakMemoryMiB));
        EXPECT_EQ(run.exitCode, c.end == End::Killed ? 128 + SIGKILL : 0) << run.standardError.substr(0, 4000);
        EXPECT_GT(seenKiB, 0) << "the running player was never seen";
        // The kernel keeps the mark lazily: it can end below the largest seen, never far below.
        EXPECT_GE(run.peakMemoryMiB, seenKiB / 2048);
        EXPECT_LT(run.peakMemoryMiB, programMiB) << "this program's memory, not the player's";
    }
}

}  // namespace
