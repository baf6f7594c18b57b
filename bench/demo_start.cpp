// What the demo's start costs with its media decoded in decoder processes: the processor time of
// the player's own threads and of the decoders it started (pictures, sounds, MIDI, fonts), taken
// once the demo waits at its first message. "ratio" is the whole against the player's own part:
// how much the decoders add to the start, their decoding included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/player_process.h"

namespace {

// The processes `parent` started that still run.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream after(text.substr(close + 1));
        char state = 0;
        pid_t parentOfIt = 0;
        if (after >> state >> parentOfIt && parentOfIt == parent) children.push_back(std::stoi(name));
    }
    return children;
}

void BM_DemoStartWithItsDecoders(benchmark::State& state) {
    double player = 0, decoders = 0, count = 0;
    for (auto _ : state) {
        const bench_player::DemoCopy demo;
        const pid_t pid =
            bench_player::StartPlayer(demo.root, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
        // The greeting's first line has appeared whole by then and waits for a key.
        std::this_thread::sleep_for(std::chrono::seconds(6));
        player += static_cast<double>(bench_player::CpuNanoseconds(pid));
        for (const pid_t child : ChildrenOf(pid)) {
            decoders += static_cast<double>(bench_player::CpuNanoseconds(child));
            ++count;
        }
        std::string how;
        if (!bench_player::StopPlayer(pid, &how)) {
            const std::string why = "the player ended before it was measured (" + how + ")";
            state.SkipWithError(why.c_str());
            return;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["player_cpu_ms"] = player / runs / 1e6;
    state.counters["decoders_cpu_ms"] = decoders / runs / 1e6;
    state.counters["decoders"] = count / runs;
    ReportRatio(state, "ratio", player + decoders, player);
}
BENCHMARK(BM_DemoStartWithItsDecoders)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
