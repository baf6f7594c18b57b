// A game prepares a screen transition from a parallel common event and presses "down" while
// the screen is held: the real player runs it headless, and the game writes where the hero got.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kHeroHalfY = 9180003;
constexpr int32_t kWaitForTransition = 1 << 16;  // the transition settings' flag

// v1 counts frames. Frame 1: the transition settings (20 frames, with or without the wait flag)
// and the prepare; frames 1-39 press "down"; frame 45 notes the hero's half-tile row and runs
// the transition; from frame 60 "down" again; frame 90 notes the row again and ends the game.
GameDescription TransitionGame(bool waitFlag) {
    const EventCommand down = Code(kCodeSimulateKeyInput, {kDown});
    std::vector<EventCommand> driver = {CalculateVariable(1, NumberVariable(1), kAdd, 1)};
    Append(driver, If(1, 1, kEqual, 0,
                      {Code(kCodeTransitionSettings, {-1, 20 | (waitFlag ? kWaitForTransition : 0)}),
                       Code(kCodePrepareTransition)}));
    Append(driver, If(1, 40, kLess, 0, {down}));
    Append(driver, If(1, 60, kGreaterOrEqual, 0, {down}));
    Append(driver, If(1, 45, kEqual, 0, {CalculateVariable(20, kHeroHalfY, kAdd, 0), Code(kCodeExecuteTransition)}));
    Append(driver, If(1, 90, kEqual, 0,
                      {CalculateVariable(21, kHeroHalfY, kAdd, 0), SetStringVariable(99, "held=\\v[20] after=\\v[21]"),
                       WriteStringToFile(99, kResultFile), EndGame()}));
    ResultWorld world = OneMapWorld(20, 15);
    world.startX = 5;
    world.startY = 1;
    GameDescription game = ResultGame({}, "", world);
    game.commonEvents[0].trigger = 0x03;  // parallel, always: the main interpreter stays idle
    game.commonEvents[0].commands = driver;
    return game;
}

std::string RunTransitionGame(bool waitFlag) {
    TempFolder folder;
    EXPECT_TRUE(WriteGame(folder.path().string(), TransitionGame(waitFlag)));
    const PlayerRun run = RunPlayer(folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    return ReadResult(folder.path());
}

// The hero starts on half-tile row 2. A prepared transition alone freezes the picture but lets
// the hero walk; with the settings' wait flag it holds the hero too, until the transition runs.
TEST(TransitionHoldGame, APreparedTransitionHoldsTheHeroOnlyWithItsWaitFlag) {
    EXPECT_EQ(RunTransitionGame(false), "held=7 after=11");
    EXPECT_EQ(RunTransitionGame(true), "held=2 after=6");
}

}  // namespace
