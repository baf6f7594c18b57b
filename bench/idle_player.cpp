// CPU of the whole player, headless, while the demo waits at its first message, against the wall
// time of the same span: the "ratio" counter is the share of one core that the idle player takes.
// The player and the demo are the ones built beside this program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "bench/ratio_report.h"

namespace {

namespace fs = std::filesystem;

fs::path BuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// Nanoseconds that all threads of the process have run.
int64_t CpuNanoseconds(pid_t pid) {
    int64_t total = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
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

pid_t StartPlayer(const fs::path& game) {
    const std::string player = (BuildFolder() / "zant-player").string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(player.c_str(), player.c_str(), game.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void BM_IdlePlayerAtAMessage(benchmark::State& state) {
    const DemoCopy demo;
    const pid_t pid = StartPlayer(demo.root);
    // The greeting's first line has appeared whole by then and waits for a key.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    using Clock = std::chrono::steady_clock;
    Clock::duration wall{};
    int64_t cpu = 0;
    for (auto _ : state) {
        const int64_t cpu0 = CpuNanoseconds(pid);
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        cpu += CpuNanoseconds(pid) - cpu0;
        wall += Clock::now() - t0;
    }
    int status = 0;
    const bool running = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    if (!running) state.SkipWithError("the player ended before it was measured");
    const double wallNs = std::chrono::duration<double, std::nano>(wall).count();
    state.counters["cpu_ms"] = cpu / 1e6;
    state.counters["wall_ms"] = wallNs / 1e6;
    ReportRatio(state, "ratio", static_cast<double>(cpu), wallNs);
}
BENCHMARK(BM_IdlePlayerAtAMessage)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
