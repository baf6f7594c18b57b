// A map event stored with page count 0 has the one default page of a new event: the real player
// runs a game that reads the event's applied page and start trigger, beside an event with a page
// of its own.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kCharacterProperty = 1 << 12;  // variable operation+: a character's property
constexpr int32_t kAppliedPage = 12, kStartTrigger = 13;

EventCommand ReadProperty(int n, int event, int32_t property) {
    return Code(kCodeVariableOperationPlus, {NumberVariable(n), kCharacterProperty, event, property});
}

TEST(PagelessEventGame, StoredPageCountZeroGivesTheDefaultPage) {
    ResultWorld world = OneMapWorld(10, 8);
    MapEventDef pageless;
    pageless.eventId = 0;
    pageless.name = "pageless";
    pageless.x = 2;
    pageless.y = 2;
    pageless.pages.clear();  // written with page count 0
    EventPage touched;
    touched.startTrigger = 3;
    world.maps[0].first.map.events = {pageless, EventWithPage(1, 4, 2, touched)};
    const std::vector<EventCommand> commands = {ReadProperty(1, 0, kAppliedPage), ReadProperty(2, 0, kStartTrigger),
                                                ReadProperty(3, 1, kAppliedPage), ReadProperty(4, 1, kStartTrigger)};
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "\\v[1] \\v[2] \\v[3] \\v[4]", world)));
    RunToTheEnd(game.path(), PlayerOptions(), 0);
    // Page 1 applied, started by the decide key; the other event's own page 1, started by the hero's touch.
    EXPECT_EQ(ReadResult(game.path()), "1 0 1 3");
}

}  // namespace
