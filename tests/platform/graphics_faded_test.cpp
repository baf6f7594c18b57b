// An opaque image faded over a target (the cross-fade of a transition): drawn from an opaque
// screen it takes a loop of its own, drawn from an image with alpha it goes through pixman; both
// must give the same pixels, on opaque targets and targets with alpha, banded or not.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "tests/support/compositor_fixture.h"

namespace {

constexpr int kW = 256, kH = 160;  // large enough to be composed in bands

uint32_t PatternPixel(int x, int y, uint32_t alpha) {
    return alpha << 24 | static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>((x * 3 + y * 37) & 255) << 8 |
           static_cast<uint32_t>((255 - x + y) & 255);
}

// The source: every channel value in every column, alpha 255 but for pixel (0, 0) of the image
// with alpha, which keeps that image off the opaque loop.
int MakeSource(bool withAlpha) {
    int image = withAlpha ? CreateImage(kW, kH) : CreateDrawScreen(kW, kH, false);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            SetImagePixel(image, x, y, PatternPixel(y & 255, x & 255, withAlpha && x == 0 && y == 0 ? 254 : 255));
    return image;
}

int MakeTarget(bool withAlpha) {
    int image = withAlpha ? CreateImage(kW, kH) : CreateDrawScreen(kW, kH, false);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) SetImagePixel(image, x, y, PatternPixel(x, y, withAlpha ? (x + y) & 255 : 255));
    return image;
}

class Faded : public CompositorTest<kW, kH> {};

TEST_F(Faded, OpaqueSourceGivesWhatPixmanGives) {
    for (int threads : {1, 3})
        for (bool targetAlpha : {false, true})
            for (int level : {1, 128, 239, 254}) {
                SetDrawThreads(threads);
                std::vector<uint32_t> results[2];
                for (bool sourceAlpha : {false, true}) {
                    const int source = MakeSource(sourceAlpha), target = MakeTarget(targetAlpha);
                    SetDrawTarget(target);
                    SetDrawBrightness(255, 255, 255);
                    SetDrawBlendMode(BlendMode::Alpha, level);
                    // Offset on the target and clipped at the right and bottom.
                    ASSERT_EQ(DrawImage(3, 2, source, sourceAlpha), 0);
                    results[sourceAlpha] = GetImagePixels(target);
                    SetDrawTarget(GetBackScreen());
                    DeleteImage(source);
                    DeleteImage(target);
                }
                results[0][2 * kW + 3] = results[1][2 * kW + 3];  // where the source's alpha is 254
                for (int i = 0; i < kW * kH; ++i)
                    ASSERT_EQ(results[0][i], results[1][i])
                        << threads << " threads, target alpha " << targetAlpha << ", level " << level << " at "
                        << i % kW << ", " << i / kW << " " << std::hex << results[0][i] << " pixman " << results[1][i];
            }
}

}  // namespace
