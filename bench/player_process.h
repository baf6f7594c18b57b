#pragma once
// The real player, built beside the bench programs, run on a fresh copy of the generated demo: the
// benches that measure what the whole player costs start it and read its CPU time.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/ratio_report.h"

namespace bench_player {

namespace fs = std::filesystem;

inline fs::path BuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// Nanoseconds that the threads of the process have run: all, or only the player's own (Mesa's
// software OpenGL rasterises in threads named "llvmpipe-N", whose work a GPU would do).
inline int64_t CpuNanoseconds(pid_t pid, bool ownThreadsOnly = false) {
    int64_t total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        if (ownThreadsOnly) {
            std::string name;
            std::getline(std::ifstream(task.path() / "comm"), name);
            if (name.starts_with("llvmpipe-")) continue;
        }
        std::ifstream stat(task.path() / "schedstat");
        int64_t ns = 0;
        if (stat >> ns) total += ns;
    }
    return total;
}

// A fresh copy of the demo, so that no save of an earlier run resumes elsewhere.
struct DemoCopy {
    fs::path root;
    DemoCopy() {
        root = fs::temp_directory_path() / ("zant-idle-" + std::to_string(std::random_device()()));
        fs::copy(BuildFolder() / "demo", root, fs::copy_options::recursive);
        std::error_code error;
        fs::remove_all(root / "Save", error);
        fs::remove(root / "Game.ini", error);
    }
    ~DemoCopy() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

using Environment = std::vector<std::pair<const char*, const char*>>;

// Where the player started as `pid` writes its standard error, kept to tell why it ended early.
inline fs::path ErrorFile(pid_t pid) {
    return fs::temp_directory_path() / ("zant-player-" + std::to_string(pid) + ".err");
}

// The player on `game`, its output dropped, with `environment` set on top of this process's own.
inline pid_t StartPlayer(const fs::path& game, const Environment& environment) {
    const std::string player = (BuildFolder() / "zant-player").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        const int errors = open(ErrorFile(getpid()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 1);
        dup2(errors >= 0 ? errors : null, 2);
        for (const auto& [name, value] : environment) setenv(name, value, 1);
        execl(player.c_str(), player.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Ends the player; false when it had already ended by itself, `how` then saying how and the last
// of what it wrote to standard error.
inline bool StopPlayer(pid_t pid, std::string* how = nullptr) {
    int status = 0;
    const bool running = waitpid(pid, &status, WNOHANG) == 0;
    if (running) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    } else if (how) {
        *how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                 : "signal " + std::to_string(WTERMSIG(status));
        std::ifstream errors(ErrorFile(pid));
        const std::string text((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
        if (!text.empty()) *how += ": " + text.substr(text.size() > 400 ? text.size() - 400 : 0);
    }
    std::error_code error;
    fs::remove(ErrorFile(pid), error);
    return running;
}

// Waits `settle` for the player to reach the state measured, then compares, in each iteration,
// the CPU time of all its threads with the wall time of a span of `span`: the "ratio" counter is
// the share of one core the player takes, which is its CPU time per frame against a frame's time;
// "own_ratio" leaves out the software OpenGL's rasteriser threads.
inline void MeasureCpuShare(benchmark::State& state, pid_t pid, std::chrono::seconds settle,
                            std::chrono::seconds span) {
    std::this_thread::sleep_for(settle);
    using Clock = std::chrono::steady_clock;
    Clock::duration wall{};
    int64_t cpu = 0, own = 0;
    for (auto _ : state) {
        const int64_t cpu0 = CpuNanoseconds(pid), own0 = CpuNanoseconds(pid, true);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(span);
        cpu += CpuNanoseconds(pid) - cpu0;
        own += CpuNanoseconds(pid, true) - own0;
        wall += Clock::now() - t0;
    }
    std::string how;
    if (!StopPlayer(pid, &how)) {
        const std::string why = "the player ended before it was measured (" + how + ")";
        state.SkipWithError(why.c_str());
    }
    const double wallNs = std::chrono::duration<double, std::nano>(wall).count();
    state.counters["cpu_ms"] = static_cast<double>(cpu) / 1e6;
    state.counters["wall_ms"] = wallNs / 1e6;
    ReportRatio(state, "ratio", static_cast<double>(cpu), wallNs);
    ReportRatio(state, "own_ratio", static_cast<double>(own), wallNs);
}

}  // namespace bench_player
