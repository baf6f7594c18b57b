// A common-event loop of variable operations run by the interpreter, precompiled and as loaded,
// against a plain C++ loop doing the same arithmetic on the same number of values in the same
// run. "ns_per_command" counts every dispatched command (the operations and the loop end);
// "ratio" is interpreter time / plain-loop time for the same work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "bench/ratio_report.h"

namespace {

constexpr int32_t kLoopCount = 10000;
constexpr int kOperationsPerPass = 6;

int32_t Var(int n) { return 2000000 + n; }

EventCommand Command(std::vector<int32_t> args, int indent) {
    EventCommand command;
    command.args = std::move(args);
    command.indent = static_cast<int8_t>(indent);
    return command;
}

EventCommand Operation(int32_t target, int32_t left, int32_t right, int assign, int calc) {
    return Command({121, target, left, right, (assign << 8) | (calc << 12)}, 1);
}

// loop kLoopCount times { v0 = v1 + v2; v3 += v0 - 5; v4 = v3 * 3; v5 -= v4 + v1; v1 = v5 - v0; v2 = v2 + 1 }
std::vector<EventCommand> MakeLoop() {
    return {Command({179, kLoopCount}, 0),
            Operation(Var(0), Var(1), Var(2), 0, 0),
            Operation(Var(3), Var(0), 5, 1, 1),
            Operation(Var(4), Var(3), 3, 0, 2),
            Operation(Var(5), Var(4), Var(1), 2, 0),
            Operation(Var(1), Var(5), Var(0), 0, 1),
            Operation(Var(2), Var(2), 1, 0, 0),
            Command({498}, 0),
            Command({-1}, 0)};
}

struct Game {
    Game() {
        g_DataState.systemDatabase.types.assign(24, DatabaseTypeTable());
        g_DataState.systemDatabase.types[14].rows.resize(100);
        g_DataState.commonEvents.assign(1, CommonEvent());
        g_InterpreterState.variables = Game_Variables();
        g_CoreState.runtime.request.Run();
    }
};

int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The same passes in plain C++ with the interpreter's wrap-around arithmetic.
void PlainLoop(std::vector<int32_t>& v) {
    for (int32_t pass = 0; pass < kLoopCount; ++pass) {
        v[0] = Wrap(int64_t{v[1]} + v[2]);
        v[3] = Wrap(int64_t{v[3]} + Wrap(int64_t{v[0]} - 5));
        v[4] = Wrap(int64_t{v[3]} * 3);
        v[5] = Wrap(int64_t{v[5]} - Wrap(int64_t{v[4]} + v[1]));
        v[1] = Wrap(int64_t{v[5]} - v[0]);
        v[2] = Wrap(int64_t{v[2]} + 1);
        benchmark::ClobberMemory();
    }
}

void RunInterpreterLoop(benchmark::State& state, bool precompile) {
    static Game game;
    g_DataState.commonEvents[0].commands = MakeLoop();
    if (precompile) PrecompileCommonEvents();
    std::vector<int32_t> plain(6, 1);
    using Clock = std::chrono::steady_clock;
    Clock::duration interpreterTime{}, plainTime{};
    int64_t commands = 0;
    for (auto _ : state) {
        EventInterpreter context;
        context.commonId = 0;
        context.StartList(&g_DataState.commonEvents[0].commands);
        g_CoreState.runtime.commandCounter = 0;
        auto t0 = Clock::now();
        context.Run();
        auto t1 = Clock::now();
        PlainLoop(plain);
        auto t2 = Clock::now();
        commands += g_CoreState.runtime.commandCounter;
        interpreterTime += t1 - t0;
        plainTime += t2 - t1;
    }
    benchmark::DoNotOptimize(plain.data());
    double interpreterNs = std::chrono::duration<double, std::nano>(interpreterTime).count();
    double plainNs = std::chrono::duration<double, std::nano>(plainTime).count();
    double operations = static_cast<double>(state.iterations()) * kLoopCount * kOperationsPerPass;
    state.counters["ns_per_command"] = interpreterNs / static_cast<double>(commands);
    state.counters["ns_per_operation"] = interpreterNs / operations;
    state.counters["plain_ns_per_operation"] = plainNs / operations;
    ReportRatio(state, "ratio", interpreterNs, plainNs);
}

void BM_PrecompiledLoop(benchmark::State& state) { RunInterpreterLoop(state, true); }
void BM_LoadedLoop(benchmark::State& state) { RunInterpreterLoop(state, false); }

BENCHMARK(BM_PrecompiledLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadedLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
