/*
 * Checks where draws put their pixels: stretched, turned, tiled and four-cornered images, shapes,
 * sub-images, captures, wipes, masks and filters, and then handle counts and showing the back
 * screen in a window. The Draw tests work on an 8x8 back screen with a small image of four
 * colours, so each expected position can be worked out by hand. They usually check a few pixels by
 * colour and then count all changed ones, which catches strays. Drawing state and handles are
 * global, so the fixture restarts graphics for each test. The last test does without the fixture,
 * as it needs graphics not yet started.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/support/opaque_colours.h"

namespace {
// Pixels read back carry alpha in the top byte, so expected colours need 0xFF there, while the
// colours passed to shape draws have none.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// Tests rely on the back screen being opaque black after SetUp, and they use ClearDrawTarget to
// return to that between steps.
class Draw : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(8, 8), 0); }
    void TearDown() override { ShutdownGraphics(); }

    // A 2x2 image: red, green / blue, white.
    int Quadrants() {
        // Four different colours tell each mirroring and quarter turn apart. The handle is not
        // deleted by the tests that use it; TearDown ends graphics after each.
        int image = CreateImage(2, 2);
        SetImagePixel(image, 0, 0, kRed);
        SetImagePixel(image, 1, 0, kGreen);
        SetImagePixel(image, 0, 1, kBlue);
        SetImagePixel(image, 1, 1, kWhite);
        return image;
    }
    uint32_t At(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }
    // Counts over the whole 8x8 back screen, whatever the current draw target is. Given opaque
    // black, it is the number of pixels drawn so far.
    int CountNot(uint32_t colour) {
        int n = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) n += At(x, y) != colour;
        return n;
    }
};

TEST_F(Draw, StretchedNearestDoublesEachPixel) {
    int image = Quadrants();
    // The second corner is exclusive: columns and rows 2 to 5 are covered, 4 x 4 = 16 pixels, and
    // (6, 6) stays black.
    ASSERT_EQ(DrawImageStretched(2, 2, 6, 6, image, true), 0);
    EXPECT_EQ(At(2, 2), kRed);
    EXPECT_EQ(At(3, 3), kRed);
    EXPECT_EQ(At(4, 2), kGreen);
    EXPECT_EQ(At(2, 5), kBlue);
    EXPECT_EQ(At(5, 5), kWhite);
    EXPECT_EQ(At(6, 6), 0xFF000000u);
    EXPECT_EQ(CountNot(0xFF000000u), 16);
}

TEST_F(Draw, StretchedWithSwappedCornersMirrors) {
    int image = Quadrants();
    // The x corners run from 4 back to 2, so columns 2 and 3 are covered in mirrored order; the
    // rows keep their direction.
    DrawImageStretched(4, 0, 2, 2, image, true);
    EXPECT_EQ(At(2, 0), kGreen);
    EXPECT_EQ(At(3, 0), kRed);
    DrawImageFlipped(0, 4, image, true);
    EXPECT_EQ(At(0, 4), kGreen);
    EXPECT_EQ(At(1, 5), kBlue);
}

TEST_F(Draw, SmoothSamplingBlendsNeighbours) {
    int image = CreateImage(2, 1);
    SetImagePixel(image, 0, 0, 0xFF000000);
    SetImagePixel(image, 1, 0, kWhite);
    // Column 3 of 8 has its centre at 3.5 / 4 = 0.875 in the image, between the pixel centres 0.5
    // and 1.5, so smooth sampling mixes black and white there. The limits 20 and 235 are wide, to
    // ask for a mix but not for exact weights.
    SetDrawSampling(1);
    DrawImageStretched(0, 0, 8, 1, image, false);
    uint32_t middle = At(3, 0) & 255;
    EXPECT_GT(middle, 20u);
    EXPECT_LT(middle, 235u);
    // The nearest pixel at 0.875 is the black one and at 1.125 the white one, so the edge falls
    // sharply between columns 3 and 4.
    SetDrawSampling(0);
    DrawImageStretched(0, 0, 8, 1, image, false);
    EXPECT_EQ(At(3, 0), 0xFF000000u);
    EXPECT_EQ(At(4, 0), kWhite);
}

TEST_F(Draw, RectangleOfImage) {
    int image = Quadrants();
    // The target position comes first, then the position in the image and the size: this takes the
    // right column, green over white.
    DrawImageRect(5, 5, 1, 0, 1, 2, image, true);
    EXPECT_EQ(At(5, 5), kGreen);
    EXPECT_EQ(At(5, 6), kWhite);
    EXPECT_EQ(CountNot(0xFF000000u), 2);
    // A rectangle reaching past the image draws only its part on the image.
    DrawImageRect(0, 0, 1, 1, 4, 4, image, true);
    // Of the 4x4 rectangle from (1, 1) only one pixel lies on the 2x2 image, which brings the
    // count from 2 to 3.
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(CountNot(0xFF000000u), 3);
}

TEST_F(Draw, RotatedQuarterTurnAboutCentre) {
    int image = Quadrants();
    // The image's centre goes to the point (4, 4), the corner between pixels, so the 2x2 image
    // covers columns and rows 3 and 4 before and after the turn.
    DrawImageRotated(4, 4, 1.0, std::numbers::pi / 2, image, true);
    // Clockwise on screen: the top row turns into the right column.
    EXPECT_EQ(At(4, 3), kRed);
    EXPECT_EQ(At(4, 4), kGreen);
    EXPECT_EQ(At(3, 3), kBlue);
    EXPECT_EQ(At(3, 4), kWhite);
    EXPECT_EQ(CountNot(0xFF000000u), 4);
}

TEST_F(Draw, UnturnedRotatedDrawEqualsPlainDraw) {
    int image = Quadrants();
    SetDrawBlendMode(BlendMode::Sub, 100);
    // Sub can only darken, so the target is made white; on black nothing would show.
    ClearDrawTarget(0xFFFFFF);
    DrawImage(3, 3, image, true);
    std::vector<uint32_t> plain = GetImagePixels(GetBackScreen());
    // Without this the comparisons below could pass on two draws that both did nothing.
    EXPECT_NE(At(3, 3), kWhite);
    ClearDrawTarget(0xFFFFFF);
    // The centre (4, 4) of a 2x2 image puts its top left corner at (3, 3), where the plain draw
    // put it.
    DrawImageRotated(4, 4, 1.0, 0, image, true);
    EXPECT_EQ(GetImagePixels(GetBackScreen()), plain);
    ClearDrawTarget(0xFFFFFF);
    // In floating point the sine of this angle is not quite 0, so the tiny error must not move any
    // sample to a neighbouring pixel.
    DrawImageRotated(4, 4, 1.0, 2 * std::numbers::pi, image, true);
    EXPECT_EQ(GetImagePixels(GetBackScreen()), plain) << "a full turn through the transform";
}

TEST_F(Draw, RotatedZoomAndSeparateZooms) {
    int image = Quadrants();
    // Twice the size about (4, 4) covers 2 to 5 in both directions, with each image pixel a 2x2
    // block.
    DrawImageRotated(4, 4, 2.0, 0, image, true);
    EXPECT_EQ(At(2, 2), kRed);
    EXPECT_EQ(At(5, 2), kGreen);
    EXPECT_EQ(At(5, 5), kWhite);
    EXPECT_EQ(CountNot(0xFF000000u), 16);
    ClearDrawTarget();
    // Image point (0, 0) at (7, 1), three times wider, mirrored to the left.
    DrawImageRotatedAt(7, 1, 0, 0, 3.0, 1.0, 0, image, true, true);
    // Going left from x = 7, red fills columns 6 to 4 and green 3 to 1, on rows 1 and 2 in all: 6
    // x 2 = 12 pixels.
    EXPECT_EQ(At(6, 1), kRed);
    EXPECT_EQ(At(2, 1), kGreen);
    EXPECT_EQ(At(5, 2), kBlue);
    EXPECT_EQ(At(3, 2), kWhite);
    EXPECT_EQ(CountNot(0xFF000000u), 12);
}

TEST_F(Draw, QuadMatchesStretchAndBlendsEachPixelOnce) {
    int image = Quadrants();
    DrawImageStretched(0, 0, 4, 4, image, true);
    std::vector<uint32_t> stretched = GetImagePixels(GetBackScreen());
    ClearDrawTarget();
    // Corners go round the quad in the image's order: top left, top right, bottom right, bottom
    // left. An upright square must sample as the stretch does.
    DrawImageQuad(0, 0, 4, 0, 4, 4, 0, 4, image, true);
    EXPECT_EQ(GetImagePixels(GetBackScreen()), stretched);

    ClearDrawTarget();
    // A single white pixel makes the colour the same all over the quad, so brightness shows only
    // how often a pixel was blended: once gives 128 over black, twice about 191.
    int white = CreateImage(1, 1);
    SetImagePixel(white, 0, 0, kWhite);
    SetDrawBlendMode(BlendMode::Alpha, 128);
    DrawImageQuad(1, 0, 7, 1, 6, 7, 0, 5, white, true);
    int inside = 0;
    for (uint32_t p : GetImagePixels(GetBackScreen())) {
        if (p == 0xFF000000u) continue;
        ++inside;
        EXPECT_NEAR(static_cast<int>(p & 255), 128, 1) << "a pixel on the diagonal was blended twice";
    }
    // The quad's area is 34.5 pixels, so this loose floor only makes sure that the loop above had
    // pixels to look at.
    EXPECT_GT(inside, 20);
}

TEST_F(Draw, TiledFromOrigin) {
    int image = Quadrants();
    // The pattern's origin (1, 1) lies inside the box, so tiles must also continue to its left and
    // above: (0, 0) is one step before the origin and wraps round to image pixel (1, 1), white.
    DrawImageTiled(0, 0, 8, 8, 1, 1, image, true);
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(1, 1), kRed);
    EXPECT_EQ(At(7, 7), kRed);
    EXPECT_EQ(At(6, 7), kGreen);
}

TEST_F(Draw, DrawAreaAndTargetsBoundEveryDraw) {
    // The target is a sub-image in the middle of a larger image: nothing may reach its frame.
    int frame = CreateImage(16, 16);
    // The 8x8 target sits at (4, 4) and shares the frame's pixels, so a write past its edge lands
    // in the frame and can be seen there.
    int target = DeriveSubImage(frame, 4, 4, 8, 8);
    ASSERT_GE(target, 0);
    int image = Quadrants();
    int font = CreateFontHandle("ＭＳ ゴシック", 16, 5, FontTypeEdge | FontTypeAntiAliased, 2);
    // Each entry reaches past the target or has sizes that could overflow coordinate arithmetic.
    // The failure message gives the entry's position in this list, counted from 0.
    const std::vector<std::function<void()>> draws = {
        [&] { DrawImage(-1, -1, image, true); },
        [&] { DrawImage(7, 7, image, false); },
        [&] { DrawImageStretched(-20, -20, 40, 40, image, true); },
        [&] { DrawImageRotated(4, 4, 9.0, 0.7, image, true); },
        [&] { DrawImageQuad(-5, -9, 30, 2, 12, 30, -9, 12, image, true); },
        [&] { DrawImageTiled(-3, -3, 20, 20, 0, 0, image, true); },
        [&] { DrawImageRect(6, 6, 0, 0, 2, 2, image, true); },
        [&] { DrawBox(-10, -10, 30, 30, 0xFFFFFF, true); },
        [&] { DrawBox(-1, -1, 9, 9, 0xFFFFFF, false); },
        [&] { DrawLine(-30, 4, 40, 5, 0xFFFFFF, 5); },
        [&] { DrawOval(4, 4, 10, 12, 0xFFFFFF, true); },
        [&] { DrawOval(4, 4, 5, 5, 0xFFFFFF, false); },
        [&] { DrawTriangle(-10, -10, 30, 0, 0, 30, 0xFFFFFF, true); },
        [&] { DrawString(-5, -4, "あAB", 0xFFFFFF, font, 0xFF0000); },
        [&] { DrawImageThroughWipe(-2, -2, image, image, 0, 64); },
        // Absurd geometry draws nothing rather than anything wrong.
        [&] { DrawImageRotated(4, 4, 1e-12, 0.3, image, true); },
        [&] { DrawImageRotated(4, 4, 1e12, 0.3, image, true); },
        [&] { DrawImageRotated(std::nan(""), 4, 1.0, 0, image, true); },
        [&] { DrawImageRotatedAt(4, 4, 0, 0, 1.0, std::numeric_limits<double>::infinity(), 0, image, true); },
        [&] { DrawImageStretched(INT_MIN, INT_MIN, INT_MAX, INT_MAX, image, true); },
        [&] { DrawImageQuad(0, 0, 1e300, 0, 1e300, 1e300, 0, 1e300, image, true); },
        [&] { DrawLine(INT_MIN, 0, INT_MAX, 5, 0xFFFFFF); },
        [&] { DrawOval(4, 4, INT_MAX, 3, 0xFFFFFF, true); },
        [&] { DrawTriangle(INT_MIN, 0, INT_MAX, 5, 0, INT_MAX, 0xFFFFFF, true); },
        [&] { DrawBox(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0xFFFFFF, false); },
    };
    // The list is repeated for several modes and with a brightness below full, so that bounds are
    // checked under different drawing state too.
    for (BlendMode mode : {BlendMode::None, BlendMode::Alpha, BlendMode::Sub, BlendMode::InvSrc}) {
        for (size_t i = 0; i < draws.size(); ++i) {
            SetDrawTarget(target);
            SetDrawBlendMode(mode, 200);
            SetDrawBrightness(255, 200, 255);
            draws[i]();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    if (x >= 4 && x < 12 && y >= 4 && y < 12) continue;
                    // A new image starts as all zeros and the frame is never cleared, so any
                    // nonzero value outside the target was written by a draw.
                    ASSERT_EQ(GetImagePixel(frame, x, y), 0u)
                        << "draw " << i << " mode " << static_cast<int>(mode) << " wrote (" << x << ", " << y << ")";
                }
        }
    }
    // A draw area inside the target.
    SetDrawTarget(GetBackScreen());
    // The loop leaves its last mode and brightness set; plain ones are needed for the box to come
    // out pure white.
    SetDrawBlendMode(BlendMode::None, 255);
    SetDrawBrightness(255, 255, 255);
    SetDrawArea(2, 3, 4, 5);
    DrawBox(0, 0, 8, 8, 0xFFFFFF, true);
    // The area's right and bottom edges are exclusive, so columns 2 and 3 and rows 3 and 4 remain
    // of the full-screen box.
    EXPECT_EQ(CountNot(0xFF000000u), 4);
    EXPECT_EQ(At(2, 3), kWhite);
    EXPECT_EQ(At(3, 4), kWhite);
}

TEST_F(Draw, ShapesCoverTheExpectedPixels) {
    DrawLine(1, 1, 6, 3, 0xFFFFFF);
    EXPECT_EQ(At(1, 1), kWhite);
    EXPECT_EQ(At(6, 3), kWhite);
    // Both ends are drawn and the line has one pixel in each column from 1 to 6.
    EXPECT_EQ(CountNot(0xFF000000u), 6);
    ClearDrawTarget();
    DrawOval(4, 4, 3, 3, 0xFFFFFF, true);
    // A radius of 3 about (4, 4) reaches 1 and 7, both included, while the corner (1, 1) of the
    // surrounding square stays clear.
    EXPECT_EQ(At(4, 1), kWhite);
    EXPECT_EQ(At(1, 4), kWhite);
    EXPECT_EQ(At(7, 4), kWhite);
    EXPECT_EQ(At(1, 1), 0xFF000000u);
    int filled = CountNot(0xFF000000u);
    ClearDrawTarget();
    DrawOval(4, 4, 3, 3, 0xFFFFFF, false);
    EXPECT_EQ(At(4, 4), 0xFF000000u);
    EXPECT_EQ(At(4, 1), kWhite);
    EXPECT_LT(CountNot(0xFF000000u), filled);
    ClearDrawTarget();
    DrawTriangle(0, 0, 6, 0, 0, 6, 0xFFFFFF, true);
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(2, 2), kWhite);
    // The long side runs along x + y = 6, so (5, 5) lies beyond it and (2, 2) inside.
    EXPECT_EQ(At(5, 5), 0xFF000000u);
    ClearDrawTarget();
    DrawTriangle(0, 0, 6, 0, 0, 6, 0xFFFFFF, false);
    EXPECT_EQ(At(6, 0), kWhite);
    EXPECT_EQ(At(1, 1), 0xFF000000u);
    ClearDrawTarget();
    DrawBox(5, 5, 2, 2, 0xFFFFFF, true);  // corners in either order
    // Put in order, the corners give columns and rows 2 to 4, with 5 exclusive: 9 pixels.
    EXPECT_EQ(CountNot(0xFF000000u), 9);
}

TEST_F(Draw, SubImagesShareAndFollowReloadedPixels) {
    // 100 does not divide by 3: cells are 33 wide and start at 0, 33 and 66, and the last column
    // belongs to none.
    int image = CreateImage(100, 2);
    SetImagePixel(image, 33, 0, kRed);
    std::vector<int> cells;
    EXPECT_EQ(DivideImage(image, 3, 1, cells), 3);
    ASSERT_EQ(cells.size(), 3u);
    int w = 0, h = 0;
    GetImageSize(cells[1], w, h);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(GetImagePixel(cells[1], 0, 0), kRed);
    // Writing through the parent shows in the cell: they share pixels.
    SetImagePixel(image, 66, 1, kGreen);
    EXPECT_EQ(GetImagePixel(cells[2], 0, 1), kGreen);
    // The parent's handle can go; the cells keep their pixels.
    DeleteImage(image);
    // The pixels live as long as some handle uses them, so deleting the parent must not free them
    // under its cells.
    EXPECT_EQ(GetImagePixel(cells[1], 0, 0), kRed);
    // x = 40 lies outside a cell 33 wide, so no sub-image is made, even though the shared image
    // goes on there.
    EXPECT_EQ(DeriveSubImage(cells[0], 40, 0, 2, 2), -1);
    EXPECT_EQ(DrawImage(0, 0, image, true), -1);
}

TEST_F(Draw, CaptureCopiesTheDrawTarget) {
    ClearDrawTarget(0x102030);
    DrawBox(2, 2, 3, 3, 0xFF0000, true);
    int copy = CreateImage(4, 4);
    // The capture starts at (1, 1), so the red pixel at (2, 2) arrives at (1, 1) of the copy.
    ASSERT_EQ(CaptureDrawTarget(1, 1, 5, 5, copy), 0);
    EXPECT_EQ(GetImagePixel(copy, 0, 0), 0xFF102030u);
    EXPECT_EQ(GetImagePixel(copy, 1, 1), kRed);
    int screenCopy = CreateImageCopy(GetBackScreen());
    EXPECT_EQ(GetImagePixel(screenCopy, 2, 2), kRed);
    // No image has this handle, and the call must report that.
    EXPECT_EQ(CaptureDrawTarget(0, 0, 8, 8, 12345), -1);
}

TEST_F(Draw, WipeBorderMovesFromDarkToBright) {
    int image = CreateImage(2, 1);
    SetImagePixel(image, 0, 0, kWhite);
    SetImagePixel(image, 1, 0, kWhite);
    int wipe = CreateImage(2, 1);
    SetImagePixel(wipe, 0, 0, 0xFF000000);  // dark: goes first
    SetImagePixel(wipe, 1, 0, kWhite);
    // The border runs from 0, where the whole image shows, to 255, where none of it does. At 128
    // the dark wipe pixel has already hidden its part and the white one still shows its part in
    // full.
    DrawImageThroughWipe(0, 0, image, wipe, 0, 64);
    EXPECT_EQ(At(0, 0), kWhite);
    EXPECT_EQ(At(1, 0), kWhite);
    ClearDrawTarget();
    DrawImageThroughWipe(0, 0, image, wipe, 128, 64);
    EXPECT_EQ(At(0, 0), 0xFF000000u);
    EXPECT_EQ(At(1, 0), kWhite);
    ClearDrawTarget();
    DrawImageThroughWipe(0, 0, image, wipe, 255, 64);
    EXPECT_EQ(CountNot(0xFF000000u), 0);
}

TEST_F(Draw, MaskScreenBlocksDrawingWhereSet) {
    ASSERT_EQ(CreateMaskScreen(), 0);
    FillMaskScreen(1);
    SetMaskUse(true);
    DrawBox(0, 0, 8, 8, 0xFFFFFF, true);
    // A mask value of 1 keeps draws off the pixel and 0 lets them through.
    EXPECT_EQ(CountNot(0xFF000000u), 0);
    FillMaskScreen(0);
    DrawBox(0, 0, 8, 8, 0xFFFFFF, true);
    EXPECT_EQ(CountNot(0xFF000000u), 0 + 64);
    ClearDrawTarget();
    SetMaskUse(false);
    // The mask would now block everything, but with its use switched off its contents must not
    // matter.
    FillMaskScreen(1);
    DrawBox(0, 0, 8, 8, 0xFFFFFF, true);
    EXPECT_EQ(CountNot(0xFF000000u), 64);
}

TEST_F(Draw, FiltersChangePixelsInPlace) {
    int image = CreateImage(5, 5);
    SetImagePixel(image, 0, 0, kRed);
    // With the flag off the hue is an offset: red at 0 plus 120 is green.
    ASSERT_EQ(ApplyHsbFilter(image, false, 120, 0, 0), 0);
    EXPECT_EQ(GetImagePixel(image, 0, 0), kGreen);
    // With the flag on the hue is the new value: green becomes blue at 240. Added to green's 120
    // it would come round to red.
    ASSERT_EQ(ApplyHsbFilter(image, true, 240, 0, 0), 0);
    EXPECT_EQ(GetImagePixel(image, 0, 0), kBlue);
    ApplyHsbFilter(image, false, 0, -255, 0);
    uint32_t grey = GetImagePixel(image, 0, 0);
    // Without saturation the channels are equal, whatever grey level comes out.
    EXPECT_EQ((grey >> 16) & 255, grey & 255);

    SetImagePixel(image, 1, 0, 0xFF204060);
    ASSERT_EQ(ApplyInvertFilter(image), 0);
    // Each colour byte becomes 255 minus itself, 0x20 to 0xDF for one, and alpha stays.
    EXPECT_EQ(GetImagePixel(image, 1, 0), 0xFFDFBF9Fu);
    EXPECT_EQ(GetImagePixel(image, 2, 0), 0u) << "transparent pixels stay transparent";
    // Levels: 64..192 stretched to 0..255; with output 100..100 everything becomes 100.
    SetImagePixel(image, 1, 0, 0xFF40C080);
    ASSERT_EQ(ApplyLevelFilter(image, 64, 192, 100, 0, 255), 0);
    // 64 goes to 0, 192 to 255, and 128, halfway between, to 127.5, rounded to 0x80. The value 100
    // between the two ranges leaves the midpoint in place here.
    EXPECT_EQ(GetImagePixel(image, 1, 0), 0xFF00FF80u);
    ApplyLevelFilter(image, 0, 255, 100, 100, 100);
    EXPECT_EQ(GetImagePixel(image, 1, 0), 0xFF646464u);

    int dot = CreateDrawScreen(5, 5, false);
    SetDrawTarget(dot);
    DrawBox(2, 2, 3, 3, 0xFFFFFF, true);
    // The white dot sits in the middle of a 5x5 screen, so the blur must come out the same on
    // opposite sides, lower the centre and fade outwards. Exact values are left open.
    ASSERT_EQ(ApplyGaussianFilter(dot, 8, 100), 0);
    uint32_t centre = GetImagePixel(dot, 2, 2) & 255;
    EXPECT_LT(centre, 255u);
    EXPECT_GT(GetImagePixel(dot, 1, 2) & 255, 0u);
    EXPECT_EQ(GetImagePixel(dot, 1, 2), GetImagePixel(dot, 3, 2));
    EXPECT_EQ(GetImagePixel(dot, 2, 1), GetImagePixel(dot, 2, 3));
    EXPECT_LT(GetImagePixel(dot, 0, 2) & 255, GetImagePixel(dot, 1, 2) & 255);
}

TEST_F(Draw, HandlesAreCountedAndReleased) {
    int before = CountImageHandles();
    int a = CreateImage(3, 3);
    int b = DeriveSubImage(a, 1, 1, 1, 1);
    int s = CreateDrawScreen(4, 4, false);
    // Sub-images and draw screens count as handles just as images do.
    EXPECT_EQ(CountImageHandles(), before + 3);
    EXPECT_NE(a, 0);
    EXPECT_EQ(DeleteImage(GetBackScreen()), -1);
    EXPECT_EQ(SetDrawTarget(s), 0);
    // The current draw target `s` goes as well, so the target must fall back to the back screen,
    // which survives; draws would otherwise go to a deleted screen.
    DeleteAllImages();
    EXPECT_EQ(CountImageHandles(), 1);
    EXPECT_EQ(GetDrawTarget(), GetBackScreen());
    EXPECT_EQ(DeleteImage(b), -1);
    EXPECT_EQ(CreateImage(0, 5), -1);
    EXPECT_EQ(CreateDrawScreen(100000, 2, true), -1);
}
}  // namespace

namespace {
TEST(Present, BackScreenFollowsScreenSettingsAndReachesTheWindow) {
    // The back screen takes its size from the settings when graphics start, so a start left over
    // from elsewhere has to end first.
    ShutdownGraphics();
    ScreenModeSettings saved = PlatformScreenSettings();
    PlatformScreenSettings().width = 320;
    PlatformScreenSettings().height = 240;
    int w = 0, h = 0;
    // Nothing has started graphics explicitly: asking for the back screen is enough to create it
    // at 320x240.
    GetImageSize(GetBackScreen(), w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    EXPECT_EQ(PresentScreen(), -1) << "no window yet";
    ASSERT_EQ(StartPlatform(), 0);
    DrawBox(0, 0, 10, 10, 0xFF0000, true);
    EXPECT_EQ(PresentScreen(), 0);
    ShutdownPlatform();
    ShutdownGraphics();
    // The settings are shared by the whole process, so later tests would otherwise get this size.
    PlatformScreenSettings() = saved;
}
}  // namespace
