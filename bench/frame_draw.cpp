// Cost of composing one frame in software: a full-screen image, the screen tone, a flash box,
// two full-screen filter-like passes and a cross-fade, against memcpy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/graphics.h"
#include "bench/memcpy_reference.h"

namespace {
int MakeNoiseImage(int w, int h, bool alpha) {
    int image = CreateImage(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            uint32_t a = alpha ? (seed >> 24) : 255;
            SetImagePixel(image, x, y, a << 24 | (seed & 0xFFFFFF));
        }
    return image;
}

struct Scene {
    int background, overlay, transition;
    int w, h;
};

void DrawFrame(const Scene& s) {
    SetDrawTarget(GetBackScreen());
    // Map layer with the darkening half of the tone.
    SetDrawBlendMode(BlendMode::None, 255);
    SetDrawBrightness(230, 210, 255);
    DrawImage(0, 0, s.background, false);
    // The additive half of the tone.
    SetDrawBrightness(255, 255, 255);
    SetDrawBlendMode(BlendMode::Add, 255);
    DrawBox(0, 0, s.w, s.h, 0x281400, true);
    // Two full-screen passes of the kind the screen filters and effect pictures make.
    SetDrawBlendMode(BlendMode::MulAlpha, 200);
    DrawImage(0, 0, s.overlay, true);
    SetDrawBlendMode(BlendMode::Sub, 96);
    DrawImage(0, 0, s.overlay, true);
    // Flash.
    SetDrawBlendMode(BlendMode::Alpha, 128);
    DrawBox(0, 0, s.w, s.h, 0xFFFFFF, true);
    // Cross-fade from the captured screen.
    SetDrawBlendMode(BlendMode::Alpha, 100);
    DrawImage(0, 0, s.transition, false);
    SetDrawBlendMode(BlendMode::None, 255);
}

void BM_Frame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartGraphics(w, h);
    Scene s{MakeNoiseImage(w, h, false), MakeNoiseImage(w, h, true), CreateDrawScreen(w, h, false), w, h};
    SetDrawTarget(s.transition);
    DrawImage(0, 0, s.background, false);
    MeasureFrameWork(state, w, h, [&] { DrawFrame(s); });
    ShutdownGraphics();
}

void BM_MemcpyFrame(benchmark::State& state) {
    size_t bytes = static_cast<size_t>(state.range(0)) * state.range(1) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
}  // namespace

BENCHMARK(BM_MemcpyFrame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
