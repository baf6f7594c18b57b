#include "game/startup_settings.h"

#include <gtest/gtest.h>

#include "core/command_tokens.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "tests/support/fresh_frame.h"

namespace {

struct TokenCase {
    const char* commandLine;
    int testPlay;
    const char* dataFolder;
};

class CommandTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(CommandTokens, SelectTestPlayAndDataFolder) {
    g_IsTestPlay = 0;
    g_DataFolderName = "Data/";
    ApplyCommandTokens(ScanCommandTokens(GetParam().commandLine));
    EXPECT_EQ(g_IsTestPlay, GetParam().testPlay);
    EXPECT_EQ(g_DataFolderName, GetParam().dataFolder);
}

INSTANTIATE_TEST_SUITE_P(Startup, CommandTokens,
                         testing::Values(TokenCase{"", 0, "Data/"}, TokenCase{"Test_Of_Main", 1, "Data/"},
                                         TokenCase{"test_of_main", 0, "Data/"},
                                         TokenCase{"  Test_Of_Main   -f  Game2 ", 1, "Game2/"}, TokenCase{"-f", 0, "/"},
                                         // "-f" consumes the next token, even a known one.
                                         TokenCase{"-f Test_Of_Main", 0, "Test_Of_Main/"},
                                         TokenCase{"Use_Debug_Window -f Other", 0, "Other/"}));

TEST(Startup, OnlyFortyTokensAreExamined) {
    std::string line;
    for (int i = 0; i < 40; ++i) line += "x ";
    g_IsTestPlay = 0;
    ApplyCommandTokens(ScanCommandTokens(line + "Test_Of_Main"));
    EXPECT_EQ(g_IsTestPlay, 0);
    g_IsTestPlay = 0;
    ApplyCommandTokens(ScanCommandTokens(line.substr(2) + "Test_Of_Main"));
    EXPECT_EQ(g_IsTestPlay, 1);
}

TEST(Startup, LongTokensAreCutAndExtraTokensDropped) {
    std::vector<std::string> tokens = ScanCommandTokens(std::string(300, 'a') + std::string(60, ' ') + [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "t ";
        return s;
    }());
    ASSERT_EQ(tokens.size(), 50u);
    EXPECT_EQ(tokens[0].size(), 255u);
    EXPECT_EQ(tokens[49], "t");
}

struct ScreenCase {
    int width, height, presetOption, options4;
    int screenWidth, screenHeight, scale, divider;
};

class ScreenMode : public testing::TestWithParam<ScreenCase> {
protected:
    void SetUp() override { g_GameInfo.SetDefaults(); }
    void TearDown() override { saved_.Restore(); }
    SavedFrameScreen saved_;  // the chosen mode stays with this test
};

TEST_P(ScreenMode, ChoosesSizeScaleAndDivider) {
    const ScreenCase& c = GetParam();
    g_GameInfo.Values[16] = static_cast<int16_t>(c.width);
    g_GameInfo.Values[17] = static_cast<int16_t>(c.height);
    g_GameInfo.Options[21] = static_cast<uint8_t>(c.presetOption);
    g_GameInfo.Options[4] = static_cast<uint8_t>(c.options4);
    ChooseScreenMode();
    EXPECT_EQ(g_ScreenWidth, c.screenWidth);
    EXPECT_EQ(g_ScreenHeight, c.screenHeight);
    EXPECT_EQ(g_ScreenScale, c.scale);
    EXPECT_EQ(g_UpdateDivider, c.divider);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, ScreenMode,
    testing::Values(ScreenCase{640, 480, 0, 60, 640, 480, 1, 1}, ScreenCase{320, 240, 0, 60, 640, 480, 2, 1},
                    ScreenCase{330, 250, 1, 60, 640, 480, 2, 1}, ScreenCase{852, 480, 1, 60, 854, 480, 1, 1},
                    ScreenCase{851, 480, 1, 30, 848, 480, 1, 2}, ScreenCase{1270, 715, 1, 20, 1280, 720, 1, 3},
                    // A rate above 60 never gives frames of no length.
                    ScreenCase{800, 600, 0, 100, 800, 600, 1, 1}, ScreenCase{800, 600, 0, 0, 800, 600, 1, 60}));

TEST(Startup, TileSizeTakesOnlyKnownSizes) {
    g_GameInfo.SetDefaults();
    for (int size : {16, 32, 40, 48}) {
        g_GameInfo.Options[0] = static_cast<uint8_t>(size);
        ChooseScreenMode();
        EXPECT_EQ(g_TileSize, size);
    }
    g_GameInfo.Options[0] = 24;
    ChooseScreenMode();
    EXPECT_EQ(g_TileSize, 48) << "an unknown size keeps the previous one";
}

}  // namespace
