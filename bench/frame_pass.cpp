// Cost of one whole drawn frame of the game scene (update pass and draw pass) with the screen
// tone, a flash, both screen-filter passes and a running cross-fade, against memcpy of one
// frame's bytes measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/screen_filters.h"
#include "game/game_scene.h"
#include "bench/memcpy_reference.h"
#include "tests/support/fresh_frame.h"

namespace {

void PaintNoise(int screen, int w, int h) {
    SetDrawTarget(screen);
    uint32_t seed = 12345;
    for (int y = 0; y < h; y += 4) {
        for (int x = 0; x < w; x += 4) {
            seed = seed * 1103515245 + 12345;
            DrawBox(x, y, x + 4, y + 4, seed & 0xFFFFFF, true);
        }
    }
    SetDrawTarget(GetBackScreen());
}

void SetUpEffects() {
    Game_SystemState& s = g_CoreState.systemState;
    s.screenTone[0] = -40, s.screenTone[1] = 30, s.screenTone[2] = 0;
    s.flashColor[0] = s.flashColor[1] = s.flashColor[2] = 255;
    s.flashFramesLeft = 30000, s.flashFramesTotal = 32000;
    s.filtersOn = 1;
    MakeFilterScreen(s);
    s.mapFilter.target[0] = 30;     // hue rotation on the map pass
    s.screenFilter.blurTarget = 2;  // light blur on the screen pass
    TransitionState& t = g_CoreState.runtime.transition;
    t.running = 1;
    t.fadeMode = 1;
    t.total = 32000;
    t.countdown = 30000;
}

void BM_FramePass(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SetFrameScreen(w, h, 32);
    StartGraphics(w, h);
    StartFreshFrame();
    g_CoreState.systemState.mapShown = 0;  // the hidden-map screen stands in for the map layers
    PaintNoise(g_CoreState.runtime.hiddenMapScreen, w, h);
    PaintNoise(g_CoreState.runtime.transition.screen, w, h);
    SetUpEffects();
    auto scene = std::make_unique<GameScene>();
    MeasureFrameWork(state, w, h, [&] {
        scene->pacing.drawThisFrame = true;
        scene->Frame();
    });
    if (g_CoreState.runtime.transition.running != 1 || g_CoreState.systemState.flashFramesLeft <= 0)
        state.SkipWithError("effects ended");
    scene.reset();
    EndFreshFrame();
    ShutdownGraphics();
}

}  // namespace

// CPU: the work of every thread, the compositor's bands included.
BENCHMARK(BM_FramePass)->Args({640, 480})->Args({1280, 720})->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
