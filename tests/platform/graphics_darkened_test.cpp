// An image drawn without transparency under a draw brightness below full (the screen tone's
// darkening of a whole screen): every channel value times the brightness with pixman's rounding,
// banded or not, clipped and offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "tests/support/compositor_fixture.h"

namespace {

constexpr int kDarkenedW = 256, kDarkenedH = 160;  // large enough to be composed in bands

uint32_t Div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

uint32_t DarkenedPixel(uint32_t straight, int r, int g, int b) {
    return 0xFF000000u | Div255(((straight >> 16) & 255) * r) << 16 | Div255(((straight >> 8) & 255) * g) << 8 |
           Div255((straight & 255) * b);
}

// Every channel value in every column; alphas of 255 (opaque screen) or varied (an image whose
// pixels are drawn as their straight colours).
int MakeDarkenedSource(bool opaque) {
    int image = opaque ? CreateDrawScreen(kDarkenedW, kDarkenedH, false) : CreateImage(kDarkenedW, kDarkenedH);
    for (int y = 0; y < kDarkenedH; ++y)
        for (int x = 0; x < kDarkenedW; ++x) {
            uint32_t alpha = opaque ? 255 : 1 + (x * 7 + y * 3) % 255;
            SetImagePixel(image, x, y, alpha << 24 | x << 16 | ((x + y * 37) & 255) << 8 | ((255 - x + y) & 255));
        }
    return image;
}

class Darkened : public CompositorTest<kDarkenedW, kDarkenedH> {};

TEST_F(Darkened, OpaqueDrawTimesBrightnessOnEveryPixel) {
    struct Look {
        int r, g, b;
    };
    const uint32_t kClear = 0x102030;
    for (int threads : {1, 3})
        for (bool opaque : {true, false})
            for (Look look : {Look{215, 255, 255}, Look{0, 128, 254}, Look{1, 99, 200}}) {
                SetDrawThreads(threads);
                int source = MakeDarkenedSource(opaque);
                std::vector<uint32_t> straight = GetImagePixels(source);
                SetDrawTarget(GetBackScreen());
                SetDrawBlendMode(BlendMode::None, 255);
                SetDrawBrightness(255, 255, 255);
                ClearDrawTarget(kClear);
                SetDrawBrightness(look.r, look.g, look.b);
                // Offset on the target and within the source, clipped at the right and bottom.
                const int dx = 3, dy = 2, sx = 5, sy = 1;
                ASSERT_EQ(DrawImageRect(dx, dy, sx, sy, kDarkenedW, kDarkenedH, source, false), 0);
                std::vector<uint32_t> got = GetImagePixels(GetBackScreen());
                for (int y = 0; y < kDarkenedH; ++y)
                    for (int x = 0; x < kDarkenedW; ++x) {
                        const int u = x - dx + sx, v = y - dy + sy;
                        const bool inside = x >= dx && y >= dy && u < kDarkenedW && v < kDarkenedH;
                        const uint32_t want = inside
                                                  ? DarkenedPixel(straight[v * kDarkenedW + u], look.r, look.g, look.b)
                                                  : 0xFF000000u | kClear;
                        ASSERT_EQ(got[y * kDarkenedW + x], want)
                            << threads << " threads, opaque " << opaque << ", brightness " << look.r << " " << look.g
                            << " " << look.b << " at " << x << ", " << y;
                    }
                DeleteImage(source);
            }
}

}  // namespace
