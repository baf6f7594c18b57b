// Characters placed at negative positions by the place-character command, in the real player:
// nothing is reported, and the position is kept as given within one span of the map.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The tile column and row of the hero and of map event e, as the game reads them.
constexpr int32_t kHeroTileX = 9180000, kHeroTileY = 9180001;
int32_t PlacedEventTile(int e, int row) { return 9100000 + 10 * e + row; }

TEST(NegativePlaceGame, ANegativePlaceIsTakenWithoutAReport) {
    ResultWorld world = OneMapWorld(20, 15);
    world.maps[0].first.map.events = {EventWithPage(0, 2, 2, EventPage())};
    world.startX = 5;
    world.startY = 5;
    const std::vector<EventCommand> commands = {
        // The hero to tile (-1, 3) of this map; the transfer happens at the next frame's start.
        Code(kCodeTransferCharacter, {-1, -1, 3, -1}),
        Wait(1),
        // Event 0 to (-45, -2) on a map of 40 half tiles across: -45 tiles is -90 half tiles,
        // which the span brings to -10, tile -5.
        Code(kCodeTransferCharacter, {0, -45, -2, 0}),
        Wait(2),  // frames drawn with both off the map
        CalculateVariable(1, kHeroTileX, kAdd, 0),
        CalculateVariable(2, kHeroTileY, kAdd, 0),
        CalculateVariable(3, PlacedEventTile(0, 0), kAdd, 0),
        CalculateVariable(4, PlacedEventTile(0, 1), kAdd, 0),
    };
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "\\v[1] \\v[2] \\v[3] \\v[4]", world)));
    const PlayerRun run = RunToTheEnd(folder.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadResult(folder.path()), "-1 3 -5 -2");
    EXPECT_EQ(ReadFileText(folder.path() / "Game_ErrorLog.txt"), "") << run.standardError;
}

}  // namespace
