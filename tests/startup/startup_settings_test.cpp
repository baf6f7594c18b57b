/*
 * Checks two steps of the start-up: turning the argument list into settings, and turning the
 * loaded game information into a screen mode and tile size. The argument test passes a local array
 * and inspects the returned value. The other tests communicate through globals: they fill
 * g_GameInfo, call ChooseScreenMode, then read the g_ variables it sets. SetDefaults therefore has
 * to come before a test's own values, which it would otherwise overwrite.
 */
#include "game/startup_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/process_settings.h"
#include "data/game_info.h"
#include "game/program_arguments.h"
#include "tests/support/fresh_frame.h"

namespace {

// The game's tokens, each read from its own argument: a folder name after "-f" is kept whole,
// blanks and length included, and every argument is kept as received for a restart.
TEST(Startup, ArgumentsSelectTestPlayDataFolderAndDebugWindow) {
    const std::string longFolder = "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/My Data";
    const struct {
        std::vector<std::string> tokens;
        bool testPlay;
        std::string dataFolder;
        bool debugWindow;
    } cases[] = {
        {{}, false, "", false},
        {{"Test_Of_Main"}, true, "", false},
        {{".", "Test_Of_Main", "-f", "My Data"}, true, "My Data", false},
        {{"-f", longFolder}, false, longFolder, false},
        // "-f" takes the next argument, even a known token or an option.
        {{"-f", "Test_Of_Main"}, false, "Test_Of_Main", false},
        {{"-f", "--help", "Use_Debug_Window"}, false, "--help", true},
        {{"Use_Debug_Window", "-f", " Other "}, false, " Other ", true},
    };
    for (const auto& c : cases) {
        // ReadProgramArguments gets the program name first, as main does, yet commandLine is
        // expected to equal the tokens alone. The pointers borrow from c.tokens, which outlives
        // the call.
        std::vector<const char*> argv = {"zant-player"};
        for (const std::string& token : c.tokens) argv.push_back(token.c_str());
        const ProgramArguments read = ReadProgramArguments(static_cast<int>(argv.size()), argv.data());
        const std::string what = ::testing::PrintToString(c.tokens);
        EXPECT_EQ(read.action, ProgramArguments::Action::Run) << what << read.error;
        EXPECT_EQ(read.testPlay, c.testPlay) << what;
        EXPECT_EQ(read.dataFolder, c.dataFolder) << what;
        EXPECT_EQ(read.debugWindow, c.debugWindow) << what;
        EXPECT_EQ(read.commandLine, c.tokens) << what;
    }
}

// The first four fields are what the test puts into g_GameInfo; the last four are the globals
// expected afterwards.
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

// The divider follows 60 / rate: 30 gives 2, 20 gives 3, and 0 gives 60 rather than dividing by
// zero. With the preset option at 1, the size moves to a nearby preset: width 852 becomes 854,
// while 851, equally far from 848 and 854, becomes 848.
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
    // The loop ended on 48, so that is the value an unlisted size such as 24 must leave in place.
    g_GameInfo.Options[0] = 24;
    ChooseScreenMode();
    EXPECT_EQ(g_TileSize, 48) << "an unknown size keeps the previous one";
}

}  // namespace
