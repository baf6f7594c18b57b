/*
 * Checks which defaults Game_SystemState derives from the global screen, tile, frame skip and data
 * version settings. Each test assigns the globals first and then constructs or resets a state,
 * because the values are read at that moment. The fixture saves the globals beforehand and puts
 * them back afterwards, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include "core/data_version.h"
#include "core/game_ini.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"

namespace {

class SystemStateRecord : public ::testing::Test {
protected:
    void SetUp() override {
        savedWidth_ = g_ScreenWidth, savedHeight_ = g_ScreenHeight, savedScale_ = g_ScreenScale;
        savedTile_ = g_TileSize, savedDivider_ = g_UpdateDivider, savedFrameSkip_ = g_FrameSkip;
        savedVersion_ = g_GameDataVersion;
    }
    void TearDown() override {
        g_ScreenWidth = savedWidth_, g_ScreenHeight = savedHeight_, g_ScreenScale = savedScale_;
        g_TileSize = savedTile_, g_UpdateDivider = savedDivider_, g_FrameSkip = savedFrameSkip_;
        g_GameDataVersion = savedVersion_;
    }
    int savedWidth_, savedHeight_, savedScale_, savedTile_, savedDivider_, savedFrameSkip_, savedVersion_;
};

TEST_F(SystemStateRecord, DefaultsFollowScreenAndGameIni) {
    struct Case {
        int width, scale, frameSkip;
        int fontSize, textObject, frameSkipOut;
        float factor;
    };
    // A scale of 2 gives the small font at width 640, the same as width 639 at scale 1. The frame
    // skip is clamped to 0 through 2, so 5 becomes 2 and -3 becomes 0, and the speed factor halves
    // per step: 1, 0.5, 0.25.
    const Case cases[] = {
        {640, 1, 0, 22, 10, 0, 1.0f}, {639, 1, 1, 12, 5, 1, 0.5f},   {800, 1, 2, 28, 10, 2, 0.25f},
        {640, 2, 5, 12, 5, 2, 0.25f}, {799, 1, -3, 22, 10, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        g_ScreenWidth = c.width, g_ScreenScale = c.scale, g_FrameSkip = c.frameSkip;
        // Construction has to follow the assignments above, and it also writes the clamped frame
        // skip back to the global.
        Game_SystemState state;
        EXPECT_EQ(state.defaultFontSize, c.fontSize);
        EXPECT_EQ(state.textObjectValue, c.textObject);
        EXPECT_EQ(state.frameSkipSetting, c.frameSkipOut);
        EXPECT_EQ(state.gameSpeedFactor, c.factor);
        EXPECT_EQ(g_FrameSkip, c.frameSkipOut);  // the live setting takes the clamped value
    }
}

TEST_F(SystemStateRecord, TileDependentDefaultsAndChoiceLayoutByDataVersion) {
    g_TileSize = 16, g_ScreenWidth = 640, g_ScreenScale = 2;
    g_GameDataVersion = 230;
    Game_SystemState state;
    EXPECT_EQ(state.messagePlacementX, 160);
    EXPECT_EQ(state.messagePlacementY, 68);  // int(16 x 4.3)
    EXPECT_EQ(state.stringInputBoxX, 75);    // int(16 x 4.7)
    EXPECT_EQ(state.stringInputBoxY, 200);
    EXPECT_EQ(state.choiceLayoutX, 7);
    g_GameDataVersion = 229;
    // Changing the version does not touch an existing state; SetDefaults reads it again and
    // applies the layout for 229.
    state.SetDefaults();
    EXPECT_EQ(state.choiceLayoutY, -999);
    EXPECT_EQ(state.followerShadowIndices, std::vector<int32_t>(5, -1));
    EXPECT_EQ(state.savedKeyboardKeyEnable[255], 1);
    EXPECT_EQ(state.fontFaceSlots.size(), 5u);
}

}  // namespace
