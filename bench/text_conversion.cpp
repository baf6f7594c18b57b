// Cost of the game-text conversions against the bare code-page conversion they wrap, measured
// in alternating batches in the same run. "ratio" = wrapped time / bare time: the price of the
// result rings, the internal-code walk and the UTF-8 handling around the converter. The decoding
// of a data file's text is measured against a copy of its bytes the same way, and so is the
// decoding alone into a reused buffer.
#include "core/text_conversion.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/code_page.h"
#include "bench/ratio_report.h"

namespace {

// A typical message line of an old game in code page 932, with two internal codes in it.
const std::string kLine = Utf8ToGameText("「ようこそ、旅の方。この村は山の向こうにあります。」") + "\x01\x02\x10" +
                          Utf8ToGameText("宿屋は右です。") + "\x01\x05\x20\x01\x02\x03";
const std::string kPlain = Utf8ToGameText("「ようこそ、旅の方。この村は山の向こうにあります。」宿屋は右です。");

template <typename Wrapped, typename Bare>
void MeasureRatio(benchmark::State& state, Wrapped wrapped, Bare bare) {
    constexpr int kBatch = 256;
    using Clock = std::chrono::steady_clock;
    Clock::duration wrappedTime{}, bareTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int n = 0; n < kBatch; ++n) wrapped();
        auto t1 = Clock::now();
        for (int n = 0; n < kBatch; ++n) bare();
        auto t2 = Clock::now();
        wrappedTime += t1 - t0;
        bareTime += t2 - t1;
    }
    ReportRatio(state, {"wrapped_ns", "bare_ns"}, wrappedTime, bareTime,
                static_cast<double>(state.iterations()) * kBatch);
}

void BM_ConvertStoredTextRatio(benchmark::State& state) {
    std::string out;
    MeasureRatio(
        state, [] { benchmark::DoNotOptimize(ConvertStoredText(GameLocale, kLine)); },
        [&out] {
            ConvertCodePage(kPlain, 932, 65001, out);
            benchmark::DoNotOptimize(out);
        });
}
BENCHMARK(BM_ConvertStoredTextRatio);

void BM_Utf8ToCodePageRatio(benchmark::State& state) {
    const std::string utf8 = GameTextToUtf8(kPlain);
    std::string out;
    MeasureRatio(
        state, [&utf8] { benchmark::DoNotOptimize(Utf8ToCodePage(utf8, GameLocale)); },
        [&utf8, &out] {
            ConvertCodePage(utf8, 65001, 932, out);
            benchmark::DoNotOptimize(out);
        });
}
BENCHMARK(BM_Utf8ToCodePageRatio);

// Times `decode` of `text` per byte against a plain copy of its bytes.
template <typename Decode>
void MeasureAgainstCopy(benchmark::State& state, const std::string& text, Decode decode) {
    // Aligned to its size, so never across a page boundary: stores that straddle one cost
    // several times more, and a buffer put anywhere would measure its place.
    alignas(256) std::array<char, 256> copy;
    if (text.size() > copy.size()) {
        state.SkipWithError("the line is longer than the copy buffer");
        return;
    }
    MeasureRatio(state, decode, [&copy, &text] {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    });
    const double bytes = static_cast<double>(text.size());
    state.counters["ns_per_byte"] = state.counters["wrapped_ns"] / bytes;
    state.counters["memcpy_ns_per_byte"] = state.counters["bare_ns"] / bytes;
}

// Decoding a typical line in the game's code page, per byte, against a plain copy of its bytes.
void BM_GameTextToUtf8PerByte(benchmark::State& state) {
    MeasureAgainstCopy(state, kPlain, [] { benchmark::DoNotOptimize(GameTextToUtf8(kPlain)); });
}
BENCHMARK(BM_GameTextToUtf8PerByte);

// Lines decoded into one reused buffer, as a caller converting text after text does: the
// decoding alone, with no allocation.
void BM_DecodeReusedPerByte(benchmark::State& state, const std::string* text) {
    std::string out;
    MeasureAgainstCopy(state, *text, [&out, text] {
        ConvertCodePage(*text, 932, 65001, out);
        benchmark::DoNotOptimize(out.data());
    });
}
const std::string kAscii = "Welcome, traveller. The village lies beyond the mountains; the inn is on the right.";
BENCHMARK_CAPTURE(BM_DecodeReusedPerByte, ShiftJis, &kPlain);
BENCHMARK_CAPTURE(BM_DecodeReusedPerByte, Ascii, &kAscii);

}  // namespace

BENCHMARK_MAIN();
