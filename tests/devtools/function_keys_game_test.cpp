// Function keys in the real player, pressed through the game's own key simulation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"

namespace {

// The simulate-key command for one key of the keyboard table.
EventCommand SimulateKey(int keyIndex) { return Code(kCodeSimulateKeyInput, {1 << 28, keyIndex + 100}); }
// Normal variable n = system value 33 (the frame skip).
EventCommand ReadFrameSkip(int n) { return CalculateVariable(n, 9000033, kAdd, 0); }

// The first run takes a screenshot and presses F12; the game starts again with the reset cause 1.
// A loaded game never offers F5 (its loader clears that option), so the frame skip stays.
TEST(FunctionKeysGame, F12ResetsTheGameAndScreenshotsLandInTheGameFolder) {
    TempFolder game;
    std::vector<EventCommand> commands = {CalculateVariable(0, 9000120, kAdd, 0)};
    Append(commands, If(0, 1, kLess, 0, {SimulateKey(kPrintScreen), Wait(2), SimulateKey(kF12), Wait(5)}));
    Append(commands, {SimulateKey(kF5), Wait(2), ReadFrameSkip(1)});
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\v[0] \\v[1]")));
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "1 0");
    int screenshots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(game.path()))
        screenshots += entry.path().filename().string().rfind("ScreenShot_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(screenshots, 1);
}

}  // namespace
