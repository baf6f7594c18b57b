// Map events (pages, triggers, erase, their own interpreter) and move routes.
#include "core/core_state.h"
#include "interpreter/command_codes.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/world_state.h"
#include "commands/command_table.h"
#include "tests/support/route_steps.h"
#include "tests/world/world_fixture.h"

namespace {

using EventTest = WorldTest;

RouteRecord Route(std::vector<MoveCommand> moves, uint8_t flags = 0) {
    RouteRecord route;
    route.moves = std::move(moves);
    route.settings[5] = flags;
    return route;
}

EventPage PageWith(int trigger, std::vector<EventCommand> commands = {EventCommand()}) {
    EventPage page = HoldingPage();
    page.startTrigger = static_cast<uint8_t>(trigger);
    page.commands = std::move(commands);
    return page;
}

TEST_F(EventTest, TheHighestHoldingPageIsActive) {
    Game_Event& e = AddEvent(1, 3, 3, {HoldingPage(), FailingPage(), HoldingPage()});
    EXPECT_EQ(e.activePage, 2);
    EXPECT_EQ(e.appliedPage, 2);
    Game_Event& none = AddEvent(2, 4, 4, {FailingPage()});
    EXPECT_EQ(none.activePage, -1);
    EXPECT_EQ(none.through, 1);
    EXPECT_EQ(none.trigger, 0);
    EXPECT_TRUE(none.commands.empty());
    Game_Event& pageless = AddEvent(3, 5, 5, {});
    EXPECT_EQ(pageless.activePage, -1);
    EXPECT_EQ(pageless.x, 10);
}

// A save record may give an event another ID: its pages then read that event's self variables.
TEST_F(EventTest, PageConditionsFollowTheEventsId) {
    EventPage page;
    page.conditionOperators[0] = 0x21;  // own self variable 2 == 1
    page.conditionLeft[0] = 1100002;
    page.conditionRight[0] = 1;
    Game_Event& e = AddEvent(3, 4, 4, {FailingPage(), page});
    g_InterpreterState.variables.SetNumber(1000052, 1);  // self variable 2 of event 5
    e.Refresh(0);
    EXPECT_EQ(e.activePage, -1);
    e.id = 5;
    e.Refresh(0);
    EXPECT_EQ(e.activePage, 1);
}

TEST_F(EventTest, PageOptionsAndPlacement) {
    EventPage page = HoldingPage();
    page.route.settings[4] = 0x01 | 0x04 | 0x08 | 0x20 | 0x40 | 0x80;
    page.graphicFile = "npcT.png";
    page.direction = 4;
    page.opacity = 100;
    page.extraBytes = {7, 0, 0};
    Game_Event& e = AddEvent(1, 3, 3, {page});
    EXPECT_EQ(e.x, 5);  // half a tile left and up
    EXPECT_EQ(e.y, 5);
    EXPECT_EQ(e.stepAnimation, 1);
    EXPECT_EQ(e.walkAnimation, 0);
    EXPECT_EQ(e.directionFixed, 1);
    EXPECT_EQ(e.through, 1);
    EXPECT_EQ(e.tall, 1);
    EXPECT_EQ(e.chipKind, 1);
    EXPECT_EQ(e.direction, 4);
    EXPECT_EQ(e.opacity, 100);
    EXPECT_EQ(e.shadowIndex.at(0), 7);
}

TEST_F(EventTest, PageChangesClearTheStartFlagAndAutorunSetsItAgain) {
    Game_Event& e = AddEvent(1, 3, 3, {PageWith(0), FailingPage()});
    e.startFlag = 1;
    ReplacePage(g_WorldState.currentMap.events[0], 1, PageWith(1));
    e.Refresh(0);
    EXPECT_EQ(e.activePage, 1);
    EXPECT_EQ(e.startFlag, 1);  // autorun with commands
    ReplacePage(g_WorldState.currentMap.events[0], 1, FailingPage());
    ReplacePage(g_WorldState.currentMap.events[0], 0, PageWith(3));
    e.Refresh(0);
    EXPECT_EQ(e.activePage, 0);
    EXPECT_EQ(e.startFlag, 0);
}

// The main context picks the started event (a map event's list, as the run loop starts it) and
// then ends it.
void StartAndEndOnTheMainContext() {
    g_InterpreterState.mainInterpreter.StartNextEvent();
    ASSERT_NE(g_InterpreterState.mainInterpreter.list, nullptr);
    g_InterpreterState.mainInterpreter.End();
}

TEST_F(EventTest, AStartedEventFacesTheHeroUntilItEndsUnlessItRunsByItself) {
    g_WorldState.player.MoveTo(10, 4, 1);  // in half tiles, above the events
    Game_Event& talker = AddEvent(1, 5, 5, {PageWith(0)});
    talker.direction = 4;
    talker.startFlag = 1;
    g_InterpreterState.mainInterpreter.StartNextEvent();
    EXPECT_EQ(talker.direction, 8);
    EXPECT_EQ(talker.startFlag, 0);
    // Started again while it still runs (the run was cut short by a load): the facing to give
    // back stays the one it had before anyone talked to it.
    g_InterpreterState.mainInterpreter.Clear();
    talker.startFlag = 1;
    StartAndEndOnTheMainContext();
    EXPECT_EQ(talker.direction, 4);

    g_WorldState.currentMap.events.clear();
    g_WorldState.currentMap.mapData.events.clear();
    Game_Event& scene = AddEvent(2, 5, 5, {PageWith(1)});
    scene.direction = 4;
    ASSERT_EQ(scene.startFlag, 1);
    g_InterpreterState.mainInterpreter.StartNextEvent();
    EXPECT_EQ(scene.direction, 4);
    EXPECT_EQ(scene.startFlag, 1);  // it starts again once it ends
    g_InterpreterState.mainInterpreter.End();
    EXPECT_EQ(scene.direction, 4);
}

TEST_F(EventTest, EventTouchByOverlapWithWidenedArea) {
    struct Case {
        int heroX, heroY;
        bool starts;
    };
    // Event at half cell (20, 20), extra bytes {0, 2, 1}: 3 half tiles each side, 1 above or below.
    const Case cases[] = {{17, 20, true}, {23, 21, true}, {16, 20, false}, {20, 22, false}, {20, 19, true}};
    for (const Case& c : cases) {
        g_WorldState.currentMap.events.clear();
        g_WorldState.currentMap.mapData.events.clear();
        EventPage page = PageWith(4);
        page.extraBytes = {0, 2, 1};
        Game_Event& e = AddEvent(1, 10, 10, {page});
        g_WorldState.player.MoveTo(c.heroX, c.heroY, 1);
        e.startFlag = 0;
        e.CheckTriggers();
        EXPECT_EQ(e.startFlag, c.starts ? 1 : 0) << c.heroX << "," << c.heroY;
    }
}

TEST_F(EventTest, ASolidEventTouchEventStartsWhenItBumpsIntoTheHero) {
    EventPage page = PageWith(4);
    page.graphicFile = "npc.png";
    Game_Event& e = AddEvent(1, 5, 5, {page});
    g_WorldState.player.MoveTo(12, 10, 1);
    e.CheckTriggers();
    EXPECT_EQ(e.startFlag, 0);  // a solid one does not start by overlap
    e.MoveRight(true);
    EXPECT_EQ(e.x, 10);  // the hero blocks it
    e.StepEvent(6, true);
    EXPECT_EQ(e.startFlag, 1);
}

TEST_F(EventTest, EraseFadesThenDropsThePage) {
    for (int version : {300, 323}) {
        SCOPED_TRACE(version);
        g_GameInfo.Values[15] = static_cast<int16_t>(version);
        g_WorldState.currentMap.events.clear();
        g_WorldState.currentMap.mapData.events.clear();
        EventPage page = PageWith(2);
        page.graphicFile = "npc.png";
        Game_Event& e = AddEvent(1, 3, 3, {page});
        ASSERT_EQ(e.interpreters.size(), 1u);
        e.eraseStartOpacity = e.opacity;
        e.eraseRemaining = e.eraseFrames = 4;
        e.Update();
        EXPECT_EQ(e.opacity, 255 * 3 / 4);
        e.Refresh(0);  // a refresh during the fade
        if (version >= 323) {
            EXPECT_EQ(e.eraseFrames, 4);
        }
        for (int i = 0; i < 6; ++i) e.Update();
        if (version >= 323) {
            EXPECT_EQ(e.erased, 1);
            EXPECT_EQ(e.activePage, -1);  // an erased event keeps no page
            EXPECT_TRUE(e.graphicName.empty());
            EXPECT_TRUE(e.interpreters.empty());
        }
        EXPECT_GE(e.opacity, 0);
    }
    // An instant erase never leaves a negative opacity.
    Game_Event& e = g_WorldState.currentMap.events[0];
    e.erased = 0;
    e.eraseStartOpacity = 255;
    e.eraseRemaining = e.eraseFrames = 0;
    e.Update();
    EXPECT_EQ(e.erased, 1);
    EXPECT_EQ(e.opacity, 0);
    e.startFlag = 0;
    e.Refresh(0);
    e.CheckTriggers();
    EXPECT_EQ(e.startFlag, 0);
}

TEST_F(EventTest, AParallelPageComesBackWithAFreshInterpreter) {
    Game_Event& e = AddEvent(1, 3, 3, {PageWith(2), FailingPage()});
    e.Update();
    ASSERT_EQ(e.interpreters.size(), 1u);
    e.interpreters[0].line = 5;
    ReplacePage(g_WorldState.currentMap.events[0], 1, PageWith(0));
    e.Refresh(0);
    EXPECT_TRUE(e.interpreters.empty());
    ReplacePage(g_WorldState.currentMap.events[0], 1, FailingPage());
    e.Refresh(0);
    ASSERT_EQ(e.interpreters.size(), 1u);
    EXPECT_EQ(e.interpreters[0].list, nullptr);
}

TEST_F(EventTest, AnInterpreterIsNeverDestroyedWhileItRuns) {
    Game_Event& e = AddEvent(1, 3, 3, {PageWith(2), FailingPage()});
    EventInterpreter* running = &e.interpreters.at(0);
    e.running = 1;  // as while its own interpreter runs
    ReplacePage(g_WorldState.currentMap.events[0], 1, PageWith(0));
    e.Refresh(0);
    EXPECT_EQ(&e.interpreters.at(0), running);
    EXPECT_EQ(e.dropInterpreter, 1);
    e.Refresh(1);  // the appearance mode never touches what runs
    EXPECT_EQ(e.activePage, 1);
    e.running = 0;
}

TEST_F(EventTest, ACopiedEventRunsItsOwnList) {
    Game_Event& e = AddEvent(1, 3, 3, {PageWith(2, {EventCommand(), EventCommand()})});
    e.Update();
    ASSERT_NE(e.interpreters.at(0).list, nullptr);
    Game_Event copy = e;
    EXPECT_EQ(copy.interpreters.at(0).list, &copy.interpreters.at(0).ownList);
    Game_Event moved = std::move(copy);
    EXPECT_EQ(moved.interpreters.at(0).list, &moved.interpreters.at(0).ownList);
}

// Stands in for the load command: the live map is reset and becomes map 2 with one event, ID 9,
// as a save's map record rebuilds it.
uint8_t LoadAnotherMap(EventInterpreter&) {
    g_WorldState.currentMap.Reset();
    g_WorldState.currentMap.mapId = 2;
    g_WorldState.currentMap.events = std::vector<Game_Event>();  // a fresh list, as a load builds it
    MapEventDef definition;
    definition.eventId = 9;
    g_WorldState.currentMap.events.emplace_back(2, definition);
    g_CoreState.runtime.request.loadedThisFrame = 1;
    return 1;
}

// The loading event and its interpreter live on until the update returns (the sanitizer
// would see them written after their release otherwise); the update stops at once.
TEST_F(EventTest, ALoadByAnEventsOwnInterpreterStopsTheUpdateSafely) {
    EventCommand load;
    load.args = {kCodeSaveLoad};
    AddEvent(1, 3, 3, {PageWith(2, {load, EventCommand()})});
    AddEvent(2, 5, 5, {PageWith(2)});
    std::vector<CommandRow> rows(CommandTable().begin(), CommandTable().end());
    for (CommandRow& row : rows) {
        if (row.code == kCodeSaveLoad) row.handler = LoadAnotherMap;
    }
    InstallCommandTable(rows);
    g_CoreState.runtime.request.scene = SceneState::Run;  // interpreters run in a game scene
    g_WorldState.currentMap.Update();
    InstallCommandTable(CommandTable());
    g_CoreState.runtime.request.loadedThisFrame = 0;
    EXPECT_EQ(g_WorldState.currentMap.mapId, 2);
    ASSERT_EQ(g_WorldState.currentMap.events.size(), 1u);
    EXPECT_EQ(g_WorldState.currentMap.events[0].id, 9);
    EXPECT_EQ(g_WorldState.currentMap.frameCounter, 0);  // not advanced in the frame of the load
    EXPECT_EQ(g_WorldState.currentMap.runDepth, 0);
    EXPECT_TRUE(g_WorldState.currentMap.retiredEvents.empty());
    EXPECT_TRUE(g_WorldState.currentMap.retiredSlots.empty());
}

using RouteTest = WorldTest;

TEST_F(RouteTest, BlockedStepsWaitOrAreSkipped) {
    for (uint8_t flags : {0, 2}) {
        Game_Character c;
        c.MoveTo(0, 4, 1);
        c.route = Route({Move(1), Move(2)}, flags);  // left into the edge, then right
        c.routeActive = 1;
        c.UpdateMoveRoute();
        EXPECT_EQ(c.routeIndex, flags ? 1 : 0) << int(flags);
        c.UpdateMoveRoute();
        EXPECT_EQ(c.x, flags ? 1 : 0) << int(flags);
    }
}

TEST_F(RouteTest, SettingsRunInOneCallWithTheStep) {
    Game_Character c;
    c.MoveTo(4, 4, 1);
    c.route = Route({Move(29, {5}), Move(38), Move(0)});
    c.routeActive = 1;
    c.UpdateMoveRoute();
    EXPECT_EQ(c.speed, 5);
    EXPECT_EQ(c.through, 1);
    EXPECT_EQ(c.y, 5);
    EXPECT_EQ(c.routeIndex, 3);
}

TEST_F(RouteTest, SettingCodes) {
    struct Case {
        MoveCommand move;
        int16_t Game_Character::*field;
        int expected;
    };
    const Case cases[] = {
        {Move(45, {300}), &Game_Character::opacity, 255},   {Move(45, {-5}), &Game_Character::opacity, 0},
        {Move(30, {9}), &Game_Character::moveFrequency, 9}, {Move(31, {7}), &Game_Character::animSpeed, 7},
        {Move(52), &Game_Character::basePattern, 2},        {Move(57), &Game_Character::pattern, 4},
        {Move(11), &Game_Character::direction, 8},          {Move(14), &Game_Character::direction, 7}};
    for (const Case& c : cases) {
        Game_Character ch;
        ch.route = Route({c.move});
        ch.routeActive = 1;
        ch.UpdateMoveRoute();
        EXPECT_EQ(ch.*c.field, c.expected) << int(c.move.code);
    }
    Game_Character ch;
    ch.route = Route({Move(47, {30}), Move(49), Move(58, {12})});
    ch.routeActive = 1;
    ch.UpdateMoveRoute();
    EXPECT_EQ(ch.routeWait, 30);
    EXPECT_EQ(ch.stepSize, 1);  // waits before the next command
    int updates = 0;
    while (ch.routeWait > 0 && updates < 100) ch.UpdateMovement(), ++updates;
    EXPECT_EQ(updates, 30);
    ch.UpdateMoveRoute();
    EXPECT_EQ(ch.stepSize, 2);
    EXPECT_EQ(ch.height, 12);
    // A route with missing arguments reads 0; unknown codes do nothing.
    ch.route = Route({Move(21), Move(45), Move(200)});
    ch.routeIndex = 0;
    ch.routeActive = 1;
    ch.UpdateMoveRoute();  // a jump in place
    for (int i = 0; i < 20; ++i) ch.UpdateMovement();
    EXPECT_EQ(ch.opacity, 0);
    EXPECT_EQ(ch.routeActive, 0);
}

TEST_F(RouteTest, AForcedRouteRestoresThePageRoute) {
    EventPage page = HoldingPage();
    page.route = Route({Move(2), Move(2), Move(2)}, 0);
    page.route.settings[0] = 1;  // custom route
    Game_Event& e = AddEvent(1, 3, 3, {page});
    e.moveFrequency = 0;
    e.StepCustomRoute();
    EXPECT_EQ(e.routeIndex, 1);
    // The forced route takes over, an empty one ends at once.
    e.savedRoute = e.route;
    e.savedRouteIndex = e.routeIndex;
    e.route = Route({});
    e.routeActive = 1;
    e.routeIndex = 0;
    Settle(e);  // the movement update runs the forced route once the event is at rest
    EXPECT_EQ(e.routeActive, 0);
    EXPECT_EQ(e.route.moves.size(), 3u);
    EXPECT_EQ(e.routeIndex, 1);
    EXPECT_TRUE(e.savedRoute.moves.empty());
}

TEST_F(RouteTest, RepeatingRoutesStartAgain) {
    Game_Character c;
    c.MoveTo(4, 4, 1);
    c.route = Route({Move(2), Move(1)}, 1);
    c.routeActive = 1;
    for (int i = 0; i < 5; ++i) {
        Settle(c);
        c.UpdateMoveRoute();
    }
    EXPECT_EQ(c.routeActive, 1);
    EXPECT_EQ(c.x, 5);
}

TEST_F(RouteTest, ApproachCodesWithoutATargetAdvance) {
    Game_Character c;
    c.MoveTo(4, 4, 1);
    c.route = Route({Move(53, {-1}), Move(54, {2, 2}), Move(54, {2, 2})});
    c.routeActive = 1;
    c.UpdateMoveRoute();
    EXPECT_EQ(c.routeIndex, 1);  // no character -1
    EXPECT_EQ(c.x, 4);
    c.UpdateMoveRoute();  // already on cell (4, 4)
    EXPECT_EQ(c.routeIndex, 2);
}

TEST_F(RouteTest, ApproachingTheHeroNeedsAMapWithEvents) {
    g_WorldState.player.MoveTo(20, 8, 1);
    Game_Character c;
    c.MoveTo(4, 8, 1);
    c.route = Route({Move(53, {-2}), Move(53, {-2})});
    c.routeActive = 1;
    c.UpdateMoveRoute();
    EXPECT_EQ(c.routeIndex, 1);  // no event on the map: nothing to approach
    EXPECT_EQ(c.x, 4);
    AddEvent(0, 15, 1);
    c.UpdateMoveRoute();
    EXPECT_EQ(c.x, 5);  // one step toward the hero
    EXPECT_EQ(c.routeIndex, 2);
}

TEST_F(RouteTest, RandomMoversFollowTheSeed) {
    std::vector<int> first;
    for (int run = 0; run < 2; ++run) {
        GameRandom(kGameRandomSet, 777);
        g_WorldState.currentMap.events.clear();
        g_WorldState.currentMap.mapData.events.clear();
        std::vector<int> cells;
        for (int i = 0; i < 5; ++i) {
            EventPage page = HoldingPage();
            page.route.settings[0] = 2;  // random
            page.route.settings[3] = 0;  // frequency 0
            page.graphicFile = "npc.png";
            AddEvent(i, 4 + 2 * i, 7, {page});
        }
        for (int frame = 0; frame < 300; ++frame) g_WorldState.currentMap.Update();
        for (const Game_Event& e : g_WorldState.currentMap.events) cells.push_back(e.x * 1000 + e.y);
        if (run == 0) {
            first = cells;
        } else {
            EXPECT_EQ(cells, first);
        }
    }
    int moved = 0;
    for (size_t i = 0; i < first.size(); ++i) moved += first[i] != (8 + 4 * static_cast<int>(i)) * 1000 + 14;
    EXPECT_GT(moved, 0);
}

}  // namespace
