// Cost of sized pictures in one frame through the real picture records: a full-screen gradient,
// one a billion pixels wide (only its visible stripes may cost), and a full-screen framed window
// with tiled edges and a turned tiled centre, its centre sampled by our own loop and by the
// graphics library's (the same pixels); each against memcpy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/graphics.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "bench/memcpy_reference.h"
#include "bench/picture_bench_screen.h"

namespace {

// A started w x h screen with a data folder holding the 48 x 48 window image "window.png".
void StartShapes(int w, int h) {
    StartPictureBenchScreen("zant_bench_shapes", w, h);
    int image = CreateImage(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            SetImagePixel(image, x, y, 0xFF000000u | static_cast<uint32_t>(x * 5 << 16 | y * 5));
    SaveImagePng(image, g_DataPath + "window.png");
    DeleteImage(image);
}

void StopShapes() {
    g_ScreenState.pictureList.Clear(true);
    ShutdownGraphics();
}

void DrawLayers() {
    SetDrawTarget(GetBackScreen());
    for (PictureLayer layer : kPictureLayers) DrawPictures(layer);
}

void ShowSized(const std::string& source, int x, int width, int height, int flags, int angle) {
    PictureShowArgs a;
    a.kind = 4;
    a.source = source;
    a.x = x;
    a.columns = width;
    a.rows = height;
    a.flags = flags;
    a.angle = angle;
    ShowPictureRange(1, 1, a);
}

void BM_FullScreenGradient(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartShapes(w, h);
    ShowSized("<GRADX-951-159>", 0, w, h, 0, 0);
    MeasureFrameWork(state, w, h, DrawLayers);
    StopShapes();
}

void BM_BillionWideGradient(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartShapes(w, h);
    ShowSized("<GRADX-951-159>", -500000000, 1000000000, h, 0, 0);
    MeasureFrameWork(state, w, h, DrawLayers);
    StopShapes();
}

void TiledWindow(benchmark::State& state, bool ownSampler) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartShapes(w, h);
    SetTurnedSampler(ownSampler);
    ShowSized("window.png", 0, w, h, 512, 300);  // tiled, the centre turned 30 degrees
    MeasureFrameWork(state, w, h, DrawLayers);
    SetTurnedSampler(true);
    StopShapes();
}

void BM_FullScreenTiledWindow(benchmark::State& state) { TiledWindow(state, true); }
void BM_FullScreenTiledWindowLibrarySampler(benchmark::State& state) { TiledWindow(state, false); }

}  // namespace

BENCHMARK(BM_FullScreenGradient)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillionWideGradient)->Args({640, 480})->Unit(benchmark::kMillisecond);
// CPU: the work of every thread, the compositor's bands included.
BENCHMARK(BM_FullScreenTiledWindow)
    ->Args({640, 480})
    ->Args({1280, 720})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenTiledWindowLibrarySampler)
    ->Args({1280, 720})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
