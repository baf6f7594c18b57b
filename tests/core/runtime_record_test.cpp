#include <gtest/gtest.h>

#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/database.h"
#include "data/game_info.h"
#include "platform/graphics.h"

namespace {

TEST(RuntimeRecord, OldDataSelectsTheOldTextMode) {
    g_GameInfo.SetDefaults();
    for (int version : {202, 203}) {
        g_GameInfo.Values[15] = static_cast<int16_t>(version);
        Game_Runtime runtime;
        EXPECT_EQ(runtime.oldTextMode, version <= 202 ? 1 : 0);
        EXPECT_EQ(runtime.oldTextValue, version <= 202 ? -1 : 0);
        EXPECT_EQ(runtime.rendererValues[1], -99999);
        EXPECT_EQ(runtime.chipSkipRebuild, 1);
    }
    g_GameInfo.SetDefaults();
}

TEST(RuntimeRecord, CursorClipSettingIsStoredAsZeroOrOne) {
    Game_Runtime runtime;
    runtime.ClipMouseCursor(5);
    EXPECT_EQ(runtime.cursorClipSetting, 1);
    runtime.ClipMouseCursor(-3);
    EXPECT_EQ(runtime.cursorClipSetting, 0);
    runtime.ClipMouseCursor(-1);
    EXPECT_EQ(runtime.cursorClipSetting, 0);
    runtime.ClipMouseCursor(1);
    EXPECT_EQ(runtime.cursorClipSetting, 1);
}

TEST(RuntimeRecord, SpareSoundSlotsSitAtTheEndOfEachSoundType) {
    Database saved = g_SystemDatabase;
    g_SystemDatabase.types.resize(2);
    g_SystemDatabase.types[1].rows.resize(25);
    Game_Runtime runtime;
    runtime.spareRingPosition[0] = 4;
    runtime.ResetSpareSoundSlots();
    EXPECT_EQ(runtime.spareSlotStart[0], 15);
    EXPECT_EQ(runtime.spareSlotStart[1], -11);  // types 2 and 3 do not exist
    EXPECT_EQ(runtime.spareSlotStart[2], -11);
    EXPECT_EQ(runtime.spareRingPosition[0], 0);
    g_SystemDatabase = saved;
}

TEST(RuntimeRecord, TransitionImageSettings) {
    Game_Runtime runtime;
    // -2 with no path changes nothing.
    runtime.transitionFrames = 33;
    runtime.plainFade = 1;
    runtime.SetTransitionImage(-2, 99, 1);
    EXPECT_EQ(runtime.transitionFrames, 33);
    EXPECT_EQ(runtime.transitionOption, 0);
    EXPECT_EQ(runtime.loadedWipeImage, 0);
    // Any other negative number is a plain fade with the new length.
    runtime.wipeImagePath = "somewhere.png";
    runtime.plainFade = 0;
    runtime.SetTransitionImage(-1, 40, 1);
    EXPECT_TRUE(runtime.wipeImagePath.empty());
    EXPECT_EQ(runtime.plainFade, 1);
    EXPECT_EQ(runtime.transitionFrames, 40);
    EXPECT_EQ(runtime.transitionOption, 1);
}

TEST(RuntimeRecord, TransitionScreensAreRemadeAtTheScreenSize) {
    int w = ScreenWidth, h = ScreenHeight, s = ScreenScale;
    ScreenWidth = 641, ScreenHeight = 480, ScreenScale = 2;
    ASSERT_EQ(StartGraphics(641, 480), 0);
    Game_Runtime runtime;
    runtime.reservedCommonEvent = 7;
    runtime.MakeTransitionScreens();
    int first = runtime.transitionScreen;
    int width = 0, height = 0;
    ASSERT_EQ(GetImageSize(first, width, height), 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(runtime.reservedCommonEvent, -1);
    int handles = CountImageHandles();
    runtime.MakeTransitionScreens();
    EXPECT_EQ(CountImageHandles(), handles);  // the old screens were released
    EXPECT_EQ(GetImageSize(first, width, height), -1);
    ShutdownGraphics();
    ScreenWidth = w, ScreenHeight = h, ScreenScale = s;
}

}  // namespace
