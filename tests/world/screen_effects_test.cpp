/*
 * Checks the per-frame screen state held in Game_SystemState: the tone change, the flash, the
 * filter countdowns and the captured screen images. The countdown tests fill a state by hand, call
 * UpdateScreenEffects once for each simulated frame and compare the fields it leaves behind. The
 * capture test needs a real draw target, so it starts graphics, and it uses UpdateScreenEffects to
 * end the frame between two captures. Screen size and update divider are globals, so the fixture
 * puts them back after each test.
 */
#include "world/screen_effects.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "world/screen_captures.h"
#include "world/screen_tone.h"

namespace {

class ScreenEffects : public ::testing::Test {
protected:
    void SetUp() override {
        savedWidth_ = g_ScreenWidth, savedHeight_ = g_ScreenHeight, savedScale_ = g_ScreenScale;
        savedDivider_ = g_UpdateDivider;
    }
    // gtest runs this even when an ASSERT ends a test early, so changed globals cannot leak into
    // the next test. ShutdownGraphics is called after tests that never started graphics too.
    void TearDown() override {
        g_ScreenWidth = savedWidth_, g_ScreenHeight = savedHeight_, g_ScreenScale = savedScale_;
        g_UpdateDivider = savedDivider_;
        ShutdownGraphics();
    }
    int savedWidth_, savedHeight_, savedScale_, savedDivider_;
};

TEST_F(ScreenEffects, DarkeningTripleByTone) {
    struct Case {
        int r, g, b;
        int out[3];
    };
    // A channel at 0 or above gives 255 and one below 0 gives 255 plus its tone, so -50 becomes
    // 205. One channel that is not positive is enough for the whole triple to be written.
    const Case cases[] = {
        {-255, -255, -255, {0, 0, 0}},
        {100, 0, 0, {255, 255, 255}},
        {100, -50, 0, {255, 205, 255}},
        {10, 20, 30, {-1, -1, -1}},  // all positive: nothing is darkened, the triple stays
    };
    for (const Case& c : cases) {
        Game_SystemState state;
        state.screenTone[0] = c.r, state.screenTone[1] = c.g, state.screenTone[2] = c.b;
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
    // Counted before the copy is made: if the slot deleted the live record's soft image at its
    // end, the count would drop.
    int handles = CountImageHandles();
    {
        Game_SystemState slot = live;
        EXPECT_EQ(slot.mapCaptureSoft, -1);
        EXPECT_EQ(slot.mapCapture, live.mapCapture);
    }
    // The slot's end left the live record's soft image alone.
    EXPECT_EQ(CountImageHandles(), handles);
    EXPECT_EQ(GetImagePixel(live.mapCaptureSoft, 3, 3) & 0xFFFFFF, 0x123456u);
    // A capture is not retaken in the same frame, nor without a refresh request.
    EXPECT_EQ(CaptureScreenshot(live, CaptureKind::Map), 0);
    // The request alone is not enough, because this frame already has its capture.
    // UpdateScreenEffects clears that mark while the request stands, so the next capture succeeds
    // and takes the request back to 0.
    live.mapCaptureRefresh = 1;
    EXPECT_EQ(CaptureScreenshot(live, CaptureKind::Map), 0);
    UpdateScreenEffects(live);
    ClearDrawTarget(0xABCDEF);
    EXPECT_EQ(CaptureScreenshot(live, CaptureKind::Map), 1);
    EXPECT_EQ(GetImagePixel(live.mapCapture, 0, 0) & 0xFFFFFF, 0xABCDEFu);
    EXPECT_EQ(live.mapCaptureRefresh, 0);
    EXPECT_EQ(CaptureScreenshot(live, static_cast<CaptureKind>(7)), 0);
    live = Game_SystemState();
    EXPECT_EQ(live.mapCaptureSoft, -1);
}

TEST_F(ScreenEffects, ToneChangeShowsOriginThenReachesTargetThenEnds) {
    g_UpdateDivider = 1;
    Game_SystemState state;
    state.screenTone[0] = -200, state.screenTone[2] = 50;
    StartToneChange(state, {100, 0, -50}, 3);
    std::vector<int> red, blue, left;
    for (int i = 0; i < 5; ++i) {
        UpdateScreenEffects(state);
        red.push_back(state.screenTone[0]);
        blue.push_back(state.screenTone[2]);
        left.push_back(state.toneFramesLeft);
    }
    // Each update shows the tone for the frames left and then counts down. With 3 left red is
    // still the origin -200, with 2 left it has gone a third of the 300 to -100, and with 0 left
    // it is the target. The counter then rests at -1, which means no change is running.
    EXPECT_EQ(red, (std::vector<int>{-200, -100, 0, 100, 100}));
    // Thirds are rounded down, not towards zero: 16.67 gives 16 and -16.67 gives -17.
    EXPECT_EQ(blue, (std::vector<int>{50, 16, -17, -50, -50}));
    EXPECT_EQ(left, (std::vector<int>{2, 1, 0, -1, -1}));
}

TEST_F(ScreenEffects, DividerStepsToneAndFlashAndZeroTotalIsSafe) {
    g_UpdateDivider = 2;
    Game_SystemState state;
    // Each update takes off 2. The tone counter goes 3, 1, 0, -1: it stops at 0 so that the frame
    // showing the exact target is not skipped.
    state.toneFramesLeft = 3, state.toneFramesTotal = 3;
    state.flashFramesLeft = 3, state.flashFramesTotal = 3;
    UpdateScreenEffects(state);
    EXPECT_EQ(state.toneFramesLeft, 1);
    EXPECT_EQ(state.flashFramesLeft, 1);
    UpdateScreenEffects(state);
    EXPECT_EQ(state.toneFramesLeft, 0);
    EXPECT_EQ(state.flashFramesLeft, -1);  // the flash may end below 0
    UpdateScreenEffects(state);
    EXPECT_EQ(state.toneFramesLeft, -1);
    // A change of zero frames shows its target at once instead of dividing by zero.
    state.toneTarget[1] = 77, state.toneOrigin[1] = 0;
    state.toneFramesLeft = 0, state.toneFramesTotal = 0;
    UpdateScreenEffects(state);
    EXPECT_EQ(state.screenTone[1], 77);
}

TEST_F(ScreenEffects, FilterCountdownsRunOnlyWithFiltersOn) {
    Game_SystemState state;
    state.mapFilter.framesLeft = 2, state.mapFilter.blurFramesLeft = 1;
    state.screenFilter.framesLeft = 0, state.screenFilter.blurFramesLeft = 5;
    // The two capture marks are cleared by every update, whether filters are on or off; only the
    // countdowns depend on filtersOn.
    state.mapCapturedThisFrame = state.screenCapturedThisFrame = 1;
    UpdateScreenEffects(state);
    EXPECT_EQ(state.mapFilter.framesLeft, 2);
    EXPECT_EQ(state.mapCapturedThisFrame, 0);
    EXPECT_EQ(state.screenCapturedThisFrame, 0);
    state.filtersOn = 1;
    UpdateScreenEffects(state);
    UpdateScreenEffects(state);
    // Two updates with filters on take 2 to 0 and 5 to 3, while counters that reach or start at 0
    // stay there.
    EXPECT_EQ(state.mapFilter.framesLeft, 0);
    EXPECT_EQ(state.mapFilter.blurFramesLeft, 0);
    EXPECT_EQ(state.screenFilter.framesLeft, 0);
    EXPECT_EQ(state.screenFilter.blurFramesLeft, 3);
}

}  // namespace
