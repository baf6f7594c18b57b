// The hero: input steps, touch and action checks, the view on a looping map, and followers.
#include "core/core_state.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/world_state.h"
#include "tests/world/world_fixture.h"

namespace {

class PlayerTest : public WorldTest {
protected:
    // One frame's two hero updates, as the frame function makes them.
    static void Frame() {
        g_WorldState.player.Update(0, 1);
        g_WorldState.player.Update(1, 0);
    }
    // A step of the hero in `dir`, then frames until it is at rest again.
    static void Walk(int dir) {
        g_WorldState.player.StepInDirection(dir, true);
        for (int i = 0; i < 100; ++i) {
            g_WorldState.player.Update(0, 1);
            if (!g_WorldState.player.UpdateOffGridFlag()) break;
        }
    }
    static std::vector<int> FollowerXs() {
        std::vector<int> xs;
        for (const Game_Character& f : g_WorldState.player.followers) xs.push_back(f.x);
        return xs;
    }
};

TEST_F(PlayerTest, InputStepsFollowTheEnabledKeys) {
    struct Case {
        int direction;
        int disabled;  // a key switch turned off, or -1
        int dx, dy;
    };
    const Case cases[] = {{6, -1, 1, 0}, {1, kSwitchLeft2, 0, 1}, {1, kSwitchDown2, -1, 0},
                          {3, -1, 1, 1}, {8, kSwitchUp2, 0, 0},   {5, -1, 0, 0}};
    for (const Case& c : cases) {
        g_WorldState.player = Game_Player();
        g_WorldState.player.MoveTo(10, 10, 1);
        for (uint8_t& enabled : g_CoreState.inputState.basicEnabled) enabled = 1;
        if (c.disabled >= 0) g_CoreState.inputState.basicEnabled[c.disabled] = 0;
        g_CoreState.inputState.direction8 = c.direction;
        g_WorldState.player.Update(1, 0);
        EXPECT_EQ(g_WorldState.player.x - 10, c.dx) << c.direction << " " << c.disabled;
        EXPECT_EQ(g_WorldState.player.y - 10, c.dy) << c.direction << " " << c.disabled;
    }
    // No input while an event runs or the hero is still moving.
    g_CoreState.inputState.direction8 = 6;
    std::vector<EventCommand> running(1);
    g_InterpreterState.mainInterpreter.list = &running;
    const int x = g_WorldState.player.x;
    g_WorldState.player.Update(1, 0);
    EXPECT_EQ(g_WorldState.player.x, x);
    g_InterpreterState.mainInterpreter.list = nullptr;
}

TEST_F(PlayerTest, FollowersRepeatTheHerosStepsAtTheirSpacing) {
    g_WorldState.player.MoveTo(4, 10, 1);
    Walk(6);
    EXPECT_EQ(FollowerXs(), (std::vector<int>{0, 0, 0, 0, 0}));  // not gathered yet: nobody steps
    g_WorldState.player.MoveTo(4, 10, 1);
    g_WorldState.player.GatherFollowers();
    for (int dir : {6, 6, 6, 6, 6, 6, 2, 2}) Walk(dir);
    // Spacing 2: follower k repeats the step made 2k steps earlier.
    EXPECT_EQ(FollowerXs(), (std::vector<int>{10, 8, 6, 4, 4}));
    EXPECT_EQ(g_WorldState.player.followers[0].y, 10);
    EXPECT_EQ(g_WorldState.player.moveHistory.size(), 100u);

    g_CoreState.systemState.followerSpacing = 20;
    g_WorldState.player.MoveTo(4, 4, 1);
    g_WorldState.player.GatherFollowers();
    for (int i = 0; i < 30; ++i) Walk(6);
    EXPECT_EQ(g_WorldState.player.followers[0].x, 14);  // the last 10 of 30 steps
    EXPECT_EQ(g_WorldState.player.followers[4].x, 4);   // index 100 of a 100-step history: never
}

TEST_F(PlayerTest, TheMoveHistoryStaysBounded) {
    g_WorldState.player.GatherFollowers();
    for (int i = 0; i < 5; ++i) g_WorldState.player.PushMoveHistory(6);  // several steps in one frame
    g_WorldState.player.Update(0, 1);
    EXPECT_EQ(g_WorldState.player.moveHistory.size(), 100u);
}

TEST_F(PlayerTest, TouchStartsOnArrivalEventTouchEveryFrame) {
    EventPage touch = HoldingPage();
    touch.startTrigger = 3;
    Game_Event& hero = AddEvent(1, 5, 5, {touch});
    EventPage eventTouch = HoldingPage();
    eventTouch.startTrigger = 4;
    Game_Event& other = AddEvent(2, 5, 5, {eventTouch});
    g_WorldState.player.MoveTo(10, 11, 1);
    Walk(8);  // onto (10, 10)
    EXPECT_EQ(hero.startFlag, 1);
    EXPECT_EQ(other.startFlag, 1);
    hero.startFlag = other.startFlag = 0;
    Frame();
    EXPECT_EQ(hero.startFlag, 0);   // standing there does not start it again
    EXPECT_EQ(other.startFlag, 1);  // offered every frame
}

TEST_F(PlayerTest, TheActionKeyReachesAcrossACounter) {
    EventPage talk = HoldingPage();
    talk.graphicFile = "clerk.png";
    talk.route.settings[4] = 0x40;  // half a tile up: half cell (10, 7)
    Game_Event& clerk = AddEvent(1, 5, 4, {talk});
    SetTile(1, 5, 4, 1);  // the counter: half cells (10-11, 8-9)
    g_WorldState.currentMap.tileFlags[kTileA] = kTileCounter | 0xF;
    g_WorldState.player.MoveTo(10, 10, 1);
    g_WorldState.player.direction = 8;
    g_CoreState.inputState.decidePressed = 1;
    g_WorldState.player.Update(1, 0);
    EXPECT_EQ(clerk.startFlag, 1);
    clerk.startFlag = 0;
    g_WorldState.currentMap.tileFlags[kTileA] = 0xF;  // a plain wall does not reach
    g_WorldState.player.Update(1, 0);
    EXPECT_EQ(clerk.startFlag, 0);
    g_CoreState.inputState.decidePressed = 0;
}

TEST_F(PlayerTest, WalkingOffALoopingMapKeepsThePicture) {
    g_WorldState.currentMap.loopHorizontal = 1;
    g_WorldState.player.MoveTo(39, 10, 1);
    g_WorldState.currentMap.viewX = 39 * 64 - 600 * 4;
    const int screenX = g_WorldState.player.ScreenX(true);
    Walk(6);
    EXPECT_EQ(g_WorldState.player.x, 0);
    EXPECT_EQ(g_WorldState.player.realX, 0);
    // The view followed the half tile and went back by the map's width: the same picture.
    EXPECT_EQ(g_WorldState.currentMap.viewX, 39 * 64 - 600 * 4 + 64 - 20 * 32 * 4);
    EXPECT_EQ(g_WorldState.player.ScreenX(true), screenX);
    g_CoreState.systemState.scrollLock = 1;
    const int view = g_WorldState.currentMap.viewX;
    g_WorldState.player.MoveTo(39, 10, 1);
    Walk(6);
    EXPECT_EQ(g_WorldState.player.x, 0);
    EXPECT_EQ(g_WorldState.currentMap.viewX, view);  // the view stays, the hero jumps
}

TEST_F(PlayerTest, TheViewFollowsAWalkingHero) {
    OpenMap(60, 40);
    g_WorldState.player.MoveTo(20, 15, 0);
    // The hero on its target place: (640 - 32) x 2 quarter pixels from the view's left edge.
    const int view = 40 * 64 - (640 - 32) * 2;
    g_WorldState.currentMap.viewX = view;
    for (int i = 0; i < 4; ++i) Walk(6);
    EXPECT_EQ(g_WorldState.currentMap.viewX, view + 4 * 64);
    Walk(4);
    EXPECT_EQ(g_WorldState.currentMap.viewX, view + 3 * 64);
    g_CoreState.systemState.scrollLock = 1;
    Walk(6);
    EXPECT_EQ(g_WorldState.currentMap.viewX, view + 3 * 64);
}

TEST_F(PlayerTest, CharacterInformationWritesMoveTheHero) {
    g_WorldState.player.MoveTo(2, 2, 1);
    g_InterpreterState.variables.SetNumber(9180000, 3);  // tile X 3
    EXPECT_EQ(g_WorldState.player.x, 6);
    Settle(g_WorldState.player);
    g_WorldState.player.pixelOffsetX = 2;
    g_WorldState.player.realX += 8;
    g_InterpreterState.variables.SetNumber(9180007, 5);  // pixel offset 5: three pixels to the right
    EXPECT_EQ(g_WorldState.player.pixelOffsetX, 5);
    EXPECT_EQ(g_WorldState.player.realX, 6 * 64 + 20);
    g_InterpreterState.variables.SetNumber(9180006, 7);  // a diagonal on an eight-direction chip stays
    EXPECT_EQ(g_WorldState.player.direction, 7);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9180002), 6);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9180012), 0);  // follower 1 still where it was made
}

}  // namespace
