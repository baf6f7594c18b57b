// Cost of one message lookup by its Japanese key, against one std::unordered_map lookup of a
// short string measured in the same run. The "ratio" counter is lookup time / reference time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "i18n/message_dictionary.h"
#include "i18n/message_table.h"
#include "bench/ratio_report.h"

namespace {

// The keys a frame really asks for (window title, overlay, viewer lines) plus one long one.
const wchar_t* const FrameKeys[] = {
    L"%s%s 　%s　 F4:画面変更 / F8:情報変更",
    L"[描画FPS%d/内部FPS%d] [%s%s]　 F8:情報変更",
    L"エラー",
    L"■V%d-%.2i:%5d(%s)",
    L"高スペック用/なめらか",
    L"ファイル %s のダウンロードに失敗しました。エラー %d",
    L"Meiryo",
    L"起動に失敗しました。\r\nすでにGame.exeが実行されている可能性があります。\r\n\r\n※タスクバー上にもGameを確認できない場合は、\r\n　Ctrl+Alt+Delの「タスクマネージャ」からGameプロセスを切ってください。",
};
constexpr size_t KeyCount = sizeof(FrameKeys) / sizeof(FrameKeys[0]);

struct Reference {
    std::unordered_map<std::string, int> map;
    std::vector<std::string> probes;
    Reference() {
        for (size_t i = 0; i < MessageCount; ++i) map.emplace("key" + std::to_string(i), static_cast<int>(i));
        for (size_t i = 0; i < KeyCount; ++i) probes.push_back("key" + std::to_string(i * 97));
    }
};

void BM_TranslateMessageUtf8(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TranslateMessageUtf8(FrameKeys[i]));
        i = (i + 1) % KeyCount;
    }
}
BENCHMARK(BM_TranslateMessageUtf8);

void BM_TranslateMessageWide(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TranslateMessageWide(FrameKeys[i]));
        i = (i + 1) % KeyCount;
    }
}
BENCHMARK(BM_TranslateMessageWide);

void BM_UnorderedMapShortString(benchmark::State& state) {
    static const Reference reference;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reference.map.find(reference.probes[i]));
        i = (i + 1) % KeyCount;
    }
}
BENCHMARK(BM_UnorderedMapShortString);

// Both measured in alternating batches inside one benchmark, so the ratio sees the same machine state.
void BM_LookupRatio(benchmark::State& state) {
    static const Reference reference;
    constexpr int Batch = 1024;
    using Clock = std::chrono::steady_clock;
    Clock::duration lookupTime{}, referenceTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int n = 0; n < Batch; ++n) benchmark::DoNotOptimize(TranslateMessageUtf8(FrameKeys[n % KeyCount]));
        auto t1 = Clock::now();
        for (int n = 0; n < Batch; ++n) benchmark::DoNotOptimize(reference.map.find(reference.probes[n % KeyCount]));
        auto t2 = Clock::now();
        lookupTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    ReportRatio(state, {"lookup_ns", "map_ns"}, lookupTime, referenceTime,
                static_cast<double>(state.iterations()) * Batch);
}
BENCHMARK(BM_LookupRatio);

}  // namespace

BENCHMARK_MAIN();
