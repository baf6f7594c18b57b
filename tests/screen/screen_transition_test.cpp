/*
 * Checks how a transition takes its wipe image settings and how the transition screens are made
 * and remade. The settings test works on a bare TransitionState, while the screen test needs
 * running graphics and puts the global screen size back at its end.
 */
#include "screen/screen_transition.h"

#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"

namespace {

TEST(ScreenTransition, TransitionImageSettings) {
    TransitionState transition;
    // -2 with no path changes nothing.
    transition.frames = 33;
    transition.plainFade = 1;
    SetTransitionImage(transition, -2, 99, 1);
    EXPECT_EQ(transition.frames, 33);
    EXPECT_EQ(transition.option, 0);
    EXPECT_EQ(transition.loadedWipeImage, 0);
    // Any other negative number is a plain fade with the new length.
    transition.wipeImagePath = "somewhere.png";
    transition.plainFade = 0;
    SetTransitionImage(transition, -1, 40, 1);
    EXPECT_TRUE(transition.wipeImagePath.empty());
    EXPECT_EQ(transition.plainFade, 1);
    EXPECT_EQ(transition.frames, 40);
    EXPECT_EQ(transition.option, 1);
}

TEST(ScreenTransition, TransitionScreensAreRemadeAtTheScreenSize) {
    int w = g_ScreenWidth, h = g_ScreenHeight, s = g_ScreenScale;
    // 641 is no multiple of the scale 2: it holds 320 whole game pixels, which doubled give the
    // expected width of 640.
    g_ScreenWidth = 641, g_ScreenHeight = 480, g_ScreenScale = 2;
    ASSERT_EQ(StartGraphics(641, 480), 0);
    Game_Runtime runtime;
    // Any value other than -1 will do here, so that the reset by MakeTransitionScreens shows.
    runtime.reservedCommonEvent = 7;
    MakeTransitionScreens(runtime);
    int first = runtime.transition.screen;
    int width = 0, height = 0;
    ASSERT_EQ(GetImageSize(first, width, height), 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(runtime.reservedCommonEvent, -1);
    int handles = CountImageHandles();
    MakeTransitionScreens(runtime);
    EXPECT_EQ(CountImageHandles(), handles);  // the old screens were released
    // The equal handle count alone could hide a kept screen; the failing size query shows that the
    // first handle is dead.
    EXPECT_EQ(GetImageSize(first, width, height), -1);
    ShutdownGraphics();
    g_ScreenWidth = w, g_ScreenHeight = h, g_ScreenScale = s;
}

}  // namespace
