// CPU of the whole player, headless, while the demo waits at its first message, against the wall
// time of the same span: the "ratio" counter is the share of one core that the idle player takes.
// The player and the demo are the ones built beside this program.
#include <benchmark/benchmark.h>

#include "bench/player_process.h"

namespace {

void BM_IdlePlayerAtAMessage(benchmark::State& state) {
    const bench_player::DemoCopy demo;
    const pid_t pid =
        bench_player::StartPlayer(demo.root, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}});
    // The greeting's first line has appeared whole by then and waits for a key.
    bench_player::MeasureCpuShare(state, pid, std::chrono::seconds(6), std::chrono::seconds(3));
}
BENCHMARK(BM_IdlePlayerAtAMessage)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
