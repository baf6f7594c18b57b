#pragma once
// The reference the frame benchmarks measure against: one memcpy of a frame's bytes, timed in
// the same run so that the ratio does not depend on the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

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
