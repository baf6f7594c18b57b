// The draw state and the compositor every draw goes through.
#include <algorithm>
#include <cmath>

#include "platform/graphics_gl.h"

namespace {
inline uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

pixman_image_t* Solid(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    pixman_color_t c;
    c.alpha = static_cast<uint16_t>(a * 257);
    c.red = static_cast<uint16_t>(r * 257);
    c.green = static_cast<uint16_t>(g * 257);
    c.blue = static_cast<uint16_t>(b * 257);
    return pixman_image_create_solid_fill(&c);
}

// Multiply (the separable blend: s x d + s x (1 - da) + d x (1 - sa)) into a target that keeps
// alpha; `src` rows are premultiplied, alpha read as 255 when `srcOpaque`.
void MultiplyRowsKeepingAlpha(uint32_t p, const uint32_t* src, int srcStride, bool srcOpaque, ImageEntry& target,
                              DrawRect c) {
    const uint32_t opaqueBits = srcOpaque ? 0xFF000000u : 0;
    for (int y = c.y1; y < c.y2; ++y) {
        const uint32_t* s = src + static_cast<ptrdiff_t>(y - c.y1) * srcStride;
        uint32_t* d = PixelAt(target, c.x1, y);
        for (int i = 0; i < c.x2 - c.x1; ++i) {
            const uint32_t sp = s[i] | opaqueBits;
            const uint32_t rawA = sp >> 24;
            const uint32_t sa = Div255(rawA * p);
            if (sa == 0) continue;
            const uint32_t dp = d[i];
            const uint32_t da = dp >> 24;
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const uint32_t sc = Div255(std::min((sp >> shift) & 255, rawA) * p);
                const uint32_t dc = (dp >> shift) & 255;
                uint32_t v = Div255(sc * dc) + Div255(sc * (255 - da)) + Div255(dc * (255 - sa));
                out |= std::min(v, 255u) << shift;
            }
            d[i] = out | std::min(sa + Div255(da * (255 - sa)), 255u) << 24;
        }
    }
}

void BlendOwn(BlendMode mode, uint32_t p, const uint32_t* src, int srcStride, bool srcOpaque, ImageEntry& target,
              DrawRect c) {
    const bool keepAlpha = target.store->alpha;
    if ((mode == BlendMode::Mul || mode == BlendMode::MulAlpha) && keepAlpha) {
        MultiplyRowsKeepingAlpha(p, src, srcStride, srcOpaque, target, c);
        return;
    }
    // Row at a time: the source scaled by p first, then loops simple enough to vectorise.
    const int w = c.x2 - c.x1;
    const uint32_t opaqueBits = srcOpaque ? 0xFF000000u : 0;
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int y = c.y1; y < c.y2; ++y) {
        const uint32_t* s = src + static_cast<ptrdiff_t>(y - c.y1) * srcStride;
        uint32_t* d = PixelAt(target, c.x1, y);
        for (int i = 0; i < w; ++i) row[i] = p == 255 ? (s[i] | opaqueBits) : ScalePixel(s[i] | opaqueBits, p);
        if (mode == BlendMode::Sub) {
            for (int i = 0; i < w; ++i) row[i] &= 0xFFFFFFu;  // alpha stays
            auto* db = reinterpret_cast<uint8_t*>(d);
            const auto* sb = reinterpret_cast<const uint8_t*>(row.data());
            for (int i = 0; i < w * 4; ++i) db[i] = db[i] > sb[i] ? static_cast<uint8_t>(db[i] - sb[i]) : 0;
        } else if (mode == BlendMode::InvSrc) {
            for (int i = 0; i < w; ++i) {
                uint32_t sa = row[i] >> 24;
                uint32_t inv = sa * 0x01010101u - (row[i] & 0xFFFFFFu);
                uint32_t out = inv + ScalePixel(d[i], 255 - sa);
                d[i] = keepAlpha ? out : (out | 0xFF000000u);
            }
        } else {
            // Multiply over an opaque target: each channel times (s + 255 - sa) / 255.
            for (int i = 0; i < w; ++i) {
                uint32_t sa = row[i] >> 24;
                row[i] = 0xFF000000u | ((row[i] & 0xFFFFFFu) + (255 - sa) * 0x010101u);
            }
            auto* db = reinterpret_cast<uint8_t*>(d);
            const auto* fb = reinterpret_cast<const uint8_t*>(row.data());
            for (int i = 0; i < w * 4; ++i) {
                uint16_t v = static_cast<uint16_t>(db[i] * fb[i] + 128);
                db[i] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
            }
        }
    }
}

// row[i] = s[i] x f[i] / 255 for each byte of w pixels, alpha then set for `opaque` ones. In wider
// vectors where the processor has them: the loop is one of the frame's full-screen passes.
__attribute__((always_inline)) inline void DarkenRowWith(const uint8_t* s, const uint8_t* f, uint32_t* row, int w,
                                                         bool opaque) {
    auto* d = reinterpret_cast<uint8_t*>(row);
    for (int i = 0; i < 4 * w; ++i) {
        const uint16_t v = static_cast<uint16_t>(s[i] * f[i] + 128);
        d[i] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
    }
    if (opaque)
        for (int i = 0; i < w; ++i) row[i] |= 0xFF000000u;
}
void DarkenRowNarrow(const uint8_t* s, const uint8_t* f, uint32_t* row, int w, bool opaque) {
    DarkenRowWith(s, f, row, w, opaque);
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) void DarkenRowWide(const uint8_t* s, const uint8_t* f, uint32_t* row, int w,
                                                   bool opaque) {
    DarkenRowWith(s, f, row, w, opaque);
}
const bool kWideDarken = __builtin_cpu_supports("avx2");
#endif
void DarkenRow(const uint8_t* s, const uint8_t* f, uint32_t* row, int w, bool opaque = true) {
#if defined(__x86_64__)
    if (kWideDarken) return DarkenRowWide(s, f, row, w, opaque);
#endif
    DarkenRowNarrow(s, f, row, w, opaque);
}

// A row of w pixels' factors for DarkenRow: the draw's brightness on the colour channels, 255 on
// alpha.
const uint8_t* BrightnessFactors(const DrawSettings& settings, int w) {
    thread_local std::vector<uint8_t> factors;
    factors.resize(static_cast<size_t>(w) * 4);
    for (int i = 0; i < w; ++i) {
        factors[4 * i] = static_cast<uint8_t>(settings.brightB);
        factors[4 * i + 1] = static_cast<uint8_t>(settings.brightG);
        factors[4 * i + 2] = static_cast<uint8_t>(settings.brightR);
        factors[4 * i + 3] = 255;
    }
    return factors.data();
}

// Colour channels of h rows of w pixels times the brightness, alpha kept: what pixman's
// source-times-component-alpha colour gives, with its rounding.
void BrightenRows(uint32_t* px, int w, int h, const DrawSettings& settings) {
    const uint8_t* f = BrightnessFactors(settings, w);
    for (int y = 0; y < h; ++y, px += w) DarkenRow(reinterpret_cast<const uint8_t*>(px), f, px, w, false);
}

// row[i] = s[i] (alpha read as 255) x p / 255 + row[i] x (255 - p) / 255, each channel rounded as
// pixman rounds: an opaque source faded over the target. The two parts of a channel add up to at
// most 255, so no channel carries into the next.
__attribute__((always_inline)) inline void FadeRowWith(const uint32_t* s, uint32_t* row, int w, uint32_t p) {
    for (int i = 0; i < w; ++i) row[i] = ScalePixel(s[i] | 0xFF000000u, p) + ScalePixel(row[i], 255 - p);
}
void FadeRowNarrow(const uint32_t* s, uint32_t* row, int w, uint32_t p) { FadeRowWith(s, row, w, p); }
#if defined(__x86_64__)
__attribute__((target("avx2"))) void FadeRowWide(const uint32_t* s, uint32_t* row, int w, uint32_t p) {
    FadeRowWith(s, row, w, p);
}
#endif

// Scratch pixels for prepared layers, kept between draws so that a full-screen pass does not
// allocate (and fault in) a new buffer every time.
std::vector<uint32_t> g_ComposeScratch;

// Layers at least this large are composed in bands, several a thread: the threads share the rows
// out as they finish.
constexpr int64_t kBandedPixels = 1 << 15;

pixman_image_t* ScratchImage(std::vector<uint32_t>& scratch, int w, int h) {
    size_t need = static_cast<size_t>(w) * h;
    if (scratch.size() < need) scratch.resize(need);
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, scratch.data(), w * 4);
}
}  // namespace

void FadeRow(const uint32_t* s, uint32_t* row, int w, uint32_t p) {
#if defined(__x86_64__)
    if (kWideDarken) return FadeRowWide(s, row, w, p);
#endif
    FadeRowNarrow(s, row, w, p);
}

void SetDrawBlendMode(BlendMode mode, int param) {
    g_Graphics.mode = mode;
    g_Graphics.param = std::clamp(param, 0, 255);
}

void GetDrawBlendMode(BlendMode& mode, int& param) {
    mode = g_Graphics.mode;
    param = g_Graphics.param;
}

void SetDrawBrightness(int r, int g, int b) {
    g_Graphics.brightR = std::clamp(r, 0, 255);
    g_Graphics.brightG = std::clamp(g, 0, 255);
    g_Graphics.brightB = std::clamp(b, 0, 255);
}

void SetDrawSampling(int mode) { g_Graphics.sampling = mode <= 0 ? 0 : 1; }
int GetDrawSampling() { return g_Graphics.sampling; }

int SetDrawTarget(int screen) {
    GetBackScreen();
    if (!FindImage(screen)) return -1;
    g_Graphics.target = screen;
    g_Graphics.area = DrawRect{0, 0, 1 << 30, 1 << 30};
    return 0;
}

int GetDrawTarget() {
    CurrentTarget();
    return g_Graphics.target;
}

void SetDrawArea(int x1, int y1, int x2, int y2) { g_Graphics.area = DrawRect{x1, y1, x2, y2}; }

DrawRect TargetClip() {
    ImageEntry* t = CurrentTarget();
    if (!t) return DrawRect{};
    const DrawRect& a = g_Graphics.area;
    return DrawRect{std::max(a.x1, 0), std::max(a.y1, 0), std::min(a.x2, t->width), std::min(a.y2, t->height)};
}

void ClearDrawTarget(uint32_t color) {
    ImageEntry* t = CurrentTarget();
    if (!t || GpuClearTarget(*t, color)) return;
    FinishDrawBatchFor(t->store.get());
    pixman_color_t c{static_cast<uint16_t>(((color >> 16) & 255) * 257),
                     static_cast<uint16_t>(((color >> 8) & 255) * 257), static_cast<uint16_t>((color & 255) * 257),
                     0xFFFF};
    MarkWritten(*t->store);
    // A large target is filled in bands on the compositor's threads; a fill costs half a blend a
    // pixel, so a 640x480 screen stays on the calling thread and wakes no worker.
    SettleImage(t->view);
    RunInBands(0, t->height, int64_t{t->width} * t->height / 2, [&](int from, int to) {
        pixman_box32_t box{0, from, t->width, to};
        pixman_image_fill_boxes(PIXMAN_OP_SRC, t->view, &c, 1, &box);
    });
    NoteTargetCleared(*t);
}

bool BrightnessIsFull() { return g_Graphics.brightR == 255 && g_Graphics.brightG == 255 && g_Graphics.brightB == 255; }

namespace {
uint32_t ScaleRgb(uint32_t rgb, int r, int g, int b) {
    return Div255(((rgb >> 16) & 255) * r) << 16 | Div255(((rgb >> 8) & 255) * g) << 8 | Div255((rgb & 255) * b);
}
}  // namespace

uint32_t ApplyBrightness(uint32_t rgb) {
    return ScaleRgb(rgb, g_Graphics.brightR, g_Graphics.brightG, g_Graphics.brightB);
}

pixman_image_t* CreateCover(const DrawRect& box) {
    return pixman_image_create_bits(PIXMAN_a8, std::max(box.x2 - box.x1, 1), std::max(box.y2 - box.y1, 1), nullptr, 0);
}

DrawSettings CurrentDrawSettings() {
    DrawSettings settings;
    settings.target = CurrentTarget();
    settings.clip = TargetClip();
    settings.mode = g_Graphics.mode;
    settings.param = g_Graphics.param;
    settings.brightR = g_Graphics.brightR;
    settings.brightG = g_Graphics.brightG;
    settings.brightB = g_Graphics.brightB;
    settings.maskScreen = ActiveMaskScreen();
    return settings;
}

bool IsOpaqueFade(const DrawSettings& settings, const DrawLayer& layer) {
    const BlendMode mode = settings.mode;
    const int p = UsesParam(mode) ? settings.param : 255;
    const bool brightFull = settings.brightR == 255 && settings.brightG == 255 && settings.brightB == 255;
    return !OwnLoop(mode) && mode != BlendMode::Add && !settings.maskScreen && !layer.cover && !layer.turned.pixels &&
           !layer.transformed && layer.direct && layer.directOpaque && brightFull && p > 0 && p < 255 && layer.entry &&
           layer.entry->store != settings.target->store;
}

namespace {
void ComposeIntoTarget(const DrawSettings& settings, const DrawLayer& layer) {
    // A large layer whose pixels each come from one source pixel, or a turned one our own sampler
    // reads whole, is composed in bands on the compositor's threads: a pixel does not depend on
    // where its band begins. Not from the target's own pixels, which other bands are changing.
    const DrawRect& box = layer.box;
    const bool fromTarget = layer.entry && layer.entry->store == settings.target->store;
    const int rowFrom = std::max(box.y1, settings.clip.y1), rowTo = std::min(box.y2, settings.clip.y2);
    const int colFrom = std::max(box.x1, settings.clip.x1), colTo = std::min(box.x2, settings.clip.x2);
    const int64_t pixels = colTo > colFrom && rowTo > rowFrom ? int64_t{rowTo - rowFrom} * (colTo - colFrom) : 0;
    if (!fromTarget && pixels >= kBandedPixels &&
        (layer.solid || !layer.transformed ||
         (layer.turned.pixels &&
          TurnedFetchFits(layer.turned, colFrom + layer.dx, rowFrom + layer.dy, colTo - colFrom, rowTo - rowFrom)))) {
        for (pixman_image_t* shared : {settings.target->view, settings.maskScreen, layer.cover, layer.source})
            SettleImage(shared);
        RunInBands(
            rowFrom, rowTo, layer.transformed ? pixels * kSampledPixelCost : pixels,
            [&](int from, int to) {
                thread_local std::vector<uint32_t> scratch;
                CompositeLayer(settings, layer, from, to, scratch);
            },
            kBandsPerThread);
        return;
    }
    CompositeLayer(settings, layer, settings.clip.y1, settings.clip.y2, g_ComposeScratch);
}
}  // namespace

void CompositeToTarget(const DrawLayer& layer) {
    DrawSettings settings = CurrentDrawSettings();
    if (!settings.target || GpuCompositeLayer(settings, layer)) return;
    FinishDrawBatchFor(settings.target->store.get(), layer.entry ? layer.entry->store.get() : nullptr);
    // Looked up before the write, which ends what is known of the target's pixels.
    KeptFadeDraw kept(settings, layer);
    MarkWritten(*settings.target->store);
    if (kept.Copy()) return;
    ComposeIntoTarget(settings, layer);
    kept.Drawn();
}

void CompositeLayer(const DrawSettings& settings, const DrawLayer& layer, int rowFrom, int rowTo,
                    std::vector<uint32_t>& scratch) {
    ImageEntry* t = settings.target;
    const DrawRect& clip = settings.clip;
    DrawRect c{std::max(layer.box.x1, clip.x1), std::max({layer.box.y1, clip.y1, rowFrom}),
               std::min(layer.box.x2, clip.x2), std::min({layer.box.y2, clip.y2, rowTo})};
    if (c.Empty()) return;
    const int w = c.x2 - c.x1, h = c.y2 - c.y1;
    const BlendMode mode = settings.mode;
    const uint32_t p = UsesParam(mode) ? static_cast<uint32_t>(settings.param) : 255u;
    if (p == 0) return;
    pixman_image_t* maskScreen = settings.maskScreen;
    const bool ownLoop = OwnLoop(mode);
    const bool brightFull = settings.brightR == 255 && settings.brightG == 255 && settings.brightB == 255;
    auto applyBrightness = [&settings](uint32_t rgb) {
        return ScaleRgb(rgb, settings.brightR, settings.brightG, settings.brightB);
    };
    const int coverX = c.x1 - layer.box.x1, coverY = c.y1 - layer.box.y1;
    const pixman_op_t op = mode == BlendMode::Add ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;

    if (!maskScreen && !layer.cover) {
        if (ownLoop && layer.solid) {
            uint32_t rgb = applyBrightness(layer.rgb);
            std::vector<uint32_t> row(static_cast<size_t>(w), 0xFF000000u | rgb);
            BlendOwn(mode, p, row.data(), 0, false, *t, c);
            return;
        }
        if (ownLoop && layer.direct && brightFull) {
            const uint32_t* src =
                layer.direct + static_cast<ptrdiff_t>(c.y1 + layer.dy) * layer.directStride + c.x1 + layer.dx;
            BlendOwn(mode, p, src, layer.directStride, layer.directOpaque, *t, c);
            return;
        }
    }
    // A turned source is fetched into scratch pixels by our own sampler, then blended from there.
    const bool turned = layer.turned.pixels != nullptr;
    if (IsOpaqueFade(settings, layer)) {
        // An opaque source faded over the target (a cross-fade) in one pass of our own, in vectors
        // twice as wide as pixman's (not from the target's own pixels, which it overwrites).
        for (int y = c.y1; y < c.y2; ++y)
            FadeRow(layer.direct + static_cast<ptrdiff_t>(y + layer.dy) * layer.directStride + c.x1 + layer.dx,
                    PixelAt(*t, c.x1, y), w, p);
        return;
    }
    if (!ownLoop && !maskScreen && (layer.solid || (brightFull && !layer.cover && !turned))) {
        // One pass straight into the target.
        if (layer.solid) {
            uint32_t rgb = applyBrightness(layer.rgb);
            // A uniform parameter is the same as a source scaled by it.
            pixman_image_t* src =
                Solid(p, Div255(((rgb >> 16) & 255) * p), Div255(((rgb >> 8) & 255) * p), Div255((rgb & 255) * p));
            pixman_image_composite32(op, src, layer.cover, t->view, 0, 0, coverX, coverY, c.x1, c.y1, w, h);
            pixman_image_unref(src);
        } else {
            pixman_image_t* pm = p < 255 ? Solid(p, 0, 0, 0) : nullptr;
            pixman_image_composite32(op, layer.source, pm, t->view, c.x1 + layer.dx, c.y1 + layer.dy, 0, 0, c.x1, c.y1,
                                     w, h);
            if (pm) pixman_image_unref(pm);
        }
        return;
    }

    if (!ownLoop && !maskScreen && !layer.cover && !turned && !layer.transformed && layer.direct &&
        layer.directOpaque && p == 255 && op == PIXMAN_OP_OVER && layer.entry && layer.entry->store != t->store) {
        // An opaque source over the target is the source itself: darkened straight into the target,
        // in one pass (not from the target's own pixels, which it would overwrite as it reads).
        // Byte by byte against a row of per-channel factors, so the loop takes 16-bit vector lanes.
        const uint8_t* f = BrightnessFactors(settings, w);
        for (int y = c.y1; y < c.y2; ++y) {
            const auto* s = reinterpret_cast<const uint8_t*>(
                layer.direct + static_cast<ptrdiff_t>(y + layer.dy) * layer.directStride + c.x1 + layer.dx);
            DarkenRow(s, f, PixelAt(*t, c.x1, y), w);
        }
        return;
    }

    // A turned source at full brightness is sampled and blended a row at a time, over only the
    // pixels it reaches.
    if (turned && !ownLoop && !maskScreen && !layer.cover && brightFull &&
        BlendTurned(layer.turned, layer.dx, layer.dy, c, *t, op == PIXMAN_OP_ADD, p))
        return;

    // Prepare the source layer (brightness, cover, mask) in scratch pixels, then blend it.
    pixman_image_t* temp = ScratchImage(scratch, w, h);
    if (!temp) return;
    if (layer.solid) {
        uint32_t rgb = applyBrightness(layer.rgb);
        pixman_image_t* src = Solid(255, (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
        pixman_image_composite32(PIXMAN_OP_SRC, src, layer.cover, temp, 0, 0, coverX, coverY, 0, 0, w, h);
        pixman_image_unref(src);
    } else if (turned && FetchTurned(layer.turned, c.x1 + layer.dx, c.y1 + layer.dy, w, h, pixman_image_get_data(temp),
                                     pixman_image_get_stride(temp) / 4)) {
        if (!brightFull) BrightenRows(pixman_image_get_data(temp), w, h, settings);
        if (layer.cover)
            pixman_image_composite32(PIXMAN_OP_IN_REVERSE, layer.cover, nullptr, temp, coverX, coverY, 0, 0, 0, 0, w,
                                     h);
    } else {
        pixman_image_t* bm = nullptr;
        if (!brightFull) {
            bm = Solid(255, settings.brightR, settings.brightG, settings.brightB);
            pixman_image_set_component_alpha(bm, 1);
        }
        pixman_image_composite32(PIXMAN_OP_SRC, layer.source, bm, temp, c.x1 + layer.dx, c.y1 + layer.dy, 0, 0, 0, 0, w,
                                 h);
        if (bm) pixman_image_unref(bm);
        if (layer.cover)
            pixman_image_composite32(PIXMAN_OP_IN_REVERSE, layer.cover, nullptr, temp, coverX, coverY, 0, 0, 0, 0, w,
                                     h);
    }
    if (maskScreen)
        pixman_image_composite32(PIXMAN_OP_IN_REVERSE, maskScreen, nullptr, temp, c.x1, c.y1, 0, 0, 0, 0, w, h);

    if (ownLoop) {
        BlendOwn(mode, p, pixman_image_get_data(temp), pixman_image_get_stride(temp) / 4, false, *t, c);
    } else {
        pixman_image_t* pm = p < 255 ? Solid(p, 0, 0, 0) : nullptr;
        pixman_image_composite32(op, temp, pm, t->view, 0, 0, 0, 0, c.x1, c.y1, w, h);
        if (pm) pixman_image_unref(pm);
    }
    pixman_image_unref(temp);
}

void CoverTriangle(pixman_image_t* cover, const DrawRect& box, const double xs[3], const double ys[3]) {
    uint8_t* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(cover));
    const int stride = pixman_image_get_stride(cover);
    const int cw = pixman_image_get_width(cover), ch = pixman_image_get_height(cover);
    for (int row = 0; row < ch; ++row) {
        double yc = box.y1 + row + 0.5;
        double left = 1e300, right = -1e300;
        int crossings = 0;
        for (int e = 0; e < 3; ++e) {
            // Each edge is walked from its upper end so that shared edges give identical values.
            double ax = xs[e], ay = ys[e], bx = xs[(e + 1) % 3], by = ys[(e + 1) % 3];
            if (ay > by) std::swap(ax, bx), std::swap(ay, by);
            if (!(yc >= ay && yc < by)) continue;
            double x = ax + (yc - ay) * (bx - ax) / (by - ay);
            left = std::min(left, x);
            right = std::max(right, x);
            ++crossings;
        }
        if (crossings < 2) continue;
        // Pixel i is covered when its centre lies in [left, right).
        // Clamped while still doubles: a far corner must not overflow the conversion.
        int from = static_cast<int>(std::clamp(std::ceil(left - 0.5 - box.x1), 0.0, static_cast<double>(cw)));
        int to = static_cast<int>(std::clamp(std::ceil(right - 0.5 - box.x1), 0.0, static_cast<double>(cw)));
        for (int i = from; i < to; ++i) bits[row * stride + i] = 255;
    }
}
