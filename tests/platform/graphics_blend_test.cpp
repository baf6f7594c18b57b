/*
 * Draws one pixel over a known background, or small shapes over a filled target, in each blend
 * mode and compares the result with colours worked out by hand. Most cases pass through DrawOne,
 * which sets up the target, draws and reads back, and then through Near, which allows one step of
 * rounding per channel. The blend mode, brightness and draw target are global drawing state, so
 * the order of the Set calls and the draws matters. The fixture starts graphics anew around each
 * test, since the tests do not put that state back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/graphics.h"

namespace {
// Plain ints, so that Near can subtract channels without unsigned wraparound.
struct Rgb {
    int r, g, b;
};

// Splits a pixel laid out as alpha, red, green, blue from the top byte down, for failure messages.
// The longest text, with four three-digit numbers, fits well within the buffer.
std::string Describe(uint32_t p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%u, %u, %u, a %u)", (p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24);
    return text;
}

// Rounding of premultiplied arithmetic may differ by one step from the hand computation.
::testing::AssertionResult Near(uint32_t actual, Rgb want) {
    // Alpha is left out of the comparison; tests that care about it read the top byte themselves.
    // With want 137, the values 136 to 138 pass.
    int r = (actual >> 16) & 255, g = (actual >> 8) & 255, b = actual & 255;
    if (std::abs(r - want.r) <= 1 && std::abs(g - want.g) <= 1 && std::abs(b - want.b) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Describe(actual) << ", want (" << want.r << ", " << want.g << ", "
                                         << want.b << ")";
}

// A 4x4 back screen leaves room beside the drawn pixel to notice a draw that spills over. If
// SetUp's assertion fails, the test body is skipped but TearDown still runs.
class Blend : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(4, 4), 0); }
    void TearDown() override { ShutdownGraphics(); }

    // Back screen filled with `dst`, then a 1x1 image of `src` drawn at (1, 1).
    uint32_t DrawOne(uint32_t dst, uint32_t srcArgb, BlendMode mode, int param, bool transparent = true) {
        // The mode of the previous case is still set here, so it goes back to a plain one before
        // the target is filled.
        SetDrawBlendMode(BlendMode::None, 255);
        ClearDrawTarget(dst);
        int image = CreateImage(1, 1);
        SetImagePixel(image, 0, 0, srcArgb);
        // Set only now, so that the mode under test applies to the draw alone. It stays set after
        // the return.
        SetDrawBlendMode(mode, param);
        EXPECT_EQ(DrawImage(1, 1, image, transparent), 0);
        DeleteImage(image);
        // The neighbour must still hold exactly `dst`, which also shows that the fill ignored any
        // brightness the caller had set.
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 0, 0), 0xFF000000u | dst) << "a pixel beside the draw changed";
        return GetImagePixel(GetBackScreen(), 1, 1);
    }
};

// Each channel of source and target differs, so a swapped channel shows, and red is high enough
// that adding overflows (300) and subtracting goes below 0 (-100).
constexpr uint32_t kDst = 0x6496C8;        // (100, 150, 200)
constexpr uint32_t kSrc = 0xFFC86432;      // (200, 100, 50), opaque
constexpr uint32_t kHalfSrc = 0x80C86432;  // the same colour at alpha 128

// `param` is the mode's strength from 0 to 255, and `want` the colour expected over kDst.
struct BlendCase {
    const char* name;
    BlendMode mode;
    int param;
    uint32_t src;
    Rgb want;
};

TEST_F(Blend, ModesAgainstHandComputedPixels) {
    // Strength and source alpha multiply: at 128 with alpha 128 the source counts for about a
    // quarter, so red goes from 100 to 125. Add and Sub scale the source before clamping: Sub at
    // 128 takes 100 from red 100 and 25 from blue 200, giving 0 and 175. Mul gives 200 * 100 / 255
    // = 78, and MulAlpha at 128 stops halfway between 100 and 78, at 89. InvSrc mixes towards 255
    // minus the source, so red heads for 55.
    const BlendCase cases[] = {
        {"none", BlendMode::None, 255, kSrc, {200, 100, 50}},
        {"none ignores param", BlendMode::None, 0, kSrc, {200, 100, 50}},
        {"none keeps alpha", BlendMode::None, 255, kHalfSrc, {150, 125, 125}},
        {"alpha 255", BlendMode::Alpha, 255, kSrc, {200, 100, 50}},
        {"alpha 128", BlendMode::Alpha, 128, kSrc, {150, 125, 125}},
        {"alpha 0", BlendMode::Alpha, 0, kSrc, {100, 150, 200}},
        {"alpha 255 half source", BlendMode::Alpha, 255, kHalfSrc, {150, 125, 125}},
        {"alpha 128 half source", BlendMode::Alpha, 128, kHalfSrc, {125, 137, 162}},
        {"add 255 clamps", BlendMode::Add, 255, kSrc, {255, 250, 250}},
        {"add 128", BlendMode::Add, 128, kSrc, {200, 200, 225}},
        {"add 0", BlendMode::Add, 0, kSrc, {100, 150, 200}},
        {"add half source", BlendMode::Add, 255, kHalfSrc, {200, 200, 225}},
        {"sub 255 clamps at 0", BlendMode::Sub, 255, kSrc, {0, 50, 150}},
        {"sub 128", BlendMode::Sub, 128, kSrc, {0, 100, 175}},
        {"sub 0", BlendMode::Sub, 0, kSrc, {100, 150, 200}},
        {"sub half source", BlendMode::Sub, 255, kHalfSrc, {0, 100, 175}},
        {"mul", BlendMode::Mul, 255, kSrc, {78, 59, 39}},
        {"mul ignores param", BlendMode::Mul, 0, kSrc, {78, 59, 39}},
        {"mul alpha 255", BlendMode::MulAlpha, 255, kSrc, {78, 59, 39}},
        {"mul alpha 128", BlendMode::MulAlpha, 128, kSrc, {89, 104, 119}},
        {"mul alpha 0", BlendMode::MulAlpha, 0, kSrc, {100, 150, 200}},
        {"inverted 255", BlendMode::InvSrc, 255, kSrc, {55, 155, 205}},
        {"inverted 128", BlendMode::InvSrc, 128, kSrc, {77, 152, 202}},
        {"inverted 0", BlendMode::InvSrc, 0, kSrc, {100, 150, 200}},
        {"inverted half source", BlendMode::InvSrc, 255, kHalfSrc, {77, 152, 202}},
    };
    for (const BlendCase& c : cases) EXPECT_TRUE(Near(DrawOne(kDst, c.src, c.mode, c.param), c.want)) << c.name;
}

// The source keeps a colour under its zero alpha, so a mode that used the colour without its alpha
// would show: InvSrc, for one, would give (55, 155, 205).
TEST_F(Blend, FullyTransparentPixelLeavesTargetInEveryMode) {
    for (BlendMode mode : {BlendMode::None, BlendMode::Alpha, BlendMode::Add, BlendMode::Sub, BlendMode::Mul,
                           BlendMode::InvSrc, BlendMode::MulAlpha})
        EXPECT_TRUE(Near(DrawOne(kDst, 0x00C86432, mode, 255), {100, 150, 200})) << static_cast<int>(mode);
}

// With the transparent flag off, alpha 128 counts as opaque: the result is the source's own (200,
// 100, 50), not the half mix (150, 125, 125).
TEST_F(Blend, OpaqueDrawShowsStraightColourOfTranslucentPixel) {
    EXPECT_TRUE(Near(DrawOne(kDst, kHalfSrc, BlendMode::None, 255, false), {200, 100, 50}));
}

// As BlendCase, with kSrc as the source and a brightness for each of red, green and blue.
struct BrightCase {
    const char* name;
    BlendMode mode;
    int param;
    int r, g, b;
    Rgb want;
};

TEST_F(Blend, BrightnessScalesEachChannelBeforeBlending) {
    // Brightness changes the source, not the finished pixel. With red at 0, "inverted" gives 255 -
    // 0 = 255, where scaling afterwards would give 0. In "alpha 128" the source red becomes 0, and
    // half of the target's 100 remains.
    const BrightCase cases[] = {
        {"none", BlendMode::None, 255, 128, 255, 0, {100, 100, 0}},
        {"black", BlendMode::None, 255, 0, 0, 0, {0, 0, 0}},
        {"add", BlendMode::Add, 255, 255, 128, 255, {255, 200, 250}},
        {"alpha 128", BlendMode::Alpha, 128, 0, 255, 255, {50, 125, 125}},
        {"sub", BlendMode::Sub, 255, 255, 0, 255, {0, 150, 150}},
        {"inverted", BlendMode::InvSrc, 255, 0, 255, 255, {255, 155, 205}},
        {"clamped above 255", BlendMode::None, 255, 999, 999, 999, {200, 100, 50}},
    };
    for (const BrightCase& c : cases) {
        SetDrawBrightness(c.r, c.g, c.b);
        EXPECT_TRUE(Near(DrawOne(kDst, kSrc, c.mode, c.param), c.want)) << c.name;
    }
}

// The clamped value is what the getter reports and what the draw uses: Add at 1000 equals Add at
// 255, and Sub at -1000 leaves the target as it was.
TEST_F(Blend, ParameterIsClampedToByteRange) {
    BlendMode mode;
    int param;
    SetDrawBlendMode(BlendMode::Alpha, 300);
    GetDrawBlendMode(mode, param);
    EXPECT_EQ(param, 255);
    SetDrawBlendMode(BlendMode::Alpha, -5);
    GetDrawBlendMode(mode, param);
    EXPECT_EQ(param, 0);
    EXPECT_TRUE(Near(DrawOne(kDst, kSrc, BlendMode::Add, 1000), {255, 250, 250}));
    EXPECT_TRUE(Near(DrawOne(kDst, kSrc, BlendMode::Sub, -1000), {100, 150, 200}));
}

TEST_F(Blend, ShapesUseBlendAndBrightness) {
    ClearDrawTarget(kDst);
    SetDrawBlendMode(BlendMode::Alpha, 128);
    // The right and bottom edges are exclusive, so the outline runs through pixels 0 and 3. A
    // corner blended twice would have red near 175 instead of 150.
    DrawBox(0, 0, 4, 4, 0xC86432, false);
    // Corners belong to one strip only: blended once, like the rest of the outline.
    EXPECT_TRUE(Near(GetImagePixel(GetBackScreen(), 0, 0), {150, 125, 125}));
    EXPECT_TRUE(Near(GetImagePixel(GetBackScreen(), 3, 3), {150, 125, 125}));
    EXPECT_TRUE(Near(GetImagePixel(GetBackScreen(), 1, 0), {150, 125, 125}));
    EXPECT_TRUE(Near(GetImagePixel(GetBackScreen(), 1, 1), {100, 150, 200}));

    ClearDrawTarget(kDst);
    SetDrawBlendMode(BlendMode::Add, 255);
    // Green is switched off in the source, so the grey 100 adds to red and blue only: (200, 150,
    // 300), with blue clamped to 255.
    SetDrawBrightness(255, 0, 255);
    DrawBox(0, 0, 2, 2, 0x646464, true);
    EXPECT_TRUE(Near(GetImagePixel(GetBackScreen(), 1, 1), {200, 150, 255}));
    EXPECT_TRUE(Near(GetImagePixel(GetBackScreen(), 2, 2), {100, 150, 200}));
}

// On a target with alpha a draw must change coverage and colour together, as stored colours are
// premultiplied and may not exceed their alpha. GetImagePixel gives the straight colour back,
// hence red 255 at alpha 128.
TEST_F(Blend, DrawScreenWithAlphaKeepsPremultipliedPixelsValid) {
    int screen = CreateDrawScreen(2, 1, true);
    ASSERT_GE(screen, 0);
    ASSERT_EQ(SetDrawTarget(screen), 0);
    SetDrawBlendMode(BlendMode::Alpha, 128);
    DrawBox(0, 0, 1, 1, 0xFF0000, true);
    uint32_t p = GetImagePixel(screen, 0, 0);
    EXPECT_NEAR(static_cast<int>(p >> 24), 128, 1);
    EXPECT_EQ((p >> 16) & 255, 255u);
    EXPECT_EQ(GetImagePixel(screen, 1, 0), 0u);
    // Subtracting white takes the colour to black but must leave the coverage at 128; the multiply
    // over this pixel further down builds on that.
    SetDrawBlendMode(BlendMode::Sub, 255);
    DrawBox(0, 0, 1, 1, 0xFFFFFF, true);
    EXPECT_EQ(GetImagePixel(screen, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_NEAR(static_cast<int>(GetImagePixel(screen, 0, 0) >> 24), 128, 1);
    // Multiply over an empty pixel shows the source; over the half-covered black one the source
    // shows through the uncovered half.
    SetDrawBlendMode(BlendMode::MulAlpha, 255);
    DrawBox(1, 0, 2, 1, 0x808080, true);
    EXPECT_EQ(GetImagePixel(screen, 1, 0), 0xFF808080u);
    DrawBox(0, 0, 1, 1, 0x00FFFF, true);
    uint32_t m = GetImagePixel(screen, 0, 0);
    // The covered half is black times cyan, which is black; the uncovered half, 127 of 255, shows
    // cyan. Together they are opaque, with red 0 and blue 127.
    EXPECT_EQ(m >> 24, 255u);
    EXPECT_EQ((m >> 16) & 255, 0u);
    EXPECT_NEAR(static_cast<int>(m & 255), 127, 1);
}
}  // namespace
