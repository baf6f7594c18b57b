// The map update with many random movers, and the page refresh of many events, each against a
// reference measured in the same run. "growth" is the time of one update with 1,000 movers over
// the time with 100 (linear growth gives 10; a scan of every event for each step test gives
// about 100). "ratio" of the page refresh is its time over a plain loop making the same
// comparisons on an array.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "core/core_state.h"
#include "core/game_random.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/game_info.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "bench/ratio_report.h"

namespace {

using Clock = std::chrono::steady_clock;

void SetUpGame() {
    static bool done = false;
    if (done) return;
    done = true;
    g_ScreenWidth = 640, g_ScreenHeight = 480, g_ScreenScale = 1, g_TileSize = 32, g_UpdateDivider = 1;
    g_GameInfo.SetDefaults();
    g_DataState.systemDatabase.types.assign(24, DatabaseTypeTable());
    g_DataState.systemDatabase.types[14].rows.resize(100);
    g_InterpreterState.variables = Game_Variables();
    g_CoreState.runtime.request.Run();
    g_WorldState.player = Game_Player();
    GameRandom(kGameRandomSet, 99);
}

// A 200 x 200 open map with `count` random movers spread over it.
CurrentMap MoversMap(int count) {
    CurrentMap map;
    map.mapId = 1;
    map.mapData.settings.width = map.mapData.settings.height = 200;
    map.mapData.layers[0] = MapLayer(200, 200);
    map.mapData.layers[1] = MapLayer(200, 200, 100000);
    map.mapData.layers[2] = MapLayer(200, 200, 100000);
    map.tileFlags.assign(64, 0);
    EventPage page;
    page.graphicFile = "npc.png";
    page.route.settings = {2, 2, 4, 0, 3, 0};  // random, speed 4, frequency 0
    for (int i = 0; i < count; ++i) {
        MapEventDef event;
        event.eventId = i;
        event.x = 5 + (i * 7) % 190;
        event.y = 5 + (i * 13) % 190;
        event.pages = {page};
        map.mapData.events.push_back(event);
    }
    g_WorldState.currentMap = std::move(map);
    g_WorldState.currentMap.events.reserve(static_cast<size_t>(count));
    for (const MapEventDef& event : g_WorldState.currentMap.mapData.events)
        g_WorldState.currentMap.events.emplace_back(1, event);
    return std::move(g_WorldState.currentMap);
}

double TimeUpdates(CurrentMap& map, int updates) {
    g_WorldState.currentMap = std::move(map);
    const auto start = Clock::now();
    for (int i = 0; i < updates; ++i) g_WorldState.currentMap.Update();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    map = std::move(g_WorldState.currentMap);
    return ns / updates;
}

void BM_MapUpdateGrowth(benchmark::State& state) {
    SetUpGame();
    CurrentMap small = MoversMap(100);
    CurrentMap large = MoversMap(1000);
    double smallNs = 0, largeNs = 0;
    for (auto _ : state) {
        smallNs += TimeUpdates(small, 20);
        largeNs += TimeUpdates(large, 20);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ns_per_update_100"] = smallNs / n;
    state.counters["ns_per_update_1000"] = largeNs / n;
    ReportRatio(state, "growth", largeNs, smallNs);
}

constexpr int kRefreshEvents = 1000;
constexpr int kPages = 4;
constexpr int kConditions = 4;

int32_t Var(int n) { return 2000000 + n; }

// Every page tests four variables; the last condition of pages 1-3 fails, so each refresh makes
// all 16 comparisons of every event and lands on page 0.
CurrentMap RefreshMap() {
    CurrentMap map;
    map.mapId = 1;
    map.mapData.settings.width = map.mapData.settings.height = 200;
    for (MapLayer& layer : map.mapData.layers) layer = MapLayer(200, 200);
    map.tileFlags.assign(64, 0);
    std::vector<EventPage> pages(kPages);
    for (int p = 0; p < kPages; ++p) {
        for (int c = 0; c < kConditions; ++c) {
            pages[static_cast<size_t>(p)].conditionOperators[static_cast<size_t>(c)] = 0x21;  // equal
            pages[static_cast<size_t>(p)].conditionLeft[static_cast<size_t>(c)] = Var(c);
            pages[static_cast<size_t>(p)].conditionRight[static_cast<size_t>(c)] = 0;
        }
        if (p > 0) pages[static_cast<size_t>(p)].conditionRight[kConditions - 1] = 1;
    }
    for (int i = 0; i < kRefreshEvents; ++i) {
        MapEventDef event;
        event.eventId = i;
        event.x = i % 200;
        event.y = i / 200;
        event.pages = pages;
        map.mapData.events.push_back(event);
    }
    g_WorldState.currentMap = std::move(map);
    g_WorldState.currentMap.events.reserve(kRefreshEvents);
    for (const MapEventDef& event : g_WorldState.currentMap.mapData.events)
        g_WorldState.currentMap.events.emplace_back(1, event);
    return std::move(g_WorldState.currentMap);
}

// The same comparisons on a plain array: 1,000 events x 4 pages x 4 conditions.
int PlainRefresh(const std::vector<int32_t>& values, const std::vector<int32_t>& rights) {
    int chosen = 0;
    for (int e = 0; e < kRefreshEvents; ++e) {
        for (int p = kPages - 1; p >= 0; --p) {
            bool holds = true;
            for (int c = 0; c < kConditions; ++c)
                holds = (values[static_cast<size_t>(c)] == rights[static_cast<size_t>(p * kConditions + c)]) && holds;
            if (holds) {
                chosen += p;
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    return chosen;
}

void BM_PageRefresh(benchmark::State& state) {
    SetUpGame();
    CurrentMap map = RefreshMap();
    g_WorldState.currentMap = std::move(map);
    std::vector<int32_t> values(kConditions, 0);
    std::vector<int32_t> rights(kPages * kConditions, 0);
    for (int p = 1; p < kPages; ++p) rights[static_cast<size_t>(p * kConditions + kConditions - 1)] = 1;
    double refreshNs = 0, plainNs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        g_WorldState.currentMap.RefreshAllEvents();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainRefresh(values, rights));
        const auto t2 = Clock::now();
        refreshNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["refresh_us"] = refreshNs / static_cast<double>(state.iterations()) / 1000;
    ReportRatio(state, "ratio", refreshNs, plainNs);
    g_WorldState.currentMap = CurrentMap();
}

BENCHMARK(BM_MapUpdateGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
