#pragma once
// Work timed against its reference in alternating batches, so that a machine's changing load
// falls on both alike: each iteration runs `batch` of the measured work, then `batch` of the
// reference, and the times per unit and their ratio are reported (ratio_report.h).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/ratio_report.h"

template <typename Measured, typename Reference>
void TimeInAlternatingBatches(benchmark::State& state, const RatioCounters& names, int batch, Measured measured,
                              Reference reference) {
    using Clock = std::chrono::steady_clock;
    Clock::duration measuredTime{}, referenceTime{};
    int64_t units = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < batch; ++i) measured();
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < batch; ++i) reference();
        const Clock::time_point end = Clock::now();
        measuredTime += middle - start;
        referenceTime += end - middle;
        units += batch;
    }
    ReportRatio(state, names, measuredTime, referenceTime, static_cast<double>(units));
}
