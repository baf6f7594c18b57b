// The hue filter on rows that repeat the row above, whole or in part (as art drawn larger does),
// against the same rows filtered one image a row, where no row has one above it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics.h"
#include "tests/support/compositor_fixture.h"

namespace {

class HsbRepeatedRows : public CompositorTest<8, 8> {};

// Straight colours, w x h: each row a copy of the one above, a copy with a pixel changed, or new;
// alphas of 0, between and 255.
std::vector<uint32_t> RepeatingRows(int w, int h, uint32_t seed) {
    std::mt19937 random(seed);
    auto colour = [&] {
        const uint32_t alphas[3] = {0, static_cast<uint32_t>(1 + random() % 254), 255};
        return alphas[random() % 3] << 24 | static_cast<uint32_t>(random() & 0xFFFFFF);
    };
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y) {
        const int kind = y == 0 ? 2 : static_cast<int>(random() % 3);
        for (int x = 0; x < w; ++x) px.push_back(kind == 2 ? colour() : px[(y - 1) * w + x]);
        if (kind == 1) px[y * w + random() % w] = colour();
    }
    return px;
}

int MakeImage(int w, int h, bool alpha, const uint32_t* px) {
    const int image = alpha ? CreateImage(w, h) : CreateDrawScreen(w, h, false);
    for (int i = 0; i < w * h; ++i) SetImagePixel(image, i % w, i / w, px[i]);
    return image;
}

TEST_F(HsbRepeatedRows, RowsLikeTheOneAboveGetWhatTheyGetAlone) {
    const int w = 61, h = 67;  // chunks of 8 and a rest; bands of several rows on three threads
    uint32_t seed = 1;
    for (int threads : {3, 1}) {
        SetDrawThreads(threads);
        for (bool alpha : {true, false}) {
            const std::vector<uint32_t> px = RepeatingRows(w, h, seed++);
            const int image = MakeImage(w, h, alpha, px.data());
            ASSERT_EQ(ApplyHsbFilter(image, false, 100, 40, -20), 0);
            const std::vector<uint32_t> got = GetImagePixels(image);
            for (int y = 0; y < h; ++y) {
                const int alone = MakeImage(w, 1, alpha, px.data() + y * w);
                ASSERT_EQ(ApplyHsbFilter(alone, false, 100, 40, -20), 0);
                const std::vector<uint32_t> want = GetImagePixels(alone);
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(got[y * w + x], want[x]) << threads << " threads, alpha " << alpha << " at " << x << ","
                                                       << y << " from " << std::hex << px[y * w + x];
                DeleteImage(alone);
            }
            DeleteImage(image);
        }
    }
}

}  // namespace
