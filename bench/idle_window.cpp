// CPU of the whole player in a real window (its own Xvfb) while the demo waits at its first
// message, a few characters walking behind it, against the wall time of the same span: the
// "ratio" counter is the share of one core the player takes, in each drawing form; "own_ratio"
// leaves out the rasteriser threads of Mesa's software OpenGL, whose work a GPU would do. The X
// server's own CPU is shown beside it ("server_ms") but not counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "bench/player_process.h"

namespace {

// An Xvfb of its own, on the display number it picks; none when Xvfb is missing.
struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(fds[1]);
            // Without -noreset the server resets when its last client leaves: SDL's first look at
            // the display (open, close) then lets the player's real connection meet a resetting
            // server, and the player ends at start-up ("x11 not available").
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (got > 0) display = ":" + std::string(buffer, static_cast<size_t>(got - (buffer[got - 1] == '\n')));
    }
    ~XServer() {
        if (pid > 0) bench_player::StopPlayer(pid);
    }
};

void IdleWindow(benchmark::State& state, bool softwareForm) {
    const XServer server;
    if (server.display.empty()) {
        state.SkipWithError("Xvfb did not start");
        return;
    }
    const bench_player::DemoCopy demo;
    if (softwareForm) std::ofstream(demo.root / "Game.ini") << "[DEFAULT]\r\nSoftModeFlag=1\r\n";
    // Mesa's software OpenGL is taken for the GPU form, as the tests take it.
    const pid_t pid = bench_player::StartPlayer(demo.root, {{"DISPLAY", server.display.c_str()},
                                                            {"SDL_VIDEODRIVER", "x11"},
                                                            {"SDL_AUDIODRIVER", "dummy"},
                                                            {"LIBGL_ALWAYS_SOFTWARE", "1"},
                                                            {"ZANT_GPU_FORM", softwareForm ? "0" : "1"}});
    const int64_t server0 = bench_player::CpuNanoseconds(server.pid);
    bench_player::MeasureCpuShare(state, pid, std::chrono::seconds(6), std::chrono::seconds(3));
    state.counters["server_ms"] = static_cast<double>(bench_player::CpuNanoseconds(server.pid) - server0) / 1e6;
}

void BM_IdleWindowSoftware(benchmark::State& state) { IdleWindow(state, true); }
void BM_IdleWindowOpenGl(benchmark::State& state) { IdleWindow(state, false); }
BENCHMARK(BM_IdleWindowSoftware)->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWindowOpenGl)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
