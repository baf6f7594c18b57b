// The move-route command through the real dispatcher: which character gets the route, how its
// arguments are turned into values, and what the character is asked to do.
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "interpreter/interpreter_state.h"
#include "world/world_state.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/interpreter/map_event_helpers.h"
#include "tests/support/route_steps.h"

namespace {

EventCommand MoveRoute(int32_t who, std::vector<MoveCommand> moves, bool wait = false) {
    EventCommand command = Cmd(kCodeMoveRoute, {who});
    RouteRecord route;
    route.moves = std::move(moves);
    if (wait) route.settings[5] |= 0x04;
    command.extras.SetRoute(std::move(route));
    return command;
}

class MoveRouteTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        AddMapEvent(5);
        // An open 20 x 15 map: both characters can step every way from the middle.
        g_WorldState.currentMap.tileFlags.assign(64, 0);
        Event().MoveTo(10, 7, 0);
        g_WorldState.player.MoveTo(4, 4, 0);
        g_WorldState.player.id = -2;
        g_InterpreterState.variables.SetNumber(1000052, 9);  // map 4, event 5, self variable 2
        Set(3, 14);
        Set(4, Var(3));
    }
    Game_Event& Event() { return g_WorldState.currentMap.events.back(); }

    void RunCommands(std::vector<EventCommand> commands, int32_t eventId = -1) {
        EventInterpreter context;
        context.mapId = g_WorldState.currentMap.mapId;
        context.eventId = eventId;
        Start(context, std::move(commands));
        Frame(context);
        awaited = context.awaitedCharacter;
    }
    int32_t awaited = 0;
};

TEST_F(MoveRouteTest, AMapEventGetsTheRouteWithItsArgumentsAsValues) {
    Event().direction = 4;
    Event().savedDirection = 6;
    Event().routeWait = 17;
    Event().route.moves = {Move(1, {})};
    Event().routeIndex = 1;
    g_GameInfo.Values[15] = 230;
    RunCommands({MoveRoute(5, {Move(3, {Var(3), 1100002, 7}), Move(28, {Var(3), Var(4), 1100002}),
                               Move(55, {1100002, Var(4)})})});
    const RouteRecord& route = Event().route;
    ASSERT_EQ(route.moves.size(), 3u);
    // Relative IDs name the moved event's own self variables.
    EXPECT_EQ(route.moves[0].args, (std::vector<int32_t>{14, 9, 7}));
    // Moves 28 and 55 keep their first argument and read the others twice.
    EXPECT_EQ(route.moves[1].args, (std::vector<int32_t>{Var(3), 14, 9}));
    EXPECT_EQ(route.moves[2].args, (std::vector<int32_t>{1100002, 14}));
    // The interrupted route is kept, the new one starts from its beginning.
    ASSERT_EQ(Event().savedRoute.moves.size(), 1u);
    EXPECT_EQ(Event().savedRouteIndex, 1);
    EXPECT_EQ(Event().routeWait, 0);
    EXPECT_EQ(Event().savedDirection, 0);
    EXPECT_EQ(Event().routeActive, 1);
    // The first move (a step up) is made at once.
    EXPECT_EQ(Event().y, 13);
    EXPECT_EQ(Event().routeIndex, 1);
    EXPECT_EQ(awaited, kNoAwaitedCharacter);
}

TEST_F(MoveRouteTest, OlderDataUsesTheRouteAsWritten) {
    g_GameInfo.Values[15] = 229;
    RunCommands({MoveRoute(5, {Move(3, {Var(3), 1100002})})});
    EXPECT_EQ(Event().route.moves[0].args, (std::vector<int32_t>{Var(3), 1100002}));
}

TEST_F(MoveRouteTest, ASavedRouteIsNotReplacedAndInstantRoutesStepTwice) {
    Event().savedRoute.moves = {Move(9, {}), Move(9, {})};
    Event().savedRouteIndex = 1;
    g_CoreState.systemState.routeNoWait = 1;
    RunCommands({MoveRoute(5, {Move(1, {}), Move(1, {}), Move(1, {})})});
    EXPECT_EQ(Event().savedRoute.moves.size(), 2u);
    EXPECT_EQ(Event().savedRouteIndex, 1);
    // Without waiting for the glide, two steps left are made at hand-over.
    EXPECT_EQ(Event().x, 18);
    EXPECT_EQ(Event().routeIndex, 2);
}

TEST_F(MoveRouteTest, ThisEventThePlayerAndTheWaitOption) {
    // Two moves: the route still runs after the step taken at hand-over, so the list waits.
    RunCommands({MoveRoute(-1, {Move(1, {}), Move(1, {})}, true)}, 5);
    EXPECT_EQ(Event().route.moves.size(), 2u);
    EXPECT_EQ(Event().routeActive, 1);
    EXPECT_EQ(awaited, -1);  // the argument as written

    RunCommands({MoveRoute(-2, {Move(1, {}), Move(2, {})}, true)});
    EXPECT_EQ(g_WorldState.player.route.moves.size(), 2u);
    EXPECT_EQ(g_WorldState.player.routeActive, 1);
    EXPECT_EQ(g_WorldState.player.x, 7);
    EXPECT_EQ(g_WorldState.player.routeIndex, 1);
    EXPECT_EQ(awaited, -2);
}

TEST_F(MoveRouteTest, ThePlayersListWaitsUntilTheRouteIsDone) {
    // The route steps in the map world's update once the hero is at rest; here once when handed
    // over. The call after the last step ends the route.
    auto arriveAndStep = [] {
        g_WorldState.player.realX = g_WorldState.player.x * CellQuarterPixels();
        g_WorldState.player.UpdateMoveRoute();
    };
    EventInterpreter context;
    Start(context, {MoveRoute(-2, {Move(1, {}), Move(1, {}), Move(1, {})}, true), Op(Var(1), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    g_WorldState.player.UpdateMoveRoute();  // still gliding: nothing
    EXPECT_EQ(g_WorldState.player.routeIndex, 1);
    arriveAndStep();
    arriveAndStep();
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    arriveAndStep();
    Frame(context);
    EXPECT_EQ(Get(1), 1);
    EXPECT_EQ(g_WorldState.player.x, 5);
    EXPECT_EQ(context.awaitedCharacter, kNoAwaitedCharacter);
}

TEST_F(MoveRouteTest, CharactersThatDoNotExistGetNothing) {
    for (int32_t who : {6, -8, -1}) {
        RunCommands({MoveRoute(who, {Move(1, {})}, true), Op(Var(1), who, 0, 0, 0)});
        EXPECT_EQ(Get(1), who);
        EXPECT_EQ(awaited, kNoAwaitedCharacter) << who;
    }
    EXPECT_TRUE(Event().route.moves.empty());
    EXPECT_EQ(Event().x, 20);
}

}  // namespace
