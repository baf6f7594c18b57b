// Map events placed far outside their map by a damaged or hostile map file: the real player
// (built with the sanitizers in the test build) puts those past the far edges back on them with
// its report, brings those before the near edges within one span of the map, and plays on, with
// no arithmetic past the integers' range.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Event information: an event's half-tile column and row.
constexpr int kFieldHalfX = 2, kFieldHalfY = 3;
int32_t EventInfo(int e, int field) { return 9100000 + 10 * e + field; }

MapEventDef EventAt(int id, int32_t x, int32_t y, uint8_t placement) {
    EventPage page;
    page.route.settings = {0, 2, 4, 0, placement, 0};
    return EventWithPage(id, x, y, page);
}

TEST(FarPositionsGame, MapEventsFarOffTheMapComeBackNearIt) {
    ResultWorld world = OneMapWorld(20, 15);
    // The last two stand half a tile up and left of their place.
    world.maps[0].first.map.events = {EventAt(0, 3, 1073741823, 0), EventAt(1, INT32_MIN, INT32_MIN, 0),
                                      EventAt(2, INT32_MAX, INT32_MIN, 0xC0), EventAt(3, INT32_MIN, INT32_MAX, 0xC0)};
    std::vector<EventCommand> commands;
    std::string result;
    for (int e = 0; e < 4; ++e) {
        commands.push_back(CalculateVariable(10 + 2 * e, EventInfo(e, kFieldHalfX), kAdd, 0));
        commands.push_back(CalculateVariable(11 + 2 * e, EventInfo(e, kFieldHalfY), kAdd, 0));
        result += "\\v[" + std::to_string(10 + 2 * e) + "],\\v[" + std::to_string(11 + 2 * e) + "] ";
    }
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, result, world)));
    PlayerOptions options;
    RunToTheEnd(folder.path(), options, 0);
    // Half tiles on a map of 40 x 30: past a far edge the last cell; before a near edge the
    // remainder of the tile by 40 across and 30 down, doubled (INT32_MIN gives -8 for both); then
    // half a tile up or left.
    EXPECT_EQ(ReadResult(folder.path()), "6,28 -16,-16 37,-17 -17,27 ");
}

}  // namespace
