// Cost of the pictures of one frame through the real picture records: drawing many full-screen
// alpha pictures, many small rotating zoomed ones with smooth sampling (also under a screen
// tone), many that lie off the screen or are fully transparent, and the update of many running
// changes; each against memcpy of one frame's bytes in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "bench/memcpy_reference.h"
#include "bench/picture_bench_screen.h"

namespace {

void WriteNoisePng(const std::string& path, int w, int h) {
    int image = CreateImage(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            SetImagePixel(image, x, y, (seed >> 24 | 0x40) << 24 | (seed & 0xFFFFFF));
        }
    SaveImagePng(image, path);
    DeleteImage(image);
}

// A started screen of w x h with a data folder holding "screen.png" (w x h) and "sprite.png".
void StartPictures(int w, int h) {
    StartPictureBenchScreen("zant_bench_pictures", w, h);
    WriteNoisePng(g_DataPath + "screen.png", w, h);
    WriteNoisePng(g_DataPath + "sprite.png", 64, 64);
}

void StopPictures() {
    g_ScreenState.pictureList.Clear(true);
    g_CoreState.systemState = Game_SystemState();
    ShutdownGraphics();
}

void DrawLayers() {
    SetDrawTarget(GetBackScreen());
    SetDrawSampling(1);
    for (PictureLayer layer : kPictureLayers) DrawPictures(layer);
}

void BM_FullScreenAlphaPictures(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartPictures(w, h);
    PictureShowArgs a;
    a.source = "screen.png";
    ShowPictureRange(1, 100, a);
    MeasureFrameWork(state, w, h, DrawLayers);
    StopPictures();
}

// 1,000 sprites 64 x 64 at 150 % at different angles; with a tone they lie below 0, where it
// darkens them.
void RotatingSprites(benchmark::State& state, bool tone) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartPictures(w, h);
    g_GameInfo.Values[15] = 306;
    if (tone) g_CoreState.systemState.screenTone[0] = g_CoreState.systemState.screenTone[2] = -60;
    PictureShowArgs a;
    a.source = "sprite.png";
    a.anchor = 1;
    a.zoomX = a.zoomY = 150;
    const int first = tone ? -1000 : 1;
    for (int i = 0; i < 1000; ++i) {
        a.x = (i * 37) % w;
        a.y = (i * 53) % h;
        a.angle = 17 + i * 29 % 3600;
        ShowPictureRange(first + i, first + i, a);
    }
    MeasureFrameWork(state, w, h, DrawLayers);
    StopPictures();
}
void BM_RotatingSprites(benchmark::State& state) { RotatingSprites(state, false); }
void BM_RotatingSpritesUnderTone(benchmark::State& state) { RotatingSprites(state, true); }

void BM_HiddenPictures(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartPictures(w, h);
    PictureShowArgs off;
    off.source = "screen.png";
    off.x = -5 * w;
    ShowPictureRange(1, 1000, off);
    PictureShowArgs clear = off;
    clear.x = 0;
    clear.opacity = 0;
    ShowPictureRange(1001, 2000, clear);
    MeasureFrameWork(state, w, h, DrawLayers);
    StopPictures();
}

void BM_UpdateRunningChanges(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    StartPictures(w, h);
    PictureShowArgs a;
    a.source = "sprite.png";
    ShowPictureRange(1, 2000, a);
    PictureMoveArgs m;
    m.x = 500;
    m.y = 300;
    m.angle = 3600;
    m.opacity = 100;
    m.time = 1 << 30;
    for (Game_Picture& p : g_ScreenState.pictureList.pictures) p.MoveEx(m);
    MeasureFrameWork(state, w, h, UpdatePictures);
    StopPictures();
}

}  // namespace

BENCHMARK(BM_FullScreenAlphaPictures)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatingSprites)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatingSpritesUnderTone)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenPictures)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRunningChanges)->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
