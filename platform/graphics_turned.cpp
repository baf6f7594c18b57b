// Sampling of turned images: the same pixels as pixman's affine fetches, whose only paths for a
// turn are scalar ones. Smooth with or without repeat, the four taps of a pixel weighed in vector
// registers; nearest with repeat (tiles), the position kept within one copy instead of a division
// per pixel.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/graphics_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
// pixman weighs with 7 bits: w = (x >> 9) & 127 of the position less half a pixel. Its sum over
// 8-bit weights (2w) then >> 16 equals the sum over 7-bit weights >> 14, and the vertical sums of
// the latter fit in signed 16 bits (255 x 128). The vector forms below give the same; this one
// serves where the processor has no SSE2.
[[maybe_unused]] inline uint32_t Bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int dx, int dy) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t left = ((tl >> shift) & 255) * (128 - dy) + ((bl >> shift) & 255) * dy;
        const uint32_t right = ((tr >> shift) & 255) * (128 - dy) + ((br >> shift) & 255) * dy;
        out |= ((left * (128 - dx) + right * dx) >> 14) << shift;
    }
    return out;
}

// One texel; nothing outside the image.
inline uint32_t Texel(const TurnedSource& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    return s.pixels[static_cast<ptrdiff_t>(y) * s.stride + x] | s.opaqueBits;
}

#if defined(__SSE2__)
// Bilinear of the texel pairs (left, right) of the top and bottom rows, as Bilinear gives it.
inline uint32_t BilinearPairs(__m128i top, __m128i bottom, int dx, int dy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_unpacklo_epi8(top, zero), b = _mm_unpacklo_epi8(bottom, zero);
    // Left and right texel columns, then the pairs (left, right) of each channel.
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<int16_t>(128 - dy))),
                                    _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<int16_t>(dy))));
    const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
    const __m128i weights = _mm_set1_epi32((dx << 16) | (128 - dx));
    __m128i sum = _mm_srli_epi32(_mm_madd_epi16(pairs, weights), 14);
    sum = _mm_packs_epi32(sum, sum);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, sum)));
}
#endif

// Bilinear of four texels that lie apart in memory.
inline uint32_t BilinearOf(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int dx, int dy) {
#if defined(__SSE2__)
    return BilinearPairs(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(tl)), _mm_cvtsi32_si128(static_cast<int>(tr))),
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(bl)), _mm_cvtsi32_si128(static_cast<int>(br))), dx, dy);
#else
    return Bilinear(tl, tr, bl, br, dx, dy);
#endif
}

// One pixel of a row whose four taps may lie partly or wholly off the image.
inline uint32_t EdgeSample(const TurnedSource& s, int32_t fx, int32_t fy) {
    const int x1 = fx >> 16, y1 = fy >> 16;
    if (x1 < -1 || y1 < -1 || x1 >= s.width || y1 >= s.height) return 0;
    return BilinearOf(Texel(s, x1, y1), Texel(s, x1 + 1, y1), Texel(s, x1, y1 + 1), Texel(s, x1 + 1, y1 + 1),
                      (fx >> 9) & 127, (fy >> 9) & 127);
}

// `n` pixels whose four taps all lie on the image, one at a time.
void FetchInnerNarrow(const TurnedSource& s, int32_t fx, int32_t fy, int32_t ux, int32_t uy, uint32_t* out, int n) {
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(s.opaqueBits));
#endif
    for (int i = 0; i < n; ++i, fx += ux, fy += uy) {
        const uint32_t* top = s.pixels + static_cast<ptrdiff_t>(fy >> 16) * s.stride + (fx >> 16);
        const uint32_t* bottom = top + s.stride;
        const int dx = (fx >> 9) & 127, dy = (fy >> 9) & 127;
#if defined(__SSE2__)
        out[i] = BilinearPairs(_mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), opaque),
                               _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), opaque), dx, dy);
#else
        out[i] = Bilinear(top[0] | s.opaqueBits, top[1] | s.opaqueBits, bottom[0] | s.opaqueBits,
                          bottom[1] | s.opaqueBits, dx, dy);
#endif
    }
}

#if defined(__x86_64__)
const bool kWideFetch = __builtin_cpu_supports("avx2");
#endif

// The target row `dst` with `n` samples blended over it (or added to it): each sample times p / 255
// first, then, over, the target times one less the sample's alpha; bytes added with saturation.
// What the library's operators give, with their rounding.
__attribute__((always_inline)) inline void BlendRowWith(uint32_t* src, uint32_t* dst, int n, bool add, uint32_t p) {
    if (p < 255)
        for (int i = 0; i < n; ++i) src[i] = ScalePixel(src[i], p);
    if (!add)
        for (int i = 0; i < n; ++i) dst[i] = ScalePixel(dst[i], 255 - (src[i] >> 24));
    auto* d = reinterpret_cast<uint8_t*>(dst);
    const auto* a = reinterpret_cast<const uint8_t*>(src);
    for (int k = 0; k < 4 * n; ++k) d[k] = static_cast<uint8_t>(std::min(d[k] + a[k], 255));
}
void BlendRowNarrow(uint32_t* src, uint32_t* dst, int n, bool add, uint32_t p) { BlendRowWith(src, dst, n, add, p); }
#if defined(__x86_64__)
__attribute__((target("avx2"))) void BlendRowWide(uint32_t* src, uint32_t* dst, int n, bool add, uint32_t p) {
    BlendRowWith(src, dst, n, add, p);
}
#endif
void BlendRow(uint32_t* src, uint32_t* dst, int n, bool add, uint32_t p) {
#if defined(__x86_64__)
    if (kWideFetch) return BlendRowWide(src, dst, n, add, p);
#endif
    BlendRowNarrow(src, dst, n, add, p);
}
#if defined(__x86_64__)
// Eight sample points go in the lanes in the order 0, 1, 4, 5 | 2, 3, 6, 7, so that each 128-bit
// half holds the pixels whose samples it is given below: pixels 0 and 2 of four in the halves of
// one vector, 1 and 3 in another.
__attribute__((target("avx2"), always_inline)) inline __m256i LaneOrder() {
    return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
}

// The texel pairs of four pixels whose offsets are `at`: pixels 0, 1 in the low half, 2, 3 in the
// high. The offsets are unsigned, so that they widen to addresses for nothing.
__attribute__((target("avx2"), always_inline)) inline __m256i FourPairs(const uint32_t* bits, const uint32_t* at) {
    auto pairs = [bits](uint32_t k, uint32_t l) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + k));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(bits + l)));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(pairs(at[0], at[1])), pairs(at[2], at[3]), 1);
}

// Sums of each channel of one pixel per half, from its top and bottom texel pairs: left and right
// weighed by dx (as words 128 - dx, dx in every dword of `dx`), then top and bottom by dy (likewise),
// >> 14. The sum is exact whatever the order, and each partial one fits in 16 bits (255 x 128).
__attribute__((target("avx2"), always_inline)) inline __m256i WeighPixel(__m256i top, __m256i bottom, __m256i take,
                                                                         __m256i dx, __m256i dy) {
    const __m256i upper = _mm256_madd_epi16(_mm256_shuffle_epi8(top, take), dx);
    const __m256i lower = _mm256_madd_epi16(_mm256_shuffle_epi8(bottom, take), dx);
    return _mm256_srli_epi32(_mm256_madd_epi16(_mm256_or_si256(upper, _mm256_slli_epi32(lower, 16)), dy), 14);
}

// Each 16-bit channel times f / 255, rounded as ScalePixel rounds: (t + (t >> 8)) >> 8 is
// (t x 257) >> 16 for every 16-bit t.
__attribute__((target("avx2"), always_inline)) inline __m256i ScaleWords(__m256i words, __m256i f) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(words, f), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

// What the wide fetch does with its samples: stores them, or blends them into the target row as
// BlendRow does.
enum class RowOp { kStore, kOver, kAdd };

// Four samples from the texel pairs at offsets `at` from `top` and from `bottom` a row below, with the
// weights of eight pixels in LaneOrder: of the four, pixels 0 and 2 sit in their halves' lanes as
// shuffle kEven picks them, 1 and 3 as kOdd.
template <int kEven, int kOdd>
__attribute__((target("avx2"), always_inline)) inline __m256i FourSamples(const uint32_t* top, const uint32_t* bottom,
                                                                          const uint32_t* at, __m256i opaque,
                                                                          __m256i dx, __m256i dy) {
    // A pixel's pair, channel by channel left and right, in words: from the low 8 bytes of a half
    // or from the high 8.
    const __m256i takeLow = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1,
                                             -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
    const __m256i takeHigh = _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1, 12,
                                              -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m256i up = _mm256_or_si256(FourPairs(top, at), opaque);
    const __m256i down = _mm256_or_si256(FourPairs(bottom, at), opaque);
    return _mm256_packs_epi32(WeighPixel(up, down, takeLow, _mm256_shuffle_epi32(dx, kEven),
                                         _mm256_shuffle_epi32(dy, kEven)),
                              WeighPixel(up, down, takeHigh, _mm256_shuffle_epi32(dx, kOdd),
                                         _mm256_shuffle_epi32(dy, kOdd)));
}

// Eight samples whose taps all lie on the image at positions (vx, vy) in LaneOrder, as 16-bit
// channels: pixels 0-3 in `first` (0, 1 in the low half, 2, 3 in the high), 4-7 in `second`.
struct EightSamples {
    __m256i first, second;
};
__attribute__((target("avx2"), always_inline)) inline EightSamples SampleEight(const uint32_t* bits, int stride,
                                                                               __m256i opaque, __m256i vx, __m256i vy) {
    const __m256i seven = _mm256_set1_epi32(127), full = _mm256_set1_epi32(128);
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(vy, 16), _mm256_set1_epi32(stride)),
                                        _mm256_srai_epi32(vx, 16)));
    const uint32_t first[4] = {at[0], at[1], at[4], at[5]}, second[4] = {at[2], at[3], at[6], at[7]};
    const __m256i dx = _mm256_and_si256(_mm256_srai_epi32(vx, 9), seven);
    const __m256i dy = _mm256_and_si256(_mm256_srai_epi32(vy, 9), seven);
    const __m256i dxWeights = _mm256_or_si256(_mm256_slli_epi32(dx, 16), _mm256_sub_epi32(full, dx));
    const __m256i dyWeights = _mm256_or_si256(_mm256_slli_epi32(dy, 16), _mm256_sub_epi32(full, dy));
    const uint32_t* below = bits + stride;
    return EightSamples{FourSamples<0x00, 0x55>(bits, below, first, opaque, dxWeights, dyWeights),
                        FourSamples<0xAA, 0xFF>(bits, below, second, opaque, dxWeights, dyWeights)};
}

// Samples in 16-bit channels (four pixels, as SampleEight orders them) times p / 255 over (or
// added to) the four target pixels `row`, as BlendRow does; sums past 255 saturate in the pack.
template <RowOp kOp>
__attribute__((target("avx2"), always_inline)) inline __m128i BlendFour(__m256i words, __m128i row, uint32_t p) {
    if (p < 255) words = ScaleWords(words, _mm256_set1_epi16(static_cast<int16_t>(p)));
    if constexpr (kOp == RowOp::kStore) {
        return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08));
    } else {
        __m256i target = _mm256_cvtepu8_epi16(row);
        if constexpr (kOp == RowOp::kOver) {
            const __m256i alphas = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7,
                                                    6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
            target = ScaleWords(target, _mm256_sub_epi16(_mm256_set1_epi16(255), _mm256_shuffle_epi8(words, alphas)));
        }
        return _mm256_castsi256_si128(
            _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_add_epi16(words, target), target), 0x08));
    }
}

// As FetchInnerNarrow, eight pixels at a time. Blending, `out` is the target row and the samples
// are taken times p / 255; the last one to seven pixels then go in one more group whose other
// lanes repeat its first position and are neither read nor written in the target.
template <RowOp kOp>
__attribute__((target("avx2"))) void FetchInnerWide(const TurnedSource& s, int32_t fx, int32_t fy, int32_t ux,
                                                    int32_t uy, uint32_t* out, int n, uint32_t p = 255) {
    const uint32_t* bits = s.pixels;
    const int stride = s.stride;
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(s.opaqueBits));
    // Positions wrap as int32 does; those of the pixels taken here are exact.
    __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(fx), _mm256_mullo_epi32(LaneOrder(), _mm256_set1_epi32(ux)));
    __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(fy), _mm256_mullo_epi32(LaneOrder(), _mm256_set1_epi32(uy)));
    const __m256i stepX = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(ux) * 8u));
    const __m256i stepY = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(uy) * 8u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const EightSamples e = SampleEight(bits, stride, opaque, vx, vy);
        auto* row = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(row, BlendFour<kOp>(e.first, _mm_loadu_si128(row), p));
        _mm_storeu_si128(row + 1, BlendFour<kOp>(e.second, _mm_loadu_si128(row + 1), p));
        vx = _mm256_add_epi32(vx, stepX);
        vy = _mm256_add_epi32(vy, stepY);
    }
    if (i == n) return;
    if constexpr (kOp == RowOp::kStore) {
        FetchInnerNarrow(s, _mm256_cvtsi256_si32(vx), _mm256_cvtsi256_si32(vy), ux, uy, out + i, n - i);
    } else {
        const __m256i left = _mm256_set1_epi32(n - i);
        const __m256i lanes = _mm256_cmpgt_epi32(left, LaneOrder());
        vx = _mm256_blendv_epi8(_mm256_broadcastd_epi32(_mm256_castsi256_si128(vx)), vx, lanes);
        vy = _mm256_blendv_epi8(_mm256_broadcastd_epi32(_mm256_castsi256_si128(vy)), vy, lanes);
        const EightSamples e = SampleEight(bits, stride, opaque, vx, vy);
        auto* row = reinterpret_cast<int*>(out + i);
        const __m256i pixels = _mm256_cmpgt_epi32(left, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256i target = _mm256_maskload_epi32(row, pixels);
        const __m128i first = BlendFour<kOp>(e.first, _mm256_castsi256_si128(target), p);
        const __m128i second = BlendFour<kOp>(e.second, _mm256_extracti128_si256(target, 1), p);
        _mm256_maskstore_epi32(row, pixels, _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1));
    }
}
#endif

void FetchInner(const TurnedSource& s, int32_t fx, int32_t fy, int32_t ux, int32_t uy, uint32_t* out, int n) {
#if defined(__x86_64__)
    if (kWideFetch) return FetchInnerWide<RowOp::kStore>(s, fx, fy, ux, uy, out, n);
#endif
    FetchInnerNarrow(s, fx, fy, ux, uy, out, n);
}

// Steps [from, to) of a row.
struct Steps {
    int from = 0, to = 0;
    Steps Within(const Steps& o) const { return Steps{std::max(from, o.from), std::max(std::min(to, o.to), from)}; }
};

// How the sample point moves from one pixel of a target row to the next, on each axis, with the
// inverse steps for estimates.
struct RowWalk {
    int32_t ux, uy;
    double perX, perY;  // 1 / ux, 1 / uy; 0 for no step
    explicit RowWalk(const TurnedSource& s)
        : ux(s.transform.matrix[0][0]),
          uy(s.transform.matrix[1][0]),
          perX(ux ? 1.0 / ux : 0),
          perY(uy ? 1.0 / uy : 0) {}
};

// The steps i in [0, n) at which lo <= (f + i u) >> 16 <= hi: one run, as f + i u moves one way.
// Estimated in floating point, then settled exactly on the neighbouring steps.
inline Steps StepsBetween(int64_t f, int64_t u, double perStep, int64_t lo, int64_t hi, int n) {
    const int64_t low = lo * 65536, high = hi * 65536 + 65535;
    if (u == 0) return f >= low && f <= high ? Steps{0, n} : Steps{};
    auto before = [&](int64_t i) { return u > 0 ? f + i * u < low : f + i * u > high; };
    auto after = [&](int64_t i) { return u > 0 ? f + i * u > high : f + i * u < low; };
    if (n <= 0 || before(n - 1) || after(0)) return Steps{};
    auto estimate = [&](int64_t edge, int64_t least) {
        return std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(edge - f) * perStep), least, n);
    };
    int64_t from = estimate(u > 0 ? low : high, 0);
    while (from > 0 && !before(from - 1)) --from;
    while (from < n && before(from)) ++from;
    int64_t to = estimate(u > 0 ? high : low, from);
    while (to > from && after(to - 1)) --to;
    while (to < n && !after(to)) ++to;
    return Steps{static_cast<int>(from), static_cast<int>(to)};
}

// The steps of a row whose taps lie between texels lo and the size less `hiLess` on both axes.
inline Steps TapsBetween(const TurnedSource& s, const RowWalk& walk, int32_t fx, int32_t fy, int lo, int hiLess,
                         int n) {
    return StepsBetween(fx, walk.ux, walk.perX, lo, s.width - hiLess, n)
        .Within(StepsBetween(fy, walk.uy, walk.perY, lo, s.height - hiLess, n));
}

// `n` pixels of one target row, starting at source position (fx, fy) less half a pixel: the run
// whose four taps all lie on the image in vectors, the rest one by one.
void FetchRow(const TurnedSource& s, const RowWalk& walk, int32_t fx, int32_t fy, uint32_t* out, int n) {
    const Steps inner = TapsBetween(s, walk, fx, fy, 0, 2, n);
    auto at = [&](int64_t i, int32_t f, int32_t u) { return static_cast<int32_t>(f + i * u); };
    for (int i = 0; i < inner.from; ++i) out[i] = EdgeSample(s, at(i, fx, walk.ux), at(i, fy, walk.uy));
    FetchInner(s, at(inner.from, fx, walk.ux), at(inner.from, fy, walk.uy), walk.ux, walk.uy, out + inner.from,
               inner.to - inner.from);
    for (int i = std::max(inner.to, inner.from); i < n; ++i)
        out[i] = EdgeSample(s, at(i, fx, walk.ux), at(i, fy, walk.uy));
}

// A position on a repeated image kept within one copy: `at` in [0, size) of 16.16 fixed point,
// moved by `step`. Whole copies change neither the texel (taken modulo the size) nor the weight
// (the fraction), so this is the library's position folded.
struct Wrapped {
    int64_t at, step, size;
    Wrapped(int64_t start, int64_t stepBy, int pixels)
        : step(stepBy % (int64_t{pixels} << 16)), size(int64_t{pixels} << 16) {
        at = start % size;
        if (at < 0) at += size;
        if (step < 0) step += size;  // a forward step of less than one copy
    }
    int Texel() const { return static_cast<int>(at >> 16); }
    int Weight() const { return static_cast<int>(at >> 9) & 127; }
    void Next() {
        at += step;
        if (at >= size) at -= size;
    }
};

// `n` pixels of one target row of a repeated image: nearest from the sample point (fx, fy) less
// one unit, or smooth from it less half a pixel; stepping (ux, uy).
void FetchRowRepeated(const TurnedSource& s, int64_t fx, int64_t fy, int32_t ux, int32_t uy, uint32_t* out, int n) {
    const int64_t back = s.smooth ? pixman_fixed_1 / 2 : pixman_fixed_e;
    Wrapped x(fx - back, ux, s.width), y(fy - back, uy, s.height);
    if (!s.smooth) {
        for (int i = 0; i < n; ++i, x.Next(), y.Next())
            out[i] = s.pixels[static_cast<ptrdiff_t>(y.Texel()) * s.stride + x.Texel()] | s.opaqueBits;
        return;
    }
    for (int i = 0; i < n; ++i, x.Next(), y.Next()) {
        const int x1 = x.Texel(), y1 = y.Texel();
        const int x2 = x1 + 1 == s.width ? 0 : x1 + 1, y2 = y1 + 1 == s.height ? 0 : y1 + 1;
        const uint32_t* top = s.pixels + static_cast<ptrdiff_t>(y1) * s.stride;
        const uint32_t* bottom = s.pixels + static_cast<ptrdiff_t>(y2) * s.stride;
        out[i] = BilinearOf(top[x1] | s.opaqueBits, top[x2] | s.opaqueBits, bottom[x1] | s.opaqueBits,
                            bottom[x2] | s.opaqueBits, x.Weight(), y.Weight());
    }
}

constexpr int64_t kSafe = int64_t{1} << 30;

bool g_OwnSampler = true;
}  // namespace

void SetTurnedSampler(bool own) {
    ComposeDrawBatch();
    g_OwnSampler = own;
}

bool DescribeTurned(pixman_image_t* view, const pixman_transform_t& t, pixman_filter_t filter, bool repeat,
                    TurnedSource& out) {
    out = TurnedSource{};
    if (!g_OwnSampler || !view) return false;
    // Nearest sampling without repeat keeps the library's path, which is no slower.
    if (filter != PIXMAN_FILTER_BILINEAR && (filter != PIXMAN_FILTER_NEAREST || !repeat)) return false;
    // Affine and truly turned: scales and flips keep pixman's own (vector) paths.
    if (t.matrix[2][0] != 0 || t.matrix[2][1] != 0 || t.matrix[2][2] != pixman_fixed_1) return false;
    if (t.matrix[0][1] == 0 && t.matrix[1][0] == 0) return false;
    const pixman_format_code_t format = pixman_image_get_format(view);
    if (format != PIXMAN_a8r8g8b8 && format != PIXMAN_x8r8g8b8) return false;
    out.pixels = pixman_image_get_data(view);
    out.width = pixman_image_get_width(view);
    out.height = pixman_image_get_height(view);
    out.stride = pixman_image_get_stride(view) / 4;
    out.opaqueBits = format == PIXMAN_x8r8g8b8 ? 0xFF000000u : 0;
    out.transform = t;
    out.smooth = filter == PIXMAN_FILTER_BILINEAR;
    out.repeat = repeat;
    static std::atomic<uint64_t> described{0};
    out.draw = described.fetch_add(1, std::memory_order_relaxed) + 1;
    // Texel offsets, the bordered copy's included, fit in 32 bits.
    return out.pixels && out.width > 0 && out.height > 0 &&
           (int64_t{out.stride} + 2) * (int64_t{out.height} + 2) < (int64_t{1} << 31);
}

namespace {
// The sample point of target pixel (x, y) as pixman finds it; false when it, or the point `w`
// pixels on, leaves the range where pixman's fixed-point steps stay exact.
bool RowStart(const TurnedSource& s, int x, int y, int w, pixman_vector_t& v) {
    const int32_t ux = s.transform.matrix[0][0], uy = s.transform.matrix[1][0];
    v = pixman_vector_t{
        {pixman_int_to_fixed(x) + pixman_fixed_1 / 2, pixman_int_to_fixed(y) + pixman_fixed_1 / 2, pixman_fixed_1}};
    if (!pixman_transform_point_3d(&s.transform, &v)) return false;
    for (int64_t p :
         {int64_t{v.vector[0]}, int64_t{v.vector[1]}, v.vector[0] + int64_t{ux} * w, v.vector[1] + int64_t{uy} * w})
        if (p < -kSafe || p > kSafe) return false;
    return true;
}
}  // namespace

bool TurnedFetchFits(const TurnedSource& s, int x, int y, int w, int h) {
    // The points move linearly with the row, so the first and last rows bound the others.
    pixman_vector_t v;
    return h <= 0 || (RowStart(s, x, y, w, v) && RowStart(s, x, y + h - 1, w, v));
}

bool FetchTurned(const TurnedSource& s, int x, int y, int w, int h, uint32_t* out, int outStride) {
    const int32_t ux = s.transform.matrix[0][0], uy = s.transform.matrix[1][0];
    const RowWalk walk(s);
    for (int row = 0; row < h; ++row) {
        pixman_vector_t v;
        if (!RowStart(s, x, y + row, w, v)) return false;
        uint32_t* rowOut = out + static_cast<ptrdiff_t>(row) * outStride;
        if (s.repeat) {
            FetchRowRepeated(s, v.vector[0], v.vector[1], ux, uy, rowOut, w);
            continue;
        }
        FetchRow(s, walk, v.vector[0] - pixman_fixed_1 / 2, v.vector[1] - pixman_fixed_1 / 2, rowOut, w);
    }
    return true;
}

namespace {
// `n` samples whose four taps all lie on the image blended into the target row `dst`; `scratch`
// holds n pixels.
void BlendInner(const TurnedSource& s, int32_t fx, int32_t fy, int32_t ux, int32_t uy, uint32_t* dst, int n, bool add,
                uint32_t p, uint32_t* scratch) {
#if defined(__x86_64__)
    if (kWideFetch) {
        if (add) return FetchInnerWide<RowOp::kAdd>(s, fx, fy, ux, uy, dst, n, p);
        return FetchInnerWide<RowOp::kOver>(s, fx, fy, ux, uy, dst, n, p);
    }
#endif
    FetchInnerNarrow(s, fx, fy, ux, uy, scratch, n);
    BlendRow(scratch, dst, n, add, p);
}
// Texels [x0, x1] x [y0, y1], inclusive.
struct TexelBox {
    int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    int64_t Width() const { return x1 - x0 + 1; }
    int64_t Height() const { return y1 - y0 + 1; }
    bool Empty() const { return x1 < x0 || y1 < y0; }
};

// How the sample points of target pixels walk: (x, y) of the first pixel of the first row, each
// row's first one `down` on from the last.
struct SampleGrid {
    int64_t x, y;
    int32_t downX, downY;
};

// The texels that samples of a w x h grid reaching the image tap, with the texel of nothing around
// the image where they reach past it: the points move linearly, so the corners bound them.
TexelBox TappedTexels(const TurnedSource& s, const SampleGrid& g, int w, int h) {
    const int32_t ux = s.transform.matrix[0][0], uy = s.transform.matrix[1][0];
    TexelBox box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (int64_t row : {0, h - 1})
        for (int64_t col : {0, w - 1}) {
            const int64_t x = (g.x + row * g.downX + col * ux) >> 16, y = (g.y + row * g.downY + col * uy) >> 16;
            box = TexelBox{std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
        }
    return TexelBox{std::max<int64_t>(box.x0, -1), std::max<int64_t>(box.y0, -1),
                    std::min<int64_t>(box.x1 + 1, s.width), std::min<int64_t>(box.y1 + 1, s.height)};
}

// The image with a border of nothing around it and its opaque bits set, on which every sample
// that reaches the image has all four taps: one a thread for the draw `draw`, its rows copied as
// the draw's boxes first tap them.
struct BorderedCopy {
    uint64_t draw = 0;
    std::vector<uint32_t> texels;
    int from = 0, to = 0;  // rows [from, to) written, the border's counted

    TurnedSource Source(const TurnedSource& s) const {
        TurnedSource out = s;
        out.pixels = texels.data();
        out.width = out.stride = s.width + 2;
        out.height = s.height + 2;
        out.opaqueBits = 0;
        return out;
    }
    // Rows [rowsFrom, rowsTo) of the bordered image written, and every row between them and those
    // already there; false, with nothing written, where that copies more than `most` texels.
    bool Cover(const TurnedSource& s, int rowsFrom, int rowsTo, int64_t most) {
        const int width = s.width + 2;
        if (from == to) from = to = rowsFrom;
        const int lo = std::min(from, rowsFrom), hi = std::max(to, rowsTo);
        if (int64_t{(hi - lo) - (to - from)} * width > most) return false;
        const uint32_t opaque = s.opaqueBits;
        auto write = [&](int first, int last) {
            for (int row = first; row < last; ++row) {
                uint32_t* out = texels.data() + static_cast<ptrdiff_t>(row) * width;
                if (row == 0 || row == s.height + 1) {
                    std::fill_n(out, width, 0u);
                    continue;
                }
                const uint32_t* in = s.pixels + static_cast<ptrdiff_t>(row - 1) * s.stride;
                out[0] = out[width - 1] = 0;
                for (int x = 0; x < width - 2; ++x) out[x + 1] = in[x] | opaque;
            }
        };
        write(lo, from);
        write(to, hi);
        from = lo, to = hi;
        return true;
    }
};

// Each row's samples whose taps reach the image, blended from the copy `padded` of texels `box`.
void BlendPadded(const TurnedSource& s, const TurnedSource& padded, const TexelBox& box, SampleGrid g,
                 const DrawRect& c, ImageEntry& target, bool add, uint32_t p) {
    const RowWalk walk(s);
    thread_local std::vector<uint32_t> samples;
    for (int y = c.y1; y < c.y2; ++y, g.x += g.downX, g.y += g.downY) {
        // Past the image's outline by a texel every sample is nothing, which leaves the target as
        // it is.
        const Steps reach =
            TapsBetween(s, walk, static_cast<int32_t>(g.x), static_cast<int32_t>(g.y), -1, 1, c.x2 - c.x1);
        const int n = reach.to - reach.from;
        if (n <= 0) continue;
        if (samples.size() < static_cast<size_t>(n)) samples.resize(static_cast<size_t>(n));
        const int64_t x = g.x + int64_t{reach.from} * walk.ux - box.x0 * 65536;
        const int64_t yy = g.y + int64_t{reach.from} * walk.uy - box.y0 * 65536;
        BlendInner(padded, static_cast<int32_t>(x), static_cast<int32_t>(yy), walk.ux, walk.uy,
                   PixelAt(target, c.x1 + reach.from, y), n, add, p, samples.data());
    }
}

// As BlendPadded from the image itself: the samples with a tap off it one by one.
void BlendEdged(const TurnedSource& s, SampleGrid g, const DrawRect& c, ImageEntry& target, bool add, uint32_t p) {
    const int w = c.x2 - c.x1;
    const RowWalk walk(s);
    thread_local std::vector<uint32_t> samples;
    if (samples.size() < static_cast<size_t>(w)) samples.resize(static_cast<size_t>(w));
    for (int y = c.y1; y < c.y2; ++y, g.x += g.downX, g.y += g.downY) {
        const auto fx = static_cast<int32_t>(g.x), fy = static_cast<int32_t>(g.y);
        const Steps reach = TapsBetween(s, walk, fx, fy, -1, 1, w);
        if (reach.to <= reach.from) continue;
        // Within the outline by a texel, all four taps lie on the image.
        const Steps inner = TapsBetween(s, walk, fx, fy, 0, 2, w);
        uint32_t* row = PixelAt(target, c.x1, y);
        auto at = [](int64_t i, int32_t f, int32_t u) { return static_cast<int32_t>(f + i * u); };
        auto edge = [&](int from, int to) {
            for (int i = from; i < to; ++i) samples[i - from] = EdgeSample(s, at(i, fx, walk.ux), at(i, fy, walk.uy));
            BlendRow(samples.data(), row + from, to - from, add, p);
        };
        if (inner.to <= inner.from) {
            edge(reach.from, reach.to);
            continue;
        }
        edge(reach.from, inner.from);
        BlendInner(s, at(inner.from, fx, walk.ux), at(inner.from, fy, walk.uy), walk.ux, walk.uy, row + inner.from,
                   inner.to - inner.from, add, p, samples.data());
        edge(inner.to, reach.to);
    }
}
}  // namespace

bool BlendTurned(const TurnedSource& s, int dx, int dy, const DrawRect& c, ImageEntry& target, bool add, uint32_t p) {
    const int w = c.x2 - c.x1, h = c.y2 - c.y1;
    if (c.Empty() || s.repeat || !TurnedFetchFits(s, c.x1 + dx, c.y1 + dy, w, h)) return false;
    // The first row's sample point as the library finds it; each next row's lies one column of the
    // transform on, as the library's rounding of a whole-pixel step adds nothing.
    pixman_vector_t v;
    RowStart(s, c.x1 + dx, c.y1 + dy, w, v);
    const SampleGrid grid{v.vector[0] - pixman_fixed_1 / 2, v.vector[1] - pixman_fixed_1 / 2, s.transform.matrix[0][1],
                          s.transform.matrix[1][1]};
    const TexelBox box = TappedTexels(s, grid, w, h);
    if (box.Empty()) return true;
    // The bordered copy takes every sample in vectors. It is kept for the draw's next boxes, and
    // made only where copying its texels costs less than drawing the box (a texel copied costs a
    // fraction of a pixel sampled and blended); a draw into its own image reads it as it changes.
    const uint32_t* targetPixels = target.store->pixels.data();
    const int64_t most = 8 * int64_t{w} * h + 4096;
    thread_local BorderedCopy copy;
    if (s.pixels >= targetPixels && s.pixels < targetPixels + target.store->pixels.size()) {
        BlendEdged(s, grid, c, target, add, p);
        return true;
    }
    if (copy.draw != s.draw) {
        if (box.Height() * (s.width + 2) > most) {
            BlendEdged(s, grid, c, target, add, p);
            return true;
        }
        copy.draw = s.draw;
        copy.from = copy.to = 0;
        // A large copy is not kept past the draw that needs it.
        const size_t size = static_cast<size_t>(s.width + 2) * (s.height + 2);
        if (copy.texels.capacity() > std::max<size_t>(2 * size, size_t{1} << 20))
            std::vector<uint32_t>().swap(copy.texels);
        copy.texels.resize(size);
    }
    if (copy.Cover(s, static_cast<int>(box.y0) + 1, static_cast<int>(box.y1) + 2, most))
        BlendPadded(s, copy.Source(s), TexelBox{-1, -1, s.width, s.height}, grid, c, target, add, p);
    else BlendEdged(s, grid, c, target, add, p);
    return true;
}
