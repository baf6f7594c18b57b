#pragma once
// How every benchmark reports its work against a reference timed in the same run: a ratio, so
// that the figure does not depend on the machine.
#include <benchmark/benchmark.h>

#include <chrono>

// Sets counter `name` to measured / reference; 0 when the reference took no measurable time.
inline void ReportRatio(benchmark::State& state, const char* name, double measured, double reference) {
    state.counters[name] = reference > 0 ? measured / reference : 0;
}

// The counters of work timed in alternating batches with its reference: each side's time per
// unit of work, in nanoseconds, under its own name.
struct RatioCounters {
    const char* measured;
    const char* reference;
};

// Both times per unit under their names, and their ratio as "ratio".
inline void ReportRatio(benchmark::State& state, const RatioCounters& names,
                        std::chrono::steady_clock::duration measured, std::chrono::steady_clock::duration reference,
                        double units) {
    const double measuredNs = std::chrono::duration<double, std::nano>(measured).count() / units;
    const double referenceNs = std::chrono::duration<double, std::nano>(reference).count() / units;
    state.counters[names.measured] = measuredNs;
    state.counters[names.reference] = referenceNs;
    ReportRatio(state, "ratio", measuredNs, referenceNs);
}
