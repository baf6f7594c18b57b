/*
 * Runs single frames of the game scene headless on a small screen and reads the pixels back to
 * check tone, flash, filters and transitions. The fixture starts the graphics and fresh game
 * objects, and the tests then write effect settings straight into the global g_CoreState, run a
 * frame and look at the back screen. A frame updates before it draws, so a countdown set here has
 * already dropped by the time the picture is made, and the expected values allow for that. The
 * last two tests compare whole pictures with stored references, so a change to how an effect is
 * drawn can need new reference pictures.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/screen_filters.h"
#include "game/game_scene.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/reference_image.h"

namespace {

// Both sides are multiples of 8, so the 8 pixel cells of the pattern fill the screen exactly: 8
// across and 6 down.
constexpr int kDrawWidth = 64;
constexpr int kDrawHeight = 48;

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(uint32_t actual, Rgb want, int tolerance = 2) {
    // The channels are unpacked into signed ints so that the differences below can go negative
    // before std::abs. The top byte is ignored.
    int r = (actual >> 16) & 255, g = (actual >> 8) & 255, b = actual & 255;
    if (std::abs(r - want.r) <= tolerance && std::abs(g - want.g) <= tolerance && std::abs(b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << r << ", " << g << ", " << b << "), want (" << want.r << ", "
                                         << want.g << ", " << want.b << ")";
}

// Headless frames on a small screen; the map is hidden, so the hidden-map screen is what the
// frame draws under its effects.
class FrameDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // Taken before SetFrameScreen changes the settings, otherwise Restore would bring back the
        // test's own size. It is taken anew at each SetUp because one test calls SetUp and
        // TearDown several times.
        saved_ = SavedFrameScreen();
        SetFrameScreen(kDrawWidth, kDrawHeight, 16);
        ASSERT_EQ(StartGraphics(kDrawWidth, kDrawHeight), 0);
        StartFreshFrame();
        g_CoreState.systemState.mapShown = 0;
        FillScreen(g_CoreState.runtime.hiddenMapScreen, 0xC86432);  // (200, 100, 50)
        // Created last, once the graphics and the fresh game state exist; TearDown undoes the
        // steps in reverse, with the scene going first.
        scene_ = std::make_unique<GameScene>();
    }
    void TearDown() override {
        scene_.reset();
        EndFreshFrame();
        ShutdownGraphics();
        saved_.Restore();
    }
    // Puts the previous draw target back afterwards, so a test can fill an off-screen image
    // without redirecting what is drawn next. It is static so that lambdas without a captured
    // fixture can call it.
    static void FillScreen(int screen, uint32_t color) {
        int target = GetDrawTarget();
        SetDrawTarget(screen);
        ClearDrawTarget(color);
        SetDrawTarget(target);
    }
    // A pattern with edges and colours, so that filters and blends show.
    static void PaintPattern(int screen) {
        int target = GetDrawTarget();
        SetDrawTarget(screen);
        // The boxes must replace what is there, whatever blend mode an earlier frame left set.
        SetDrawBlendMode(BlendMode::None, 255);
        for (int y = 0; y < kDrawHeight; y += 8) {
            for (int x = 0; x < kDrawWidth; x += 8) {
                // Red grows with x up to 56 * 4 = 224 and green with y up to 40 * 5 = 200, so
                // neither spills into the neighbouring byte. Blue alternates between 0x20 and 0xE0
                // like a chessboard, which gives every cell a sharp edge.
                uint32_t c = (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 5) << 8) |
                             (((x + y) / 8) % 2 ? 0xE0u : 0x20u);
                DrawBox(x, y, x + 8, y + 8, c, true);
            }
        }
        SetDrawTarget(target);
    }
    // Sets the flag before each frame, so the frame draws whatever the pacing state was. The
    // update pass still runs first.
    void DrawnFrame() {
        scene_->pacing.drawThisFrame = true;
        scene_->Frame();
    }
    // Returns the raw pixel with its top byte, so tests that compare a whole colour mask it with
    // 0xFFFFFF.
    uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }

    std::unique_ptr<GameScene> scene_;
    SavedFrameScreen saved_;
};

TEST_F(FrameDraw, ScreenToneDarkensThenAddsLight) {
    struct Case {
        int r, g, b;
        Rgb want;
    };
    // A negative tone scales its channel and a positive one is added on top. For red -55 the
    // brightness is 200, and 200 * 200 / 255 gives 157. In the mixed case green becomes 100 * 205
    // / 255 = 80, while red reaches 300 and stops at 255.
    const Case cases[] = {
        {0, 0, 0, {200, 100, 50}},    {-255, -255, -255, {0, 0, 0}},
        {-55, 0, 0, {157, 100, 50}},  {100, -50, 0, {255, 80, 50}},  // brightness (255, 205, 255), then red 100 added
        {20, 30, 40, {220, 130, 90}},                                // all positive: nothing darkened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r << "," << c.g << "," << c.b);
        g_CoreState.systemState.screenTone[0] = c.r, g_CoreState.systemState.screenTone[1] = c.g,
        g_CoreState.systemState.screenTone[2] = c.b;
        DrawnFrame();
        EXPECT_TRUE(Near(Pixel(5, 5), c.want));
        // The far corner shows that the tone covers the screen to its last pixel.
        EXPECT_TRUE(Near(Pixel(kDrawWidth - 1, kDrawHeight - 1), c.want));
    }
}

TEST_F(FrameDraw, FlashFadesOverItsFrames) {
    // On black the flash is the only light, so its strength can be read directly from the pixel.
    FillScreen(g_CoreState.runtime.hiddenMapScreen, 0x000000);
    g_CoreState.systemState.flashColor[0] = 255, g_CoreState.systemState.flashColor[1] = 300,
    g_CoreState.systemState.flashColor[2] = -20;
    // One more than the total, because the update takes one off before the first draw: that frame
    // sees 10 of 10, the full strength.
    g_CoreState.systemState.flashFramesLeft = 11, g_CoreState.systemState.flashFramesTotal = 10;
    std::vector<int> red;
    for (int i = 0; i < 4; ++i) {
        DrawnFrame();  // the update pass counts the flash down before the draw
        red.push_back((Pixel(0, 0) >> 16) & 255);
        EXPECT_EQ((Pixel(0, 0) >> 16) & 255, (Pixel(0, 0) >> 8) & 255);  // 300 clamps to 255
        EXPECT_EQ(Pixel(0, 0) & 255, 0u);                                // -20 clamps to 0
    }
    // The four frames draw with 10, 9, 8 and 7 of 10 frames left, so red runs 255, 229.5, 204,
    // 178.5; the tolerance of 1 absorbs the rounding.
    EXPECT_NEAR(red[0], 255, 1);
    EXPECT_NEAR(red[1], 229, 1);
    EXPECT_NEAR(red[3], 178, 1);
    // A zero total shows the flash instead of dividing by zero.
    g_CoreState.systemState.flashFramesLeft = 2, g_CoreState.systemState.flashFramesTotal = 0;
    DrawnFrame();
    EXPECT_NEAR(static_cast<int>((Pixel(0, 0) >> 16) & 255), 255, 1);
}

TEST_F(FrameDraw, CrossFadeAndWipeTransitions) {
    // Black for the new picture and white for the old one, so the brightness of a pixel is the
    // share of the old screen still showing.
    FillScreen(g_CoreState.runtime.hiddenMapScreen, 0x000000);
    FillScreen(g_CoreState.runtime.transition.screen, 0xFFFFFF);
    g_CoreState.runtime.transition.running = 1;
    g_CoreState.runtime.transition.fadeMode = 1;
    g_CoreState.runtime.transition.total = 18;
    g_CoreState.runtime.transition.countdown = 11;  // 10 after the update, the drawing sees 9
    DrawnFrame();
    EXPECT_EQ(g_CoreState.runtime.transition.countdown, 10);
    EXPECT_EQ(g_CoreState.runtime.transition.countdown2, 9);
    // The drawing sees 9 of 18, half of the old white: 255 * 9 / 18 = 127.
    EXPECT_TRUE(Near(Pixel(10, 10), {127, 127, 127}));
    // The countdowns stop at -10 and the spent transition ends.
    for (int i = 0; i < 30; ++i) DrawnFrame();
    // Thirty more steps down from 10 would reach -20, so -10 here proves the floor holds.
    EXPECT_EQ(g_CoreState.runtime.transition.countdown, -10);
    EXPECT_EQ(g_CoreState.runtime.transition.countdown2, -10);
    EXPECT_EQ(g_CoreState.runtime.transition.running, 0);
    EXPECT_EQ(g_CoreState.runtime.transition.fadeMode, -1);
    EXPECT_TRUE(Near(Pixel(10, 10), {0, 0, 0}));

    // A wipe: the left half of the wipe image is dark and goes first.
    int wipe = CreateImage(kDrawWidth, kDrawHeight);
    int target = GetDrawTarget();
    SetDrawTarget(wipe);
    SetDrawBlendMode(BlendMode::None, 255);
    DrawBox(0, 0, kDrawWidth / 2, kDrawHeight, 0x000000, true);
    DrawBox(kDrawWidth / 2, 0, kDrawWidth, kDrawHeight, 0xFFFFFF, true);
    SetDrawTarget(target);
    g_CoreState.runtime.transition.running = 1;
    g_CoreState.runtime.transition.fadeMode = 0;
    g_CoreState.runtime.transition.wipeImageInUse = wipe;
    g_CoreState.runtime.transition.countdown = 11;
    DrawnFrame();
    // Midway through the wipe the dark half already shows the black map, while the light half
    // still shows the old white screen.
    EXPECT_TRUE(Near(Pixel(5, 10), {0, 0, 0}));
    EXPECT_TRUE(Near(Pixel(kDrawWidth - 5, 10), {255, 255, 255}));
}

TEST_F(FrameDraw, CapturePendingStartsTheTransitionInsteadOfDrawing) {
    // The pending capture survives the prepared frame: the next one, with prepared cleared, finds
    // it still set and starts the transition.
    g_CoreState.runtime.transition.capturePending = 1;
    g_CoreState.runtime.transition.prepared = 1;
    g_CoreState.runtime.transition.total = 30;
    // A prepared transition holds the screen: nothing is drawn.
    ClearDrawTarget(0x00FF00);
    DrawnFrame();
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_FALSE(scene_->pacing.presentPending);
    g_CoreState.runtime.transition.prepared = 0;
    DrawnFrame();
    EXPECT_EQ(g_CoreState.runtime.transition.capturePending, 0);
    EXPECT_EQ(g_CoreState.runtime.transition.running, 1);
    // Both countdowns begin at the total, and the starting frame does not count them down yet.
    EXPECT_EQ(g_CoreState.runtime.transition.countdown, 30);
    EXPECT_EQ(g_CoreState.runtime.transition.countdown2, 30);
    EXPECT_TRUE(scene_->pacing.presentPending);
    EXPECT_EQ(scene_->pacing.speedCredit, 0.0f);
}

TEST_F(FrameDraw, UndrawnPassLeavesTheScreenAndStillUpdates) {
    ClearDrawTarget(0x0000FF);
    // A tone change with a single frame left is finished by one update, which makes the update
    // visible even though nothing is drawn.
    g_CoreState.systemState.toneTarget[0] = -255,
    g_CoreState.systemState.toneFramesLeft = g_CoreState.systemState.toneFramesTotal = 1;
    scene_->pacing.drawThisFrame = false;
    scene_->pacing.presentPending = true;
    int elapsed = g_CoreState.systemState.elapsedFrames;
    // Frame is called directly because DrawnFrame would switch the drawing back on.
    scene_->Frame();
    EXPECT_EQ(Pixel(1, 1) & 0xFFFFFF, 0x0000FFu);
    EXPECT_FALSE(scene_->pacing.presentPending);
    EXPECT_EQ(g_CoreState.systemState.elapsedFrames, elapsed + 1);
    EXPECT_EQ(g_CoreState.systemState.toneFramesLeft, 0);
    // A quit during the map update ends the frame at once.
    g_CoreState.runtime.request.scene = SceneState::Quit;
    scene_->Frame();
    EXPECT_EQ(g_CoreState.systemState.toneFramesLeft, 0);
}

TEST_F(FrameDraw, ScreenFilters) {
    g_CoreState.systemState.filtersOn = 1;
    MakeFilterScreen(g_CoreState.systemState);
    // Saturation -255 with no change running: grey.
    g_CoreState.systemState.screenFilter.target[1] = -255;
    DrawnFrame();
    uint32_t p = Pixel(3, 3);
    // Grey is checked by equal channels, not by a fixed value, so the test does not depend on how
    // the grey level is weighted.
    EXPECT_EQ((p >> 16) & 255, p & 255);
    EXPECT_EQ((p >> 8) & 255, p & 255);
    // A change whose frames have not started is not applied yet (hue mode 0): the update pass
    // brings 5 frames left down to the total of 4.
    g_CoreState.systemState.screenFilter.framesLeft = 5;
    g_CoreState.systemState.screenFilter.framesTotal = 4;
    DrawnFrame();
    EXPECT_TRUE(Near(Pixel(3, 3), {200, 100, 50}));
    // Map blur of 10: a sharp edge becomes a slope.
    g_CoreState.systemState.screenFilter = ScreenFilterPass();
    // Assigning a fresh pass above drops the saturation target, which would otherwise still act on
    // the pattern.
    g_CoreState.systemState.mapFilter.blurTarget = 10;
    PaintPattern(g_CoreState.runtime.hiddenMapScreen);
    DrawnFrame();
    // Two neighbouring pixels on either side of a cell edge: unblurred, the left one has blue 0x20
    // and the right one 0xE0. The blur must pull the left one strictly between them.
    uint32_t left = Pixel(7, 20), right = Pixel(8, 20);
    EXPECT_NE(left, right);
    int blue = static_cast<int>(left & 255);
    EXPECT_GT(blue, 0x20);
    EXPECT_LT(blue, 0xE0);
}

// Compares the back screen with tests/game/reference/<name>.png exactly; ZANT_UPDATE_REFERENCE=1
// writes the picture first.
void ExpectBackScreenMatchesReference(const std::string& name) {
    ExpectImageMatchesReference(GetBackScreen(), "game/reference/" + name + ".png");
}

// Turns the effects on together, so the picture also pins down how they combine, which the
// single-effect pictures cannot show.
TEST_F(FrameDraw, CombinedEffectsMatchStoredReference) {
    PaintPattern(g_CoreState.runtime.hiddenMapScreen);
    PaintPattern(g_CoreState.runtime.transition.screen);
    FillScreen(g_CoreState.runtime.transition.screen, 0x3060A0);
    g_CoreState.systemState.screenTone[0] = -60, g_CoreState.systemState.screenTone[1] = 40,
    g_CoreState.systemState.screenTone[2] = 0;
    g_CoreState.systemState.flashColor[2] = 255;
    // The update leaves 3 of 6 frames, so the flash is drawn at half strength.
    g_CoreState.systemState.flashFramesLeft = 4, g_CoreState.systemState.flashFramesTotal = 6;
    g_CoreState.systemState.filtersOn = 1;
    MakeFilterScreen(g_CoreState.systemState);
    g_CoreState.systemState.mapFilter.blurTarget = 4;
    g_CoreState.systemState.screenFilter.target[0] = 90;
    g_CoreState.systemState.screenFilter.target[1] = 60;
    g_CoreState.runtime.transition.running = 1;
    g_CoreState.runtime.transition.fadeMode = 1;
    g_CoreState.runtime.transition.total = 20;
    // Counted as in the cross-fade test, the drawing sees 10 of 20, an even mix of old and new
    // screen.
    g_CoreState.runtime.transition.countdown = 12;
    DrawnFrame();
    ExpectBackScreenMatchesReference("frame_effects");
}

// A wipe image dark on the left, light on the right: the wipe opens from the left.
int MakeWipeImage() {
    int wipe = CreateImage(kDrawWidth, kDrawHeight);
    int target = GetDrawTarget();
    SetDrawTarget(wipe);
    SetDrawBlendMode(BlendMode::None, 255);
    for (int x = 0; x < kDrawWidth; x += 4) {
        // Dividing by the left edge of the last column makes the range complete: x = 0 gives 0, x
        // = 60 gives 255, and each of the 16 columns is 17 lighter than the one before.
        uint32_t v = static_cast<uint32_t>(x * 255 / (kDrawWidth - 4));
        DrawBox(x, 0, x + 4, kDrawHeight, (v << 16) | (v << 8) | v, true);
    }
    SetDrawTarget(target);
    return wipe;
}

// One stored picture per effect, each over the same patterned map so that every effect shows.
TEST_F(FrameDraw, EachEffectMatchesItsStoredReference) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture anything and set up their effect
        // through the global state and static helpers.
        void (*setUp)();
    };
    const Case cases[] = {
        {"frame_tone_darken",
         [] { g_CoreState.systemState.screenTone[0] = -120, g_CoreState.systemState.screenTone[1] = -30; }},
        {"frame_tone_light",
         [] { g_CoreState.systemState.screenTone[0] = 90, g_CoreState.systemState.screenTone[2] = 60; }},
        {"frame_flash",
         [] {
             g_CoreState.systemState.flashColor[0] = 255, g_CoreState.systemState.flashColor[1] = 220;
             // Drawn with 6 of 10 frames left, so the flash shows at six tenths of its colour.
             g_CoreState.systemState.flashFramesLeft = 7, g_CoreState.systemState.flashFramesTotal = 10;
         }},
        {"frame_filter_map_blur",
         [] {
             g_CoreState.systemState.filtersOn = 1;
             MakeFilterScreen(g_CoreState.systemState);
             g_CoreState.systemState.mapFilter.blurTarget = 6;
         }},
        {"frame_filter_map_hue",
         [] {
             g_CoreState.systemState.filtersOn = 1;
             MakeFilterScreen(g_CoreState.systemState);
             g_CoreState.systemState.mapFilter.target[0] = 120;
         }},
        {"frame_filter_screen_saturation",
         [] {
             g_CoreState.systemState.filtersOn = 1;
             MakeFilterScreen(g_CoreState.systemState);
             g_CoreState.systemState.screenFilter.target[1] = -200;
         }},
        {"frame_filter_screen_brightness",
         [] {
             g_CoreState.systemState.filtersOn = 1;
             MakeFilterScreen(g_CoreState.systemState);
             g_CoreState.systemState.screenFilter.target[2] = -120;
         }},
        {"frame_transition_fade",
         [] {
             FillScreen(g_CoreState.runtime.transition.screen, 0xF0F0F0);
             g_CoreState.runtime.transition.running = 1;
             g_CoreState.runtime.transition.fadeMode = 1;
             g_CoreState.runtime.transition.total = 20;
             // The drawing sees 12 of 20, so the old light screen still makes up six tenths of the
             // picture.
             g_CoreState.runtime.transition.countdown = 14;
         }},
        {"frame_transition_wipe",
         [] {
             FillScreen(g_CoreState.runtime.transition.screen, 0xF0F0F0);
             g_CoreState.runtime.transition.running = 1;
             g_CoreState.runtime.transition.fadeMode = 0;
             g_CoreState.runtime.transition.wipeImageInUse = MakeWipeImage();
             g_CoreState.runtime.transition.total = 20;
             g_CoreState.runtime.transition.countdown = 11;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a clean state, or the tone of the first would leak into the later
        // pictures. TearDown comes first because the framework has already run SetUp once, and the
        // last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        // Has to follow SetUp, which fills this screen with a flat colour.
        PaintPattern(g_CoreState.runtime.hiddenMapScreen);
        c.setUp();
        DrawnFrame();
        ExpectBackScreenMatchesReference(c.name);
    }
}

}  // namespace
