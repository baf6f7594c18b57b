// Cost of the text engine: a full message window of four lines of Japanese text drawn every frame
// (glyphs cached), against memcpy of the window's pixels; and the layout and first draw of 1,000
// glyphs never drawn before, against the same layout and draw once they are cached.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/graphics.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "screen/font_cache.h"
#include "screen/text_object.h"
#include "bench/memcpy_reference.h"
#include "bench/ratio_report.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
// The message window's area: four lines of 24-pixel text under the default place.
constexpr int kWindowWidth = 608, kWindowHeight = 4 * 30;

void StartText() {
    g_ScreenWidth = kWidth, g_ScreenHeight = kHeight, g_ScreenScale = 1, g_TileSize = 32, g_UpdateDivider = 1;
    g_GameInfo.SetDefaults();
    g_GameInfo.Values[15] = 320;
    StartGraphics(kWidth, kHeight);
    g_FontCache = FontCache();
    SelectFontFaceByLanguage(g_FontCache);
}

TextObject WindowText(const std::string& text) {
    TextObject t;
    t.text = text;
    t.colorsDirty = false;
    t.colorTable = {0xFFFFFF};
    t.originX = 16;
    t.originY = 304;
    return t;
}

// A layout pass and a draw pass of the whole text, as a window makes when a message starts.
void LayOutAndDraw(TextObject& t) {
    t.Process(false, 0, 1.0, 1.0);
    t.revealPos = 1e9;
    t.Process(true, 0, 1.0, 1.0);
}

// Four lines of 25 full-width characters.
std::string FourLines() {
    const std::string line = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ";
    std::string text;
    for (int i = 0; i < 4; ++i) text += line + (i < 3 ? "\n" : "");
    return text;
}

void BM_MessageWindowDraw(benchmark::State& state) {
    StartText();
    TextObject t = WindowText(FourLines());
    LayOutAndDraw(t);  // glyphs cached
    MeasureFrameWork(state, kWindowWidth, kWindowHeight, [&] { t.Process(true, 0, 1.0, 1.0); });
    ShutdownGraphics();
}

// 1,000 CJK ideographs from U+4E00 on, 40 to a line.
std::string ThousandGlyphs(int offset) {
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t cp = 0x4E00 + offset + i;
        text += static_cast<char>(0xE0 | (cp >> 12));
        text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (cp & 0x3F));
        if (i % 40 == 39) text += '\n';
    }
    return text;
}

void BM_FirstDrawOfThousandGlyphs(benchmark::State& state) {
    StartText();
    int round = 0;
    double coldNs = 0, warmNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new block of characters each round: none of them is cached yet.
        const std::string text = ThousandGlyphs((round++ % 18) * 1000);
        TextObject cold = WindowText(text), warm = WindowText(text);
        cold.originY = warm.originY = 0;
        state.ResumeTiming();
        auto a = std::chrono::steady_clock::now();
        LayOutAndDraw(cold);
        auto b = std::chrono::steady_clock::now();
        LayOutAndDraw(warm);
        auto c = std::chrono::steady_clock::now();
        coldNs += std::chrono::duration<double, std::nano>(b - a).count();
        warmNs += std::chrono::duration<double, std::nano>(c - b).count();
        state.PauseTiming();
        DeleteAllFontHandles();
        g_FontCache.Clear();
        state.ResumeTiming();
    }
    ReportRatio(state, "x_cached_draw", coldNs, warmNs);
    state.counters["ms_first_draw"] = coldNs / static_cast<double>(state.iterations()) / 1e6;
    ShutdownGraphics();
}

}  // namespace

BENCHMARK(BM_MessageWindowDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstDrawOfThousandGlyphs)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK_MAIN();
