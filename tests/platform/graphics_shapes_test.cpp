// Shapes and turned tiles reaching far past the target: the visible part, drawn in bounded time.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <set>
#include <utility>

#include "platform/graphics.h"
#include "tests/support/opaque_colours.h"

namespace {
constexpr int kSize = 64;

class Shapes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartGraphics(kSize, kSize), 0);
        SetDrawTarget(GetBackScreen());
    }
    void TearDown() override { ShutdownGraphics(); }
    uint32_t At(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }
    std::set<std::pair<int, int>> Lit() {
        std::set<std::pair<int, int>> lit;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (At(x, y) != kBlack) lit.insert({x, y});
        return lit;
    }
};

// A square brush of `thickness` stamped on every step of the line, stated plainly.
std::set<std::pair<int, int>> BrushTrail(int x1, int y1, int x2, int y2, int thickness) {
    std::set<std::pair<int, int>> lit;
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1), sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy, before = (thickness - 1) / 2;
    for (;;) {
        for (int oy = 0; oy < thickness; ++oy)
            for (int ox = 0; ox < thickness; ++ox) {
                int x = x1 - before + ox, y = y1 - before + oy;
                if (x >= 0 && x < kSize && y >= 0 && y < kSize) lit.insert({x, y});
            }
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
    return lit;
}

TEST_F(Shapes, ThickLinesCoverTheBrushTrail) {
    struct Case {
        int x1, y1, x2, y2, thickness;
    } cases[] = {{3, 4, 50, 21, 5}, {60, 2, 10, 40, 8}, {5, 60, 5, 10, 3}, {-20, 30, 90, 33, 6}, {30, 30, 30, 30, 4}};
    for (const Case& c : cases) {
        ClearDrawTarget();
        DrawLine(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF, c.thickness);
        EXPECT_EQ(Lit(), BrushTrail(c.x1, c.y1, c.x2, c.y2, c.thickness)) << c.x1 << "," << c.y1 << " t" << c.thickness;
    }
}

// Each case reaches far past the target, where the drawing used to give up or overflow; the
// part on the target must be there.
TEST_F(Shapes, FarReachingShapesDrawTheirVisiblePart) {
    // clang-format off
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::vector<std::pair<int, int>> lit, dark;
    } cases[] = {
        {"line across the int range", [] { DrawLine(INT_MIN, 10, INT_MAX, 10, 0xFFFFFF); }, {{0, 10}, {63, 10}}, {{5, 9}}},
        {"line longer than 2^22", [] { DrawLine(-(1 << 24), -(1 << 24), 1 << 24, 1 << 24, 0xFFFFFF); },
         {{0, 0}, {40, 40}, {63, 63}}, {{40, 41}}},
        {"huge oval's edge", [] { DrawOval(32, 100000 + 20, 100000, 100000, 0xFFFFFF, true); },
         {{32, 20}, {32, 63}}, {{32, 19}}},
        {"huge outlined oval", [] { DrawOval(32, 2000000000 + 20, 2000000000, 2000000000, 0xFFFFFF, false); },
         {{32, 20}}, {{32, 19}, {32, 21}}},
        {"triangle with a far corner", [] { DrawTriangle(0, 0, 40, 0, 20, INT_MAX, 0xFFFFFF, true); },
         {{1, 0}, {20, 63}}, {{0, 63}}},
        {"outlined triangle with far corners", [] { DrawTriangle(10, 10, INT_MAX, 10, 10, INT_MAX, 0xFFFFFF, false); },
         {{10, 10}, {63, 10}, {10, 63}}, {{20, 20}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        ClearDrawTarget();
        c.draw();
        for (auto [x, y] : c.lit) EXPECT_EQ(At(x, y), kWhite) << c.name << " at " << x << "," << y;
        for (auto [x, y] : c.dark) EXPECT_EQ(At(x, y), kBlack) << c.name << " at " << x << "," << y;
    }
    // The widest brush the kit draws, along a line far longer than the target, still finishes:
    // the trail is gathered row by row within the target.
    ClearDrawTarget();
    DrawLine(-2000000000, -1000000000, 2000000000, 1000000000, 0xFFFFFF, INT_MAX);
    EXPECT_EQ(Lit().size(), static_cast<size_t>(kSize * kSize));
}

class TiledTurned : public Shapes {
protected:
    // 4 x 2: a red pixel at the left end of the top row, the rest blue; the bottom row green.
    int Tile() {
        int image = CreateImage(4, 2);
        for (int x = 0; x < 4; ++x) {
            SetImagePixel(image, x, 0, x == 0 ? 0xFFFF0000u : 0xFF0000FFu);
            SetImagePixel(image, x, 1, 0xFF00FF00u);
        }
        return image;
    }
};

TEST_F(TiledTurned, UnturnedMatchesThePlainTiledDrawAnywhere) {
    int tile = Tile();
    // Rectangles and origins far outside the target: the copies stay aligned to the origin.
    const int rects[][6] = {{3, 5, 50, 40, 1, 2},
                            {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 7, 3},
                            {-1000000001, 2, 61, 60, -1000000001, 2}};
    for (const auto& r : rects) {
        ClearDrawTarget();
        DrawImageTiled(std::max(r[0], -(1 << 20)), std::max(r[1], -(1 << 20)), std::min(r[2], 1 << 20),
                       std::min(r[3], 1 << 20), ((r[4] % 4) + 4) % 4, ((r[5] % 2) + 2) % 2, tile, true);
        std::vector<uint32_t> plain = GetImagePixels(GetBackScreen());
        ClearDrawTarget();
        EXPECT_EQ(DrawImageTiledTurned(r[0], r[1], r[2], r[3], r[4], r[5], 1.0, 0.0, tile, true), 0);
        EXPECT_EQ(GetImagePixels(GetBackScreen()), plain) << r[0] << "," << r[1];
    }
}

TEST_F(TiledTurned, AQuarterTurnTurnsThePatternAboutTheCentre) {
    int tile = Tile();
    // Rectangle (0,0)-(64,64), centre (32,32); a copy's top-left at the centre. A quarter turn
    // clockwise puts the image's x axis downward and its y axis leftward.
    DrawImageTiledTurned(0, 0, kSize, kSize, 32, 32, 1.0, std::numbers::pi / 2, tile, true);
    EXPECT_EQ(At(31, 32), 0xFFFF0000u);  // image (0, 0)
    EXPECT_EQ(At(31, 33), 0xFF0000FFu);  // image (1, 0)
    EXPECT_EQ(At(30, 32), 0xFF00FF00u);  // image (0, 1)
    EXPECT_EQ(At(31, 36), 0xFFFF0000u);  // the next copy along x, 4 pixels down
    // Doubled copies: each image pixel covers 2 x 2.
    ClearDrawTarget();
    DrawImageTiledTurned(0, 0, kSize, kSize, 0, 0, 2.0, 0, tile, true);
    EXPECT_EQ(At(1, 1), 0xFFFF0000u);
    EXPECT_EQ(At(2, 1), 0xFF0000FFu);
    EXPECT_EQ(At(1, 2), 0xFF00FF00u);
    EXPECT_EQ(At(8, 0), 0xFFFF0000u);
    EXPECT_EQ(DrawImageTiledTurned(0, 0, 8, 8, 0, 0, 0.0, 0, tile, true), 0);  // no scale: nothing
}

}  // namespace
