#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

#include "tests/support/hang_guard.h"
#include "tests/support/peak_report/process_ticks.h"

struct PlayerRun {
    int exitCode = -1;  // the process's exit status; 128 + signal when killed
    std::string standardError;
    std::string standardOutput;
    bool timedOut = false;  // stopped by the hang guard (timeoutSeconds), which reported it
    // Figures that waiting on a busy machine does not move. The player's largest resident memory
    // as the kernel keeps it for its own memory map (VmHWM), whatever this test program held: the
    // player reports it at its exit, or it is read when the test stops the player to kill it.
    // Only a player that died otherwise (a crash) gives the kernel's account of the child, which
    // counts from the copy of this program it was forked from: never below what the program held
    // then, so a bound on it can only fail.
    long peakMemoryMiB = 0;
    // The processor time the player used, user and system, with its decoder processes: the
    // kernel's account of the child, which counts the children it waited for, and the time of
    // those still running when it ended (reported with its peak, or read when it was stopped to
    // be killed).
    double cpuSeconds = 0;
    // Its processor time when closeWhen closed the window (0 when it was not closed so): what it
    // spent after the close is CpuSecondsAfterClose().
    double cpuSecondsAtClose = 0;
    // The same two in user mode only: the player's own work (a decode, a layout) without the
    // kernel's (giving memory back, tearing the process down), which a loaded machine stretches.
    double userCpuSeconds = 0;
    double userCpuSecondsAtClose = 0;

    double CpuSecondsAfterClose() const { return cpuSeconds - cpuSecondsAtClose; }
    double UserCpuSecondsAfterClose() const { return userCpuSeconds - userCpuSecondsAtClose; }
};

// A run may take this many times the processor time of its baseline (the same game without the
// costly part, run by the same test): a loaded machine stretches both, not always alike.
constexpr double kTimeMargin = 2;

struct PlayerOptions {
    std::vector<std::string> tokens;  // the game's command-line tokens after the folder
    // The hang guard: a run still going after this long (never less than kHangGuardSeconds) is
    // killed and reported as a timeout, a failure of the test.
    int timeoutSeconds = kHangGuardSeconds;
    // The test reads a run cut short at timeoutSeconds as an answer of its own (a line that may
    // never come): the time is kept as given and its end is no failure.
    bool timeoutAnswers = false;
    std::string language = "C";                                    // LANG of the player: English unless "ja_JP.UTF-8"
    std::vector<std::pair<std::string, std::string>> environment;  // further variables of the player
    // Polled with the standard error so far while the player runs; once it returns true the
    // window is closed (SIGTERM, which SDL turns into a quit request).
    std::function<bool(const std::string& standardError)> closeWhen;
    // When 0 or more: the player is killed (SIGKILL) that many milliseconds after its start.
    int killAfterMilliseconds = -1;
    // Polled like closeWhen; once it returns true the player is killed (SIGKILL): a kill at a
    // point the game reached, however long the machine took to get there.
    std::function<bool(const std::string& standardError)> killWhen;
    // Runs in the child just before the player starts (resource limits, another user); only
    // calls that are safe between fork and exec.
    std::function<void()> prepareChild;
    // When set, the player starts in this folder instead of the test's current folder.
    std::filesystem::path currentFolder;
};

// A real zant-player started headless on a game folder (an empty one passes none: the player
// takes its current folder, or what the tokens say); several can run side by side, each
// polled in turn. A player still running when the object goes is killed.
class PlayerProcess {
public:
    PlayerProcess(const std::filesystem::path& gameFolder, const PlayerOptions& options);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // Reads what the player wrote and acts on closeWhen, the kill time and the timeout; true once
    // the player has ended (then run() is complete).
    bool Poll();
    const PlayerRun& run() const { return run_; }

private:
    int TimeoutSeconds() const;
    void Drain();
    void Wait(int options);
    bool Stop();
    void Kill();
    void Finish(int status, const rusage& usage);

    PlayerOptions options_;
    PlayerRun run_;
    pid_t pid_ = -1;
    int errPipe_ = -1;
    int outPipe_ = -1;
    int peakPipe_ = -1;     // where the player reports its own peak at exit
    long ownPeakKiB_ = -1;  // that peak, or the one read when it was stopped to be killed
    CpuTicks childTicks_;   // its running children's processor time then
    bool closeSent_ = false;
    std::chrono::steady_clock::time_point started_;
};

// For prepareChild: a SIGTERM pending from the player's first instruction, long before any
// window exists (a logout, a launcher's stop).
void PendTerminateSignal();

// For PlayerOptions::environment: the sanitizer options the test program runs with, and `more`
// ("name=value" pairs joined by ':') after them, so that they win.
std::pair<std::string, std::string> SanitizerOptionsWith(const std::string& more);
// The sanitizer keeps freed memory aside for a while: a bound on a player's own peak counts none.
constexpr const char* kNoQuarantine = "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";

// Inside a closeWhen or killWhen, the player it watches (-1 elsewhere): the test program may have
// other children (an X server, a locker), so its children are no answer.
pid_t PlayerPid();

// Runs the real zant-player headless on `gameFolder` (as PlayerProcess) and waits for it to end.
PlayerRun RunPlayer(const std::filesystem::path& gameFolder, const PlayerOptions& options = {});
