// An autorun cut-scene on a map character: the real player runs it headless and the game writes
// which way the character looked while its scene ran.
#include <gtest/gtest.h>

#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Map event E's direction as the game reads it.
int32_t EventDirection(int e) { return 9100000 + 10 * e + 6; }

TEST(AutorunFacingGame, AnAutorunSceneKeepsItsCharacterFacingItsOwnWay) {
    ResultWorld world = OneMapWorld(20, 15);
    // Runs by itself twice while v5 is 0, each time noting the run and its own facing.
    EventPage scene;
    scene.graphicFile = "npc.png";
    scene.direction = 4;
    scene.startTrigger = 1;
    scene.conditionOperators[0] = 0x21;  // v5 == 0
    scene.conditionLeft[0] = NumberVariable(5);
    std::vector<EventCommand> commands = {CalculateVariable(3, NumberVariable(3), kAdd, 1),
                                          CalculateVariable(10, NumberVariable(10), kMultiply, 10),
                                          CalculateVariable(10, NumberVariable(10), kAdd, EventDirection(0))};
    Append(commands, If(3, 2, kEqual, 0, {SetVariable(5, 1)}));
    scene.commands = commands;
    world.maps[0].first.map.events = {EventWithPage(0, 5, 5, scene)};
    // The hero stands right above it: a turn toward the hero would face up (8).
    world.startX = 5;
    world.startY = 3;
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame({}, "\\v[3] \\v[10]", world)));
    const PlayerRun run = RunPlayer(folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_EQ(ReadResult(folder.path()), "2 44");
}

}  // namespace
