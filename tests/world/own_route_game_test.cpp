// Map events whose own custom route reads the event's own information: the real player runs the
// game headless and the game writes what the routes did.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/route_steps.h"
#include "tests/support/temp_folder.h"

namespace {

// "This event's information" field f, as route arguments name it, and event E's as the game reads it.
int32_t OwnInfo(int field) { return 9190000 + field; }
int32_t EventInfo(int e, int field) { return 9100000 + 10 * e + field; }
constexpr int kFieldTileX = 0, kFieldHalfX = 2, kFieldHeight = 4;

// An event at tile (x, y) whose one page follows `moves` once, as soon as it can.
MapEventDef RouteEvent(int id, int x, int y, std::vector<MoveCommand> moves) {
    EventPage page;
    page.graphicFile = "npc.png";
    page.route.settings = {1, 2, 4, 0, 3, 0};  // custom route, not repeated
    page.route.moves = std::move(moves);
    return EventWithPage(id, x, y, page);
}

TEST(OwnRouteGame, AnOwnRouteJumpsAndSetsItsHeightByItsOwnPosition) {
    ResultWorld world = OneMapWorld(20, 15);
    world.maps[0].first.map.events = {
        RouteEvent(0, 3, 4, {Move(21, {OwnInfo(kFieldTileX), 0})}),  // jump right by its own column, in steps
        RouteEvent(1, 5, 9, {Move(58, {OwnInfo(kFieldTileX)})}),     // height = its own column
    };
    world.startX = 10;
    world.startY = 12;
    const std::vector<EventCommand> commands = {
        Code(kCodeMoveDuringEventsOn),
        Code(kCodeWait, {60}),
        CalculateVariable(1, EventInfo(0, kFieldHalfX), kAdd, 0),
        CalculateVariable(2, EventInfo(1, kFieldHeight), kAdd, 0),
    };
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "\\v[1] \\v[2]", world)));
    const PlayerRun run = RunPlayer(folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    // Half-tile column 6 plus three steps of one half tile; height 5.
    EXPECT_EQ(ReadResult(folder.path()), "9 5");
}

}  // namespace
