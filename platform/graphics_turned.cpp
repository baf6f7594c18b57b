// Sampling of turned images: the same pixels as pixman's affine fetches, whose only paths for a
// turn are scalar ones. Smooth with or without repeat, the four taps of a pixel weighed in vector
// registers; nearest with repeat (tiles), the position kept within one copy instead of a division
// per pixel.
#include <cstdint>
#include <cstring>

#include "platform/graphics_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// pixman weighs with 7 bits: w = (x >> 9) & 127 of the position less half a pixel. Its sum over
// 8-bit weights (2w) then >> 16 equals the sum over 7-bit weights >> 14, and the vertical sums of
// the latter fit in signed 16 bits (255 x 128).
inline uint32_t Bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, int dx, int dy) {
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

// `n` pixels of one target row, starting at source position (fx, fy) less half a pixel, stepping
// (ux, uy).
void FetchRow(const TurnedSource& s, int32_t fx, int32_t fy, int32_t ux, int32_t uy, uint32_t* out, int n) {
    const uint32_t innerW = static_cast<uint32_t>(s.width - 1), innerH = static_cast<uint32_t>(s.height - 1);
#if defined(__SSE2__)
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(s.opaqueBits));
#endif
    for (int i = 0; i < n; ++i, fx += ux, fy += uy) {
        const int x1 = fx >> 16, y1 = fy >> 16;
        const int dx = (fx >> 9) & 127, dy = (fy >> 9) & 127;
        if (static_cast<uint32_t>(x1) < innerW && static_cast<uint32_t>(y1) < innerH) {
            const uint32_t* top = s.pixels + static_cast<ptrdiff_t>(y1) * s.stride + x1;
            const uint32_t* bottom = top + s.stride;
#if defined(__SSE2__)
            out[i] = BilinearPairs(_mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), opaque),
                                   _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), opaque), dx,
                                   dy);
#else
            out[i] = Bilinear(top[0] | s.opaqueBits, top[1] | s.opaqueBits, bottom[0] | s.opaqueBits,
                              bottom[1] | s.opaqueBits, dx, dy);
#endif
        } else if (x1 < -1 || y1 < -1 || x1 >= s.width || y1 >= s.height) {
            out[i] = 0;
        } else {
            out[i] = Bilinear(Texel(s, x1, y1), Texel(s, x1 + 1, y1), Texel(s, x1, y1 + 1), Texel(s, x1 + 1, y1 + 1),
                              dx, dy);
        }
    }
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
    return out.pixels && out.width > 0 && out.height > 0;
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
    for (int row = 0; row < h; ++row) {
        pixman_vector_t v;
        if (!RowStart(s, x, y + row, w, v)) return false;
        uint32_t* rowOut = out + static_cast<ptrdiff_t>(row) * outStride;
        if (s.repeat) {
            FetchRowRepeated(s, v.vector[0], v.vector[1], ux, uy, rowOut, w);
            continue;
        }
        FetchRow(s, v.vector[0] - pixman_fixed_1 / 2, v.vector[1] - pixman_fixed_1 / 2, ux, uy, rowOut, w);
    }
    return true;
}
