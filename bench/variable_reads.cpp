// Cost of reading variables by ID through the store, against a plain vector index read of the
// same number of values in the same run. The "ratio" counter is store time / reference time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "bench/ratio_report.h"

namespace {

// The operands a command list reads most: normal variables, spare sets, map and common self
// variables, literals.
const int32_t ProbeIds[] = {2000010, 2000999, 2100005, 1000123, 15000103, 15000199, 42, 2000500};
constexpr int ProbeCount = sizeof(ProbeIds) / sizeof(ProbeIds[0]);

struct Game {
    std::vector<int32_t> plain = std::vector<int32_t>(1000, 1);
    Game() {
        g_DataState.systemDatabase.types.assign(24, DatabaseTypeTable());
        for (int t = 14; t < 24; ++t) g_DataState.systemDatabase.types[t].rows.resize(1000);
        g_DataState.commonEvents.assign(10, CommonEvent());
        g_InterpreterState.variables = Game_Variables();
        g_InterpreterState.variables.mapIdOverride = 1;
        g_InterpreterState.variables.SetNumber(1000123, 5);
    }
};

void BM_VariableReadRatio(benchmark::State& state) {
    static Game game;
    constexpr int Batch = 1024;
    using Clock = std::chrono::steady_clock;
    Clock::duration storeTime{}, referenceTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int n = 0; n < Batch; ++n) {
            g_InterpreterState.variables.mapIdOverride = 1;
            benchmark::DoNotOptimize(g_InterpreterState.variables.GetNumber(ProbeIds[n % ProbeCount]));
        }
        auto t1 = Clock::now();
        for (int n = 0; n < Batch; ++n) {
            benchmark::DoNotOptimize(game.plain[static_cast<size_t>(ProbeIds[n % ProbeCount] % 1000)]);
        }
        auto t2 = Clock::now();
        storeTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    ReportRatio(state, {"store_ns", "vector_ns"}, storeTime, referenceTime,
                static_cast<double>(state.iterations()) * Batch);
}
BENCHMARK(BM_VariableReadRatio);

}  // namespace

BENCHMARK_MAIN();
