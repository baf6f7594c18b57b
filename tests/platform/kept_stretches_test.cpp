/*
 * Checks that DrawImageStretchedKept leaves the same back screen as DrawImageStretched, pixel for
 * pixel, and that the number of kept stretches is as expected. Frame draws the same noise
 * background, applies the current state_ and then runs the draw under test, so two frames differ
 * only in that draw. A test that needs a draw state sets state_ first, takes the direct draw as
 * its reference and compares the kept draw with it. The exact counts rely on TearDown dropping
 * what the test before had kept.
 */
#include "platform/kept_stretches.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/graphics.h"

namespace {

constexpr int kStretchWidth = 160, kStretchHeight = 120;

class KeptStretches : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartGraphics(kStretchWidth, kStretchHeight), 0);
        background_ = Noise(kStretchWidth, kStretchHeight, 7, false);
    }
    void TearDown() override {
        DropKeptStretches();
        ShutdownGraphics();
    }

    // Random colours; with `holes` a third of the pixels transparent and a third half-transparent.
    static int Noise(int w, int h, uint32_t seed, bool holes) {
        int image = CreateImage(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245 + 12345;
                // The seed's top byte picks the alpha by its remainder of 3: 86 of the 256 values
                // give 0, 85 give 128 and 85 give 255.
                const uint32_t alpha = !holes ? 255 : (seed >> 24) % 3 == 0 ? 0 : (seed >> 24) % 3 == 1 ? 128 : 255;
                SetImagePixel(image, x, y, alpha << 24 | (seed >> 4 & 0xFFFFFF));
            }
        return image;
    }

    // The back screen after `draw` over the same background.
    std::vector<uint32_t> Frame(const std::function<void()>& draw) {
        SetDrawTarget(GetBackScreen());
        SetDrawBlendMode(BlendMode::None, 255);
        SetDrawBrightness(255, 255, 255);
        DrawImage(0, 0, background_, false);
        // Applied after the background, so that brightness or blending changes the tested draw and
        // not what lies under it.
        ApplyState();
        draw();
        return GetImagePixels(GetBackScreen());
    }

    std::function<void()> state_ = [] {};
    void ApplyState() { state_(); }
    int background_ = -1;
};

struct Stretch {
    int width, height;  // of the image
    int x1, y1, x2, y2;
};

// Zoom 150 of 32 and 16 pixel pieces, shrinking, doubling, an odd size, pieces over every edge.
std::vector<Stretch> Stretches() {
    std::vector<Stretch> cases;
    // At x = -50 the piece ends at x = -2, wholly off the screen; at -37 it spans
    // (-37,-38)-(11,10), over the left and top edges; at 158 it passes the right one.
    for (int x = -50; x < kStretchWidth + 10; x += 13) cases.push_back({32, 32, x, x / 2 - 20, x + 48, x / 2 + 28});
    for (int x = -20; x < kStretchWidth; x += 11) cases.push_back({16, 16, x, 100 - x / 3, x + 24, 124 - x / 3});
    // These are 32 to 21, 16 to 32, 32 to 49, and 8x16 to 12x24 pixels.
    cases.push_back({32, 32, 5, 7, 26, 28});
    cases.push_back({16, 16, 31, 17, 63, 49});
    cases.push_back({32, 32, 70, 3, 119, 52});
    cases.push_back({8, 16, 1, 2, 13, 26});
    return cases;
}

TEST_F(KeptStretches, DrawThePixelsOfTheStretchedDrawUnderEveryDrawState) {
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"plain", [] {}},
        {"brightness", [] { SetDrawBrightness(200, 120, 60); }},
        {"draw area", [] { SetDrawArea(20, 15, 130, 100); }},
        {"additive at 150", [] { SetDrawBlendMode(BlendMode::Add, 150); }},
        {"subtractive", [] { SetDrawBlendMode(BlendMode::Sub, 255); }},
    };
    for (const Stretch& s : Stretches()) {
        const int image = Noise(s.width, s.height, static_cast<uint32_t>(s.x1 * 31 + s.width), true);
        // One image goes through all five states, so a kept stretch that had one state's colours
        // or clipping baked in would show as a difference under the next.
        for (const auto& [name, state] : states) {
            SCOPED_TRACE(testing::Message() << name << " " << s.width << "x" << s.height << " to (" << s.x1 << ","
                                            << s.y1 << ")-(" << s.x2 << "," << s.y2 << ")");
            state_ = state;
            const std::vector<uint32_t> stretched =
                Frame([&] { DrawImageStretched(s.x1, s.y1, s.x2, s.y2, image, true); });
            // The first draw keeps the stretch, the second draws what was kept.
            for (int round = 0; round < 2; ++round)
                ASSERT_EQ(Frame([&] { DrawImageStretchedKept(s.x1, s.y1, s.x2, s.y2, image, true); }), stretched);
        }
        DeleteImage(image);
    }
    // Equal pixels alone would also pass if nothing were ever kept; this rules that out.
    EXPECT_GT(CountKeptStretches(), 0);
}

TEST_F(KeptStretches, FollowTheImagesPixelsAndKeepOnePerPlace) {
    const int image = Noise(32, 32, 3, true);
    Frame([&] { DrawImageStretchedKept(10, 10, 58, 58, image, true); });
    Frame([&] { DrawImageStretchedKept(10, 10, 58, 58, image, true); });
    EXPECT_EQ(CountKeptStretches(), 1);
    // The image changes after its stretch was kept: the new pixels are drawn.
    SetImagePixel(image, 0, 0, 0xFF123456);
    // The reference is taken again after the pixel change, as a frame from before it would hold
    // the old corner.
    const std::vector<uint32_t> stretched = Frame([&] { DrawImageStretched(10, 10, 58, 58, image, true); });
    EXPECT_EQ(Frame([&] { DrawImageStretchedKept(10, 10, 58, 58, image, true); }), stretched);
    DropKeptStretches();
    EXPECT_EQ(CountKeptStretches(), 0);
}

TEST_F(KeptStretches, SmoothSamplingAndMirrorsDrawDirectly) {
    const int image = Noise(16, 16, 5, true);
    const std::vector<std::pair<Stretch, int>> cases = {
        {{16, 16, 10, 10, 34, 34}, 1},  // smooth
        {{16, 16, 34, 10, 10, 34}, 0},  // mirrored
    };
    for (const auto& [stretch, mode] : cases) {
        const Stretch& s = stretch;
        const int sampling = mode;
        // Set for both cases, since Frame does not reset the sampling: the mirrored case must not
        // inherit smooth sampling from the first.
        state_ = [sampling] { SetDrawSampling(sampling); };
        const std::vector<uint32_t> stretched = Frame([&] { DrawImageStretched(s.x1, s.y1, s.x2, s.y2, image, true); });
        EXPECT_EQ(Frame([&] { DrawImageStretchedKept(s.x1, s.y1, s.x2, s.y2, image, true); }), stretched);
    }
    EXPECT_EQ(CountKeptStretches(), 0);
    EXPECT_EQ(DrawImageStretchedKept(0, 0, 10, 10, 12345, true), -1);
}

}  // namespace
