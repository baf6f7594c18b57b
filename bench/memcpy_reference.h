#pragma once
// The reference the frame benchmarks measure against: one memcpy of a frame's bytes, timed in
// the same run so that the ratio does not depend on the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "bench/ratio_report.h"

// Nanoseconds of one memcpy of `bytes`: the best of several batches, so that a noisy moment does
// not flatter the measured work.
inline double MemcpyNanoseconds(size_t bytes) {
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    double best = 1e300;
    for (int batch = 0; batch < 10; ++batch) {
        const int rounds = 50;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            std::memcpy(b.data(), a.data(), bytes);
            benchmark::DoNotOptimize(b.data());
            benchmark::ClobberMemory();
        }
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ns / rounds);
    }
    return best;
}

// Times `work` once per iteration and reports it against one memcpy of a `width` x `height`
// frame ("x_memcpy") and as a share of a frame at 60 frames a second ("of_16.7ms").
inline void MeasureFrameWork(benchmark::State& state, int width, int height, const std::function<void()>& work) {
    const double copy = MemcpyNanoseconds(static_cast<size_t>(width) * height * 4);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) work();
    const double perFrame = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                            static_cast<double>(state.iterations());
    ReportRatio(state, "x_memcpy", perFrame, copy);
    ReportRatio(state, "of_16.7ms", perFrame, 16.7e6);
}
