// In-place image filters: hue/saturation/brightness and Gaussian blur.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/graphics_gl.h"

namespace {

// c / 255.0 for every channel value, so the conversion costs no division.
const std::array<double, 256> kUnit = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = i / 255.0;
    return t;
}();

// The branches below pick among values all computed with the same operations as the plain
// formulas, so they can become selects: random colours would mispredict every branch.
void RgbToHsl(double r, double g, double b, double& h, double& s, double& l) {
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    if (mx == mn) {
        h = s = 0;
        return;
    }
    double d = mx - mn;
    s = d / (l > 0.5 ? 2 - mx - mn : mx + mn);
    double rise = mx == r ? g - b : mx == g ? b - r : r - g;
    int sector = mx == r ? (g < b ? 6 : 0) : mx == g ? 2 : 4;
    h = rise / d + sector;
    h *= 60;
}

double HueToRgb(double p, double q, double t) {
    t = t < 0 ? t + 1 : t;
    t = t > 1 ? t - 1 : t;
    double up = p + (q - p) * 6 * t, down = p + (q - p) * (2.0 / 3 - t) * 6;
    return t < 1.0 / 6 ? up : t < 0.5 ? q : t < 2.0 / 3 ? down : p;
}

void HslToRgb(double h, double s, double l, double& r, double& g, double& b) {
    if (s <= 0) {
        r = g = b = l;
        return;
    }
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q, t = h / 360;
    r = HueToRgb(p, q, t + 1.0 / 3);
    g = HueToRgb(p, q, t);
    b = HueToRgb(p, q, t - 1.0 / 3);
}

// clamp(lround(v * 255), 0, 255) without the library call: halves round up, and x - int(x) is exact.
uint32_t ToChannel(double v) {
    double x = std::min(std::max(v * 255, 0.0), 255.0);
    int i = static_cast<int>(x);
    return static_cast<uint32_t>(i + (x - i >= 0.5));
}

// One straight colour through the filter; hue is whole degrees. Every step is the double
// arithmetic of the plain formula, so the table, the selects, the hue wrap and the rounding above
// give the same bits.
uint32_t HsbColor(uint32_t p, bool absoluteHue, int hue, double sat, double bri) {
    double h, s, l, r, g, b;
    RgbToHsl(kUnit[(p >> 16) & 255], kUnit[(p >> 8) & 255], kUnit[p & 255], h, s, l);
    h = absoluteHue ? hue : h + hue;
    // fmod is exact, and so is h - 360 for h in [360, 720), so the usual case needs no call.
    if (h >= 360 && h < 720) h -= 360;
    else if (h < 0 || h >= 360) h = std::fmod(h, 360.0);
    if (h < 0) h += 360;
    s = std::clamp(s * (1 + sat), 0.0, 1.0);
    l = bri < 0 ? l * (1 + bri) : l + (1 - l) * bri;
    HslToRgb(h, s, l, r, g, b);
    return (p & 0xFF000000u) | ToChannel(r) << 16 | ToChannel(g) << 8 | ToChannel(b);
}

// The same filter on several colours at once: every step above as a vector operation of the same
// double arithmetic (no fused multiply-add), each branch a select, so the lanes give its bits. A
// colour whose turned hue lies outside [0, 720) takes the call above. One function with no vector
// parameters, so that the calling convention does not change between widths.
template <typename D, typename I>
__attribute__((always_inline)) inline void HsbLanesWith(const uint32_t* in, uint32_t* out, bool absoluteHue, int hue,
                                                        double sat, double bri) {
    constexpr int kWidth = sizeof(D) / sizeof(double);
    D r, g, b;
    for (int k = 0; k < kWidth; ++k) {
        r[k] = kUnit[(in[k] >> 16) & 255];
        g[k] = kUnit[(in[k] >> 8) & 255];
        b[k] = kUnit[in[k] & 255];
    }
    const D zero{};
    D mx = r < g ? g : r, mn = g < r ? g : r;
    mx = mx < b ? b : mx;
    mn = b < mn ? b : mn;
    D l = (mx + mn) / 2.0;
    const auto grey = mx == mn;
    const D d = mx - mn;
    D s = d / (l > 0.5 ? 2.0 - mx - mn : mx + mn);
    const D rise = mx == r ? g - b : mx == g ? b - r : r - g;
    const D sector = mx == r ? (g < b ? zero + 6.0 : zero) : mx == g ? zero + 2.0 : zero + 4.0;
    D h = rise / d + sector;
    h *= 60.0;
    h = grey ? zero : h;
    s = grey ? zero : s;
    h = absoluteHue ? zero + static_cast<double>(hue) : h + static_cast<double>(hue);
    const auto outside = (h < 0.0) | (h >= 720.0);
    h = h >= 360.0 ? h - 360.0 : h;
    const D scaled = s * (1 + sat);
    s = scaled < 0.0 ? zero : 1.0 < scaled ? zero + 1.0 : scaled;
    l = bri < 0 ? l * (1 + bri) : l + (1.0 - l) * bri;
    const auto flat = s <= 0.0;
    const D q = l < 0.5 ? l * (1.0 + s) : l + s - l * s, p = 2.0 * l - q, t = h / 360.0;
    const D turns[3] = {t + 1.0 / 3, t, t - 1.0 / 3};
    I channels[3];
    for (int c = 0; c < 3; ++c) {
        D u = turns[c];
        u = u < 0.0 ? u + 1.0 : u;
        u = u > 1.0 ? u - 1.0 : u;
        const D up = p + (q - p) * 6.0 * u, down = p + (q - p) * (2.0 / 3 - u) * 6.0;
        D v = u < 1.0 / 6 ? up : u < 0.5 ? q : u < 2.0 / 3 ? down : p;
        v = flat ? l : v;
        // ToChannel.
        D x = v * 255.0;
        x = x < 0.0 ? zero : x;
        x = 255.0 < x ? zero + 255.0 : x;
        const I whole = __builtin_convertvector(x, I);
        channels[c] = whole - __builtin_convertvector(x - __builtin_convertvector(whole, D) >= 0.5, I);  // true: -1
    }
    for (int k = 0; k < kWidth; ++k)
        out[k] = outside[k] ? HsbColor(in[k], absoluteHue, hue, sat, bri)
                            : (in[k] & 0xFF000000u) | static_cast<uint32_t>(channels[0][k]) << 16 |
                                  static_cast<uint32_t>(channels[1][k]) << 8 | static_cast<uint32_t>(channels[2][k]);
}

typedef double Doubles2 __attribute__((vector_size(2 * sizeof(double))));
typedef int32_t Ints2 __attribute__((vector_size(2 * sizeof(int32_t))));
typedef double Doubles4 __attribute__((vector_size(4 * sizeof(double))));
typedef int32_t Ints4 __attribute__((vector_size(4 * sizeof(int32_t))));

// Filtered colours by stored value, with the lists of one row's work. A key and its value side by
// side, so a look-up touches one cache line. Key 0 never occurs (it is skipped or gets alpha), so an
// entry {0, key} stands for a key this row's new colours are waiting for, and {0, 0} for none.
constexpr int kHsbSlotBits = 14;
constexpr uint32_t kHsbSlots = 1u << kHsbSlotBits;
struct HsbEntry {
    uint32_t key, value;
};
struct HsbMemory {
    std::vector<HsbEntry> entries;
    std::vector<uint32_t> fresh, straight, done;
    std::vector<int> later;                     // pixels of this row's new colours
    std::vector<int> clashes;                   // pixels of new colours whose slot waits for another
    std::vector<uint32_t> stored, storedAbove;  // this row's and the row above's pixels as they came
    uint64_t look = ~uint64_t{0};               // the settings the values were worked out with
};

// out[i] = HsbColor(in[i], ...) for i < n.
void HsbColors(const uint32_t* in, uint32_t* out, int n, bool absoluteHue, int hue, double sat, double bri);
}  // namespace

int ApplyHsbFilter(int image, bool absoluteHue, int hue, int saturation, int brightness) {
    const double sat = std::clamp(saturation, -255, 255) / 255.0;
    const double bri = std::clamp(brightness, -255, 255) / 255.0;
    if (GpuApplyHsb(image, absoluteHue, hue, sat, bri)) return 0;
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    FinishDrawBatchFor(e->store.get());
    MarkWritten(*e->store);
    const bool alpha = e->store->alpha;
    // The result depends on the stored pixel alone and frames hold few colours in long runs, so
    // results are remembered by stored value (0 never occurs as a key: it is skipped or gets alpha);
    // each thread keeps its own memory, which lasts while the settings stay the same. A row's new
    // colours are gathered and worked out together, several to a vector, and their pixels written
    // after.
    const uint64_t look = uint64_t{static_cast<uint32_t>(hue)} << 20 |
                          uint64_t(std::clamp(saturation, -255, 255) + 255) << 11 |
                          uint64_t(std::clamp(brightness, -255, 255) + 255) << 2 | uint64_t{absoluteHue} << 1 | alpha;
    RunInBands(
        0, e->height, int64_t{e->width} * e->height * kSampledPixelCost,
        [&](int from, int to) {
            thread_local HsbMemory memory;
            if (memory.look != look) {
                memory.entries.assign(kHsbSlots, HsbEntry{0, 0});
                memory.look = look;
            }
            HsbEntry* entries = memory.entries.data();
            std::vector<uint32_t>&fresh = memory.fresh, &straight = memory.straight, &done = memory.done;
            std::vector<int>&later = memory.later, &clashes = memory.clashes;
            auto slotOf = [](uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kHsbSlotBits); };
            auto filter = [&](uint32_t key) {
                const uint32_t out = HsbColor(alpha ? UnpremultiplyPixel(key) : key, absoluteHue, hue, sat, bri);
                return alpha ? PremultiplyPixel(out) : out;
            };
            const uint32_t keyBits = alpha ? 0 : 0xFF000000u;
            const int width = e->width;
            std::vector<uint32_t>&stored = memory.stored, &storedAbove = memory.storedAbove;
            uint32_t* row = nullptr;
            // A look-up for every pixel rather than a check for runs: on short runs that check
            // mispredicts once a run, while a hit here is the branch almost always taken.
            auto lookUp = [&](int x) __attribute__((always_inline)) {
                const uint32_t key = row[x] | keyBits;
                const uint32_t slot = slotOf(key);
                HsbEntry& entry = entries[slot];
                if (entry.key == key) {
                    row[x] = entry.value;
                    return;
                }
                if ((key >> 24) == 0) return;
                if (slot == 0) {  // key 0's slot never waits: its pixels would read the waiting key
                    entry = HsbEntry{key, filter(key)};
                    row[x] = entry.value;
                    return;
                }
                if (entry.key == 0 && entry.value != 0) {
                    if (entry.value == key) later.push_back(x);
                    else clashes.push_back(x);  // two new colours of one row in one slot: rare
                    return;
                }
                entry = HsbEntry{0, key};
                fresh.push_back(key);
                later.push_back(x);
            };
            constexpr int kChunk = 8;
            for (int y = from; y < to; ++y) {
                row = PixelAt(*e, 0, y);
                fresh.clear();
                later.clear();
                clashes.clear();
                stored.assign(row, row + width);
                int x = 0;
                if (y > from) {
                    // Pixels as stored in the row above (this band's, so already done) take its
                    // results a chunk at a time: art drawn larger repeats its rows.
                    const uint32_t* above = PixelAt(*e, 0, y - 1);
                    for (; x + kChunk <= width; x += kChunk) {
                        if (std::memcmp(row + x, storedAbove.data() + x, kChunk * sizeof(uint32_t)) == 0) {
                            std::memcpy(row + x, above + x, kChunk * sizeof(uint32_t));
                            continue;
                        }
                        for (int i = x; i < x + kChunk; ++i) lookUp(i);
                    }
                }
                for (; x < width; ++x) lookUp(x);
                std::swap(stored, storedAbove);
                if (fresh.empty()) continue;
                const size_t count = fresh.size();
                for (int x : clashes) fresh.push_back(row[x] | keyBits);
                straight.resize(fresh.size());
                done.resize(fresh.size());
                for (size_t i = 0; i < fresh.size(); ++i) straight[i] = alpha ? UnpremultiplyPixel(fresh[i]) : fresh[i];
                HsbColors(straight.data(), done.data(), static_cast<int>(fresh.size()), absoluteHue, hue, sat, bri);
                for (size_t i = 0; i < fresh.size(); ++i)
                    if (alpha) done[i] = PremultiplyPixel(done[i]);
                for (size_t i = 0; i < count; ++i) entries[slotOf(fresh[i])] = HsbEntry{fresh[i], done[i]};
                for (int x : later) row[x] = entries[slotOf(row[x] | keyBits)].value;
                for (size_t i = 0; i < clashes.size(); ++i) row[clashes[i]] = done[count + i];
            }
        },
        kBandsPerThread);
    return 0;
}

namespace {
// The blur's sums, out = min(255, (32768 + sum of weight x value) >> 16), are done in float: the
// weights are whole numbers summing to 65536 give or take half a unit per tap (at most 33 taps),
// so every product and partial sum is a whole number below 255 x 65553 + 32768 < 2^24 and float
// holds it exactly (a side weight is below 65536 / 3, so it times a pair of values stays below too);
// fused multiply-adds therefore give the same bits. The same bound keeps the sum below 256 x 65536,
// so the min never bites.
typedef float Lanes4 __attribute__((vector_size(4 * sizeof(float))));
typedef int32_t IntLanes4 __attribute__((vector_size(4 * sizeof(int32_t))));
typedef float Lanes8 __attribute__((vector_size(8 * sizeof(float))));
typedef int32_t IntLanes8 __attribute__((vector_size(8 * sizeof(int32_t))));
constexpr int kLanes = 16;  // two of the widest vectors a step, so the two sums overlap

// Output rows a band holds back until every band has read its neighbours' rows (row y at y x w),
// kept between calls so that a full-screen pass does not fault in a new buffer every frame.
std::vector<uint32_t> g_BlurHeld;
std::vector<uint8_t> g_BlurHeldRows;  // 1: row y waits in g_BlurHeld

// Vectors go by reference: by value they would change the calling convention between widths.
template <typename F>
__attribute__((always_inline)) inline void Load(F& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}

template <typename F, typename I>
__attribute__((always_inline)) inline void StoreWhole(float* p, const F& sum) {
    F whole = __builtin_convertvector(__builtin_convertvector(sum * (1.0f / 65536), I), F);
    std::memcpy(p, &whole, sizeof whole);
}

// dst[j] for j in [0, n), n a multiple of kLanes: the centre row plus pairs of rows at equal
// distance (the kernel is symmetric), as whole numbers 0..255. Every value is a whole number that
// float holds exactly, so any vector width gives the same bits. A radius known when compiled
// (kRadius > 0) keeps the weights and rows in registers: through memory a store into dst might
// change them, so they would be read again at every step.
template <typename F, typename I, int kRadius>
__attribute__((always_inline)) inline void TapSumWith(const float* centre, const float* const* before,
                                                      const float* const* after, const float* weights, int radius,
                                                      float* dst, int n) {
    constexpr int kWidth = sizeof(F) / sizeof(float);
    F c0, c1, a0, a1, b0, b1;
    F w[kRadius + 1];
    const float *above[kRadius + 1], *below[kRadius + 1];
    for (int t = 0; t <= kRadius; ++t) {
        w[t] = F{} + weights[t];
        above[t] = before[t];
        below[t] = after[t];
    }
    for (int j = 0; j < n; j += 2 * kWidth) {
        Load(c0, centre + j);
        Load(c1, centre + j + kWidth);
        F s0 = 32768.0f + weights[0] * c0;
        F s1 = 32768.0f + weights[0] * c1;
        if constexpr (kRadius > 0) {
            for (int t = 1; t <= kRadius; ++t) {
                const float* a = above[t] + j;
                const float* b = below[t] + j;
                Load(a0, a), Load(a1, a + kWidth), Load(b0, b), Load(b1, b + kWidth);
                s0 += w[t] * (a0 + b0);
                s1 += w[t] * (a1 + b1);
            }
        } else {
            for (int t = 1; t <= radius; ++t) {
                const float* a = before[t] + j;
                const float* b = after[t] + j;
                Load(a0, a), Load(a1, a + kWidth), Load(b0, b), Load(b1, b + kWidth);
                s0 += weights[t] * (a0 + b0);
                s1 += weights[t] * (a1 + b1);
            }
        }
        StoreWhole<F, I>(dst + j, s0);
        StoreWhole<F, I>(dst + j + kWidth, s1);
    }
}

// Two output rows at once, dst0 centred on rows[kRadius] and dst1 on rows[kRadius + 1], from
// rows[0 .. 2 x kRadius + 1]: each row is read once for both, the sums as in TapSumWith.
template <typename F, typename I, int kRadius>
__attribute__((always_inline)) inline void TapPairWith(const float* const* rows, const float* weights, float* dst0,
                                                       float* dst1, int n) {
    constexpr int kWidth = sizeof(F) / sizeof(float), kRows = 2 * kRadius + 2;
    F w[kRadius + 1];
    const float* from[kRows];
    for (int t = 0; t <= kRadius; ++t) w[t] = F{} + weights[t];
    for (int k = 0; k < kRows; ++k) from[k] = rows[k];
    for (int j = 0; j < n; j += kWidth) {
        F v[kRows];
#pragma GCC unroll 18
        for (int k = 0; k < kRows; ++k) Load(v[k], from[k] + j);
        F s0 = 32768.0f + w[0] * v[kRadius];
        F s1 = 32768.0f + w[0] * v[kRadius + 1];
#pragma GCC unroll 8
        for (int t = 1; t <= kRadius; ++t) {
            s0 += w[t] * (v[kRadius - t] + v[kRadius + t]);
            s1 += w[t] * (v[kRadius + 1 - t] + v[kRadius + 1 + t]);
        }
        StoreWhole<F, I>(dst0 + j, s0);
        StoreWhole<F, I>(dst1 + j, s1);
    }
}

// A row of pixels as planes of channel values, plane c (blue, green, red, alpha) at dst + c x
// stride, and back: planes make the loops plain, and an opaque image's alpha, which stays 255,
// needs no plane.
template <int kPlanes>
__attribute__((always_inline)) inline void SplitWith(const uint32_t* src, float* dst, int w, int stride) {
    for (int x = 0; x < w; ++x) {
        const uint32_t p = src[x];
        for (int c = 0; c < kPlanes; ++c) dst[c * stride + x] = static_cast<float>((p >> (8 * c)) & 255);
    }
}
template <int kPlanes>
__attribute__((always_inline)) inline void JoinWith(const float* src, uint32_t* dst, int w, int stride) {
    for (int x = 0; x < w; ++x) {
        uint32_t p = kPlanes == 4 ? 0 : 0xFF000000u;
        for (int c = 0; c < kPlanes; ++c) p |= static_cast<uint32_t>(static_cast<int>(src[c * stride + x])) << (8 * c);
        dst[x] = p;
    }
}

using TapSumStep = void(const float*, const float* const*, const float* const*, const float*, int, float*, int);
using TapPairStep = void(const float* const*, const float*, float*, float*, int);

// Radii up to this have steps of their own (a blur of sample width 16 reaches 8); wider ones take
// the step for any radius, entry 0.
constexpr int kFixedRadii = 8;
template <template <int> class Steps, int... R>
constexpr std::array<TapSumStep*, sizeof...(R)> SumSteps(std::integer_sequence<int, R...>) {
    return {&Steps<R>::Sum...};
}
template <template <int> class Steps, int... R>
constexpr std::array<TapPairStep*, sizeof...(R)> PairSteps(std::integer_sequence<int, R...>) {
    return {&Steps<R + 1>::Pair...};
}
int StepIndex(int radius) { return radius <= kFixedRadii ? radius : 0; }

// Each step in plain vectors and, where the processor has them, in vectors twice as wide with
// fused multiply-adds.
template <int kRadius>
struct NarrowSteps {
    static void Sum(const float* centre, const float* const* before, const float* const* after, const float* weights,
                    int radius, float* dst, int n) {
        TapSumWith<Lanes4, IntLanes4, kRadius>(centre, before, after, weights, radius, dst, n);
    }
    static void Pair(const float* const* rows, const float* weights, float* dst0, float* dst1, int n) {
        TapPairWith<Lanes4, IntLanes4, kRadius>(rows, weights, dst0, dst1, n);
    }
};
void TapSumNarrow(const float* centre, const float* const* before, const float* const* after, const float* weights,
                  int radius, float* dst, int n) {
    static constexpr auto kSteps = SumSteps<NarrowSteps>(std::make_integer_sequence<int, kFixedRadii + 1>{});
    kSteps[StepIndex(radius)](centre, before, after, weights, radius, dst, n);
}
void TapPairNarrow(const float* const* rows, const float* weights, int radius, float* dst0, float* dst1, int n) {
    static constexpr auto kSteps = PairSteps<NarrowSteps>(std::make_integer_sequence<int, kFixedRadii>{});
    kSteps[radius - 1](rows, weights, dst0, dst1, n);
}
template <int kPlanes>
struct NarrowPlanes {
    static void Split(const uint32_t* src, float* dst, int w, int stride) { SplitWith<kPlanes>(src, dst, w, stride); }
    static void Join(const float* src, uint32_t* dst, int w, int stride) { JoinWith<kPlanes>(src, dst, w, stride); }
};

#if defined(__x86_64__)
template <int kRadius>
struct WideSteps {
    __attribute__((target("avx2,fma"))) static void Sum(const float* centre, const float* const* before,
                                                        const float* const* after, const float* weights, int radius,
                                                        float* dst, int n) {
        TapSumWith<Lanes8, IntLanes8, kRadius>(centre, before, after, weights, radius, dst, n);
    }
    __attribute__((target("avx2,fma"))) static void Pair(const float* const* rows, const float* weights, float* dst0,
                                                         float* dst1, int n) {
        TapPairWith<Lanes8, IntLanes8, kRadius>(rows, weights, dst0, dst1, n);
    }
};
void TapSumWide(const float* centre, const float* const* before, const float* const* after, const float* weights,
                int radius, float* dst, int n) {
    static constexpr auto kSteps = SumSteps<WideSteps>(std::make_integer_sequence<int, kFixedRadii + 1>{});
    kSteps[StepIndex(radius)](centre, before, after, weights, radius, dst, n);
}
void TapPairWide(const float* const* rows, const float* weights, int radius, float* dst0, float* dst1, int n) {
    static constexpr auto kSteps = PairSteps<WideSteps>(std::make_integer_sequence<int, kFixedRadii>{});
    kSteps[radius - 1](rows, weights, dst0, dst1, n);
}
template <int kPlanes>
struct WidePlanes {
    __attribute__((target("avx2"))) static void Split(const uint32_t* src, float* dst, int w, int stride) {
        SplitWith<kPlanes>(src, dst, w, stride);
    }
    __attribute__((target("avx2"))) static void Join(const float* src, uint32_t* dst, int w, int stride) {
        JoinWith<kPlanes>(src, dst, w, stride);
    }
};
const bool kWide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif

void HsbColorsNarrow(const uint32_t* in, uint32_t* out, int n, bool absoluteHue, int hue, double sat, double bri) {
    for (int i = 0; i + 2 <= n; i += 2) HsbLanesWith<Doubles2, Ints2>(in + i, out + i, absoluteHue, hue, sat, bri);
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) void HsbColorsWide(const uint32_t* in, uint32_t* out, int n, bool absoluteHue, int hue,
                                                   double sat, double bri) {
    for (int i = 0; i + 4 <= n; i += 4) HsbLanesWith<Doubles4, Ints4>(in + i, out + i, absoluteHue, hue, sat, bri);
}
#endif

void HsbColors(const uint32_t* in, uint32_t* out, int n, bool absoluteHue, int hue, double sat, double bri) {
    int whole = n / 2 * 2;
#if defined(__x86_64__)
    if (kWide) {
        whole = n / 4 * 4;
        HsbColorsWide(in, out, whole, absoluteHue, hue, sat, bri);
    } else
#endif
        HsbColorsNarrow(in, out, whole, absoluteHue, hue, sat, bri);
    for (int i = whole; i < n; ++i) out[i] = HsbColor(in[i], absoluteHue, hue, sat, bri);
}

// dst[j] for j < n from the sums of the centre row and the pairs of rows around it, as floats.
void TapSum(const float* centre, const float* const* before, const float* const* after, const float* weights,
            int radius, float* dst, int n) {
#if defined(__x86_64__)
    if (kWide) return TapSumWide(centre, before, after, weights, radius, dst, n);
#endif
    TapSumNarrow(centre, before, after, weights, radius, dst, n);
}

// Two rows of sums at once, dst0 centred on rows[radius] and dst1 on the row below, from the 2 x
// radius + 2 rows around them; radius 1 to kFixedRadii.
void TapPair(const float* const* rows, const float* weights, int radius, float* dst0, float* dst1, int n) {
#if defined(__x86_64__)
    if (kWide) return TapPairWide(rows, weights, radius, dst0, dst1, n);
#endif
    TapPairNarrow(rows, weights, radius, dst0, dst1, n);
}

// The planes of w pixels: four with alpha, else three.
void Split(const uint32_t* src, float* dst, int w, int stride, bool alpha) {
#if defined(__x86_64__)
    if (kWide) return (alpha ? WidePlanes<4>::Split : WidePlanes<3>::Split)(src, dst, w, stride);
#endif
    (alpha ? NarrowPlanes<4>::Split : NarrowPlanes<3>::Split)(src, dst, w, stride);
}

// w pixels from their planes of whole values 0..255; alpha 255 without its plane.
void Join(const float* src, uint32_t* dst, int w, int stride, bool alpha) {
#if defined(__x86_64__)
    if (kWide) return (alpha ? WidePlanes<4>::Join : WidePlanes<3>::Join)(src, dst, w, stride);
#endif
    (alpha ? NarrowPlanes<4>::Join : NarrowPlanes<3>::Join)(src, dst, w, stride);
}
}  // namespace

int ApplyGaussianFilter(int image, int width, int strength) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    const double sigma = strength / 100.0;
    if (sigma <= 0) return 0;
    const int radius = std::max(1, std::min(std::clamp(width, 8, 32) / 2, static_cast<int>(std::ceil(sigma * 3))));
    std::vector<double> k(2 * radius + 1);
    double total = 0;
    for (int i = -radius; i <= radius; ++i) total += k[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    std::vector<float> weights(radius + 1);  // from the centre out; both sides are equal
    for (int i = 0; i <= radius; ++i) weights[i] = static_cast<float>(std::lround(k[i + radius] / total * 65536));
    if (GpuApplyBlur(image, weights)) return 0;
    FinishDrawBatchFor(e->store.get());

    const int w = e->width, h = e->height;
    MarkWritten(*e->store);
    // A row is handled as planes of channel values, each with its edge values repeated radius
    // times on both sides: plane c at c x stride in a row of n values (padded to whole lane groups;
    // the sums between the planes go unused).
    const bool alpha = e->store->alpha;
    const int planes = alpha ? 4 : 3;
    const int stride = w + 2 * radius;
    const int n = ((planes - 1) * stride + w + kLanes - 1) / kLanes * kLanes;
    // One sweep a band: each row's horizontal sums go into a ring of the band's working rows and
    // each output row is summed from the ring once the rows below it are in, so the pixels are read
    // and written once. A band also reads up to radius rows of each neighbour, so its own first and
    // last radius rows (where it has a neighbour) are held back and written after every band is done.
    const size_t rowBytes = static_cast<size_t>(4) * w;
    g_BlurHeld.resize(static_cast<size_t>(h) * w);
    g_BlurHeldRows.assign(h, 0);
    RunInBands(
        0, h, int64_t{w} * h * kSampledPixelCost,
        [&](int from, int to) {
            // One source row's planes; the horizontal sums of rows y - radius .. y + radius + 1
            // (clamped to the image), row r in slot (r - from + radius) % size; two output rows' sums.
            const int ringSize = 2 * radius + 2;
            thread_local std::vector<float> line, ring, sums;  // kept: bands come several a thread
            line.resize(radius + n + radius);
            ring.resize(static_cast<size_t>(ringSize) * n);
            sums.resize(static_cast<size_t>(2) * n);
            std::vector<const float*> left(radius + 1), right(radius + 1), above(radius + 1), below(radius + 1);
            std::vector<const float*> rows(ringSize);
            float* mid = line.data() + radius;
            for (int t = 1; t <= radius; ++t) {
                left[t] = mid - t;
                right[t] = mid + t;
            }
            auto slot = [&](int row) {
                return ring.data() + static_cast<size_t>((row - from + radius) % ringSize) * n;
            };
            auto across = [&](int row) {
                Split(PixelAt(*e, 0, std::clamp(row, 0, h - 1)), mid, w, stride, alpha);
                for (int c = 0; c < planes; ++c) {
                    float* plane = mid + c * stride;
                    for (int i = 1; i <= radius; ++i) {
                        plane[-i] = plane[0];
                        plane[w - 1 + i] = plane[w - 1];
                    }
                }
                TapSum(mid, left.data(), right.data(), weights.data(), radius, slot(row), n);
            };
            const int ownFrom = from > 0 ? from + radius : from, ownTo = to < h ? to - radius : to;
            auto write = [&](int y, const float* rowSums) {
                const bool own = y >= ownFrom && y < ownTo;
                Join(rowSums, own ? PixelAt(*e, 0, y) : g_BlurHeld.data() + static_cast<size_t>(y) * w, w, stride,
                     alpha);
                g_BlurHeldRows[y] = !own;
            };
            for (int row = from - radius; row < from + radius; ++row) across(row);
            // Output rows two at a time where the radius has its own steps, else one by one.
            const int step = radius <= kFixedRadii ? 2 : 1;
            for (int y = from; y < to; y += step) {
                const int count = std::min(step, to - y);
                for (int i = 0; i < count; ++i) across(y + i + radius);
                for (int k = 0; k < 2 * radius + count; ++k) rows[k] = slot(y - radius + k);
                if (count == 2) {
                    TapPair(rows.data(), weights.data(), radius, sums.data(), sums.data() + n, n);
                    write(y, sums.data());
                    write(y + 1, sums.data() + n);
                } else {
                    for (int t = 1; t <= radius; ++t) {
                        above[t] = rows[radius - t];
                        below[t] = rows[radius + t];
                    }
                    TapSum(rows[radius], above.data(), below.data(), weights.data(), radius, sums.data(), n);
                    write(y, sums.data());
                }
            }
        },
        kBandsPerThread);
    for (int y = 0; y < h; ++y)
        if (g_BlurHeldRows[y]) std::memcpy(PixelAt(*e, 0, y), g_BlurHeld.data() + static_cast<size_t>(y) * w, rowBytes);
    return 0;
}

namespace {
// Applies a per-channel table to the straight colours of every pixel.
int ApplyTable(int image, const uint8_t table[256]) {
    if (GpuApplyTable(image, table)) return 0;
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    FinishDrawBatchFor(e->store.get());
    MarkWritten(*e->store);
    for (int y = 0; y < e->height; ++y) {
        uint32_t* row = PixelAt(*e, 0, y);
        for (int x = 0; x < e->width; ++x) {
            uint32_t p = e->store->alpha ? UnpremultiplyPixel(row[x]) : (row[x] | 0xFF000000u);
            uint32_t out = (p & 0xFF000000u) | uint32_t(table[(p >> 16) & 255]) << 16 |
                           uint32_t(table[(p >> 8) & 255]) << 8 | table[p & 255];
            row[x] = e->store->alpha ? PremultiplyPixel(out) : out;
        }
    }
    return 0;
}
}  // namespace

int ApplyInvertFilter(int image) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    return ApplyTable(image, table);
}

int ApplyLevelFilter(int image, int inLow, int inHigh, int gammaPercent, int outLow, int outHigh) {
    inLow = std::clamp(inLow, 0, 255);
    inHigh = std::clamp(inHigh, 0, 255);
    outLow = std::clamp(outLow, 0, 255);
    outHigh = std::clamp(outHigh, 0, 255);
    const double gamma = std::max(gammaPercent, 1) / 100.0;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        double t = inHigh > inLow ? std::clamp((i - inLow) / double(inHigh - inLow), 0.0, 1.0)
                                  : (i >= inHigh ? 1.0 : 0.0);
        t = std::pow(t, 1.0 / gamma);
        table[i] = static_cast<uint8_t>(std::clamp(std::lround(outLow + t * (outHigh - outLow)), 0L, 255L));
    }
    return ApplyTable(image, table);
}
