/*
 * Checks the darkening triple derived from a screen tone, and the life of a captured screenshot in
 * Game_SystemState. The capture test follows one record through a copy, the refusals within a
 * frame, a refresh request and a reset, so its steps depend on their order. The fixture keeps the
 * global screen size and scale across a test and shuts the graphics down after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "platform/graphics.h"
#include "screen/screen_effects.h"
#include "world/screen_tone.h"

namespace {

class ScreenEffects : public ::testing::Test {
protected:
    void SetUp() override { savedWidth_ = g_ScreenWidth, savedHeight_ = g_ScreenHeight, savedScale_ = g_ScreenScale; }
    void TearDown() override {
        g_ScreenWidth = savedWidth_, g_ScreenHeight = savedHeight_, g_ScreenScale = savedScale_;
        ShutdownGraphics();
    }
    int savedWidth_, savedHeight_, savedScale_;
};

TEST_F(ScreenEffects, DarkeningTripleByTone) {
    struct Case {
        int r, g, b;
        int out[3];
    };
    // A negative part gives 255 plus itself and other parts give 255, so {100, -50, 0} becomes
    // {255, 205, 255}.
    const Case cases[] = {
        {-255, -255, -255, {0, 0, 0}},
        {100, 0, 0, {255, 255, 255}},
        {100, -50, 0, {255, 205, 255}},
        {10, 20, 30, {-1, -1, -1}},  // all positive: nothing is darkened, the triple stays
    };
    for (const Case& c : cases) {
        Game_SystemState state;
        state.screenTone[0] = c.r, state.screenTone[1] = c.g, state.screenTone[2] = c.b;
        // The -1 values lie outside the 0 to 255 results, so an untouched triple can be told from
        // a written one.
        int out[3] = {-1, -1, -1};
        DarkenByScreenTone(state, out);
        EXPECT_EQ(std::vector<int>(out, out + 3), std::vector<int>(c.out, c.out + 3))
            << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(ScreenEffects, CopiesDoNotShareCaptureSoftImages) {
    g_ScreenWidth = 8, g_ScreenHeight = 8, g_ScreenScale = 1;
    ASSERT_EQ(StartGraphics(8, 8), 0);
    ClearDrawTarget(0x123456);
    Game_SystemState live;
    ASSERT_EQ(CaptureScreenshot(live, CaptureKind::Map), 1);
    ASSERT_NE(live.mapCaptureSoft, -1);
    int handles = CountImageHandles();
    {
        Game_SystemState slot = live;
        // A copy shares mapCapture but starts without a soft image, so its destructor has none to
        // release.
        EXPECT_EQ(slot.mapCaptureSoft, -1);
        EXPECT_EQ(slot.mapCapture, live.mapCapture);
    }
    // The slot's end left the live record's soft image alone.
    EXPECT_EQ(CountImageHandles(), handles);
    EXPECT_EQ(GetImagePixel(live.mapCaptureSoft, 3, 3) & 0xFFFFFF, 0x123456u);
    // A capture is not retaken in the same frame, nor without a refresh request.
    EXPECT_EQ(CaptureScreenshot(live, CaptureKind::Map), 0);
    live.mapCaptureRefresh = 1;
    EXPECT_EQ(CaptureScreenshot(live, CaptureKind::Map), 0);
    // The refresh request alone was refused above; UpdateEffects has to run before the same record
    // can capture again.
    live.UpdateEffects();
    ClearDrawTarget(0xABCDEF);
    EXPECT_EQ(CaptureScreenshot(live, CaptureKind::Map), 1);
    EXPECT_EQ(GetImagePixel(live.mapCapture, 0, 0) & 0xFFFFFF, 0xABCDEFu);
    EXPECT_EQ(live.mapCaptureRefresh, 0);
    EXPECT_EQ(CaptureScreenshot(live, static_cast<CaptureKind>(7)), 0);
    live = Game_SystemState();
    EXPECT_EQ(live.mapCaptureSoft, -1);
}

}  // namespace
