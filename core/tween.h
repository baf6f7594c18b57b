#pragma once
// A timed change: values that go from their starts to their targets while `remaining` counts
// down from `total` frames. Values that move together (x and y of an offset) share one clock.
// The value now is target + (start - target) x remaining / total, a remaining below 0 taken as
// 0 and a total below 1 as 1: a finished change shows its target, a damaged total never divides
// by zero.
#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Whole numbers: the quotient is cut toward the target, in a type twice as wide as the values,
// so large values and long times cannot overflow.
template <std::integral I>
I TweenNow(I target, I start, int remaining, int total) {
    using Wide = std::conditional_t<(sizeof(I) < 8), int64_t, __int128>;
    const Wide r = std::max(remaining, 0), t = std::max(total, 1);
    return static_cast<I>(target + (static_cast<Wide>(start) - target) * r / t);
}

// Real numbers, nothing cut.
inline double TweenExactNow(double target, double start, int remaining, int total) {
    const double r = std::max(remaining, 0), t = std::max(total, 1);
    return target + (start - target) * r / t;
}

template <std::integral T, size_t N = 1>
struct Tween {
    std::array<T, N> target{}, start{};
    int remaining = 0, total = 0;

    T Now(size_t k = 0) const { return TweenNow(target[k], start[k], remaining, total); }
    double ExactNow(size_t k = 0) const { return TweenExactNow(target[k], start[k], remaining, total); }
    // A new change toward `targets` over `frames`, starting where this one shows now.
    void Retarget(const std::array<T, N>& targets, int frames) {
        for (size_t k = 0; k < N; ++k) start[k] = Now(k);
        target = targets;
        remaining = total = frames;
    }
    // One frame down; true on the frame the change ends.
    bool CountDown() { return remaining > 0 && --remaining == 0; }
    // One frame down; at the end the starts become the targets.
    void Step() {
        if (CountDown()) start = target;
    }
    bool operator==(const Tween&) const = default;
};

// How a record stores a change: each value's target and start together, or every target first;
// the clock as remaining then total, or the reverse, after the first `clockAt` values (after all
// of them when it is N or more).
struct TweenLayout {
    bool targetsFirst = false;
    bool totalFirst = false;
    size_t clockAt = SIZE_MAX;
};

// The change's one walk for reader, writer and save (the `Io` of core/save_buffer_io.h).
template <class Io, size_t N>
void WalkTween(Io& io, Tween<int32_t, N>& tween, TweenLayout layout = {}) {
    auto clock = [&] {
        io.I32(layout.totalFirst ? tween.total : tween.remaining);
        io.I32(layout.totalFirst ? tween.remaining : tween.total);
    };
    for (size_t k = 0; k < N; ++k) {
        if (k == layout.clockAt) clock();
        io.I32(tween.target[k]);
        if (!layout.targetsFirst) io.I32(tween.start[k]);
    }
    if (layout.targetsFirst)
        for (int32_t& start : tween.start) io.I32(start);
    if (layout.clockAt >= N) clock();
}
