// The two forms of the drawing roles on the same frames, in one run: the one-thread software
// compositor and OpenGL (in a window, so this program needs a display: run it under xvfb-run
// for Mesa's software OpenGL). Each frame is drawn and presented as the player does; "ratio" is
// the OpenGL frame's time over the software frame's (below 1: the GPU is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "bench/ratio_report.h"

namespace {

int NoiseImage(int w, int h, uint32_t alphaFloor) {
    int image = CreateImage(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            SetImagePixel(image, x, y, (seed >> 24 | alphaFloor) << 24 | (seed & 0xFFFFFF));
        }
    return image;
}

struct Frame {
    int width = 640, height = 480;
    std::function<void()> draw;
};

// Frames of one form, timed in a batch that ends when the pixels are known to be drawn.
std::chrono::steady_clock::duration TimeFrames(const Frame& frame, int count) {
    frame.draw();  // the first frame after a switch uploads the images
    PresentScreen();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        frame.draw();
        PresentScreen();
    }
    GetImagePixel(GetBackScreen(), 0, 0);
    return std::chrono::steady_clock::now() - start;
}

void CompareForms(benchmark::State& state, const std::function<Frame(int, int)>& make) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    PlatformScreenSettings().width = w;
    PlatformScreenSettings().height = h;
    // The display may still be closing the window of the benchmark before: one more try.
    if (StartPlatform() != 0) WaitMilliseconds(500);
    if ((!IsPlatformStarted() && StartPlatform() != 0) || StartGraphics(w, h) != 0) {
        state.SkipWithError("no window (run under xvfb-run)");
        return;
    }
    SetDrawThreads(1);
    const Frame frame = make(w, h);
    std::string why;
    if (!SetGpuDrawing(true, &why)) {
        state.SkipWithError(("no OpenGL: " + why).c_str());
        ShutdownGraphics();
        ShutdownPlatform();
        return;
    }
    SetGpuDrawing(false);
    constexpr int kBatch = 4;
    std::chrono::steady_clock::duration software{}, gpu{};
    for (auto _ : state) {
        software += TimeFrames(frame, kBatch);
        SetGpuDrawing(true);
        gpu += TimeFrames(frame, kBatch);
        SetGpuDrawing(false);
    }
    const double frames = static_cast<double>(state.iterations()) * kBatch;
    ReportRatio(state, RatioCounters{"opengl_ns", "software_ns"}, gpu, software, frames);
    ShutdownGraphics();
    ShutdownPlatform();
}

void Backdrop(int w, int h) {
    SetDrawTarget(GetBackScreen());
    SetDrawBlendMode(BlendMode::None, 255);
    SetDrawBrightness(255, 255, 255);
    ClearDrawTarget(0x304050);
    (void)w, (void)h;
}

// 1,000 sprites of 64 x 64 at 150 %, each at its own angle, smooth, alpha blended.
void BM_RotatingSprites(benchmark::State& state) {
    CompareForms(state, [](int w, int h) {
        const int sprite = NoiseImage(64, 64, 0x40);
        return Frame{w, h, [=] {
                         Backdrop(w, h);
                         SetDrawSampling(1);
                         SetDrawBlendMode(BlendMode::Alpha, 255);
                         BeginDrawBatch();
                         for (int i = 0; i < 1000; ++i)
                             DrawImageRotated((i * 37) % w, (i * 53) % h, 1.5, (17 + i * 29 % 3600) / 1800.0 * 3.14159,
                                              sprite, true);
                         EndDrawBatch();
                     }};
    });
}

// 100 full-screen pictures at half opacity.
void BM_FullScreenPictures(benchmark::State& state) {
    CompareForms(state, [](int w, int h) {
        const int screen = NoiseImage(w, h, 0x40);
        return Frame{w, h, [=] {
                         Backdrop(w, h);
                         SetDrawBlendMode(BlendMode::Alpha, 128);
                         for (int i = 0; i < 100; ++i) DrawImage(0, 0, screen, true);
                     }};
    });
}

// The screen effects of one frame: the frame drawn into the filter screen, hue and blur filters,
// the tone as brightness and an added box, a flash, and a wipe transition over it.
void BM_EffectPass(benchmark::State& state) {
    CompareForms(state, [](int w, int h) {
        const int picture = NoiseImage(w, h, 0xFF);
        const int filterScreen = CreateDrawScreen(w, h, false);
        const int wipe = NoiseImage(64, 48, 0xFF);
        const int transition = NoiseImage(w, h, 0xFF);
        return Frame{w, h, [=] {
                         SetDrawTarget(filterScreen);
                         SetDrawBlendMode(BlendMode::None, 255);
                         DrawImage(0, 0, picture, false);
                         ApplyHsbFilter(filterScreen, false, 40, 30, -20);
                         ApplyGaussianFilter(filterScreen, 8, 300);
                         SetDrawTarget(GetBackScreen());
                         SetDrawBrightness(200, 180, 255);
                         DrawImage(0, 0, filterScreen, false);
                         SetDrawBrightness(255, 255, 255);
                         SetDrawBlendMode(BlendMode::Add, 255);
                         DrawBox(0, 0, w, h, 0x201000, true);
                         SetDrawBlendMode(BlendMode::Alpha, 90);
                         DrawBox(0, 0, w, h, 0xFFFFFF, true);
                         SetDrawBlendMode(BlendMode::None, 255);
                         DrawImageThroughWipe(0, 0, transition, wipe, 128, 64);
                     }};
    });
}

// A message window's text: four lines of 25 glyphs, each drawn on its own as the text engine does.
void BM_MessageText(benchmark::State& state) {
    CompareForms(state, [](int w, int h) {
        const int font = CreateFontHandle("", 24, 5, FontTypeAntiAliased);
        const std::string line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ";
        return Frame{w, h, [=] {
                         Backdrop(w, h);
                         SetDrawBlendMode(BlendMode::Alpha, 255);
                         for (int row = 0; row < 4; ++row)
                             for (size_t at = 0, x = 16; at < line.size(); at += 3, x += 24)
                                 DrawString(static_cast<int>(x), h - 140 + row * 30, line.substr(at, 3), 0xFFFFFF,
                                            font);
                     }};
    });
}

}  // namespace

BENCHMARK(BM_MessageText)->Args({640, 480})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatingSprites)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenPictures)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectPass)->Args({1280, 720})->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
