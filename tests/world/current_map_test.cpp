// The current map's tiles, passability, tags and counters, and its per-frame scroll and shake.
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/world_state.h"
#include "tests/world/world_fixture.h"

namespace {

using CurrentMapTest = WorldTest;

TEST_F(CurrentMapTest, TileIndicesWrapOnEveryMap) {
    SetTile(0, 19, 0, 7);
    SetTile(0, 0, 0, 199);
    SetTile(0, 1, 0, 100000);
    SetTile(0, 2, 0, 312345);
    for (bool loops : {false, true}) {
        g_WorldState.currentMap.loopHorizontal = loops;
        EXPECT_EQ(g_WorldState.currentMap.GetTile(-1, 0, 0), 39);   // column 19
        EXPECT_EQ(g_WorldState.currentMap.GetTile(40, 0, 0), 231);  // column 0
        EXPECT_EQ(g_WorldState.currentMap.GetTile(0, 0, 0), 231);
        EXPECT_EQ(g_WorldState.currentMap.GetTile(3, 1, 0), 0);    // the empty autotile cell
        EXPECT_EQ(g_WorldState.currentMap.GetTile(5, -30, 0), 2);  // the tileset's autotile 2
    }
    EXPECT_EQ(g_WorldState.currentMap.GetTile(0, 2, 0), 32);
}

TEST_F(CurrentMapTest, PassabilityByLayerFlagsAndDirection) {
    struct Case {
        const char* what;
        int32_t layer2, layer1, layer0;  // flags of the tile at (5, 5) on each layer; -1 leaves it empty
        int32_t x, y, direction, mode;
        uint8_t tall;
        bool expected;
    };
    const Case cases[] = {
        {"closed on top", 0xF, 0, 0, 10, 9, 0, 1, 0, false},
        {"closed on top, test below too", 0xF | kTileTestBelow, 0, 0, 10, 9, 0, 1, 0, false},
        {"top empty, middle decides open", -1, 0, 0, 10, 9, 0, 1, 0, true},
        {"top empty, middle closed", -1, 0xF, 0, 10, 9, 0, 1, 0, false},
        {"quarter: top-left closed, upper half", -1, -1, kTileQuarter | 0x8, 10, 9, 0, 1, 0, false},
        {"quarter: top-left closed, lower half", -1, -1, kTileQuarter | 0x8, 10, 10, 0, 1, 0, true},
        {"quarter: whole-tile steps", -1, -1, kTileQuarter | 0x8, 10, 10, 0, 2, 0, false},
        {"blocks right: odd x leaving its column", -1, -1, kTileBlockRight, 11, 9, 6, 1, 0, false},
        {"blocks right: even x in that tile", -1, -1, kTileBlockRight, 10, 9, 6, 1, 0, false},
        {"blocks right: the tile is the second column", -1, -1, kTileBlockRight, 9, 9, 6, 1, 0, true},
        {"blocks right: moving left is free", -1, -1, kTileBlockRight, 11, 9, 4, 1, 0, true},
        {"blocks down: even y", -1, -1, kTileBlockDown, 10, 10, 2, 1, 0, false},
        {"blocks down: odd y", -1, -1, kTileBlockDown, 10, 9, 2, 1, 0, true},
        {"blocks down: whole-tile steps", -1, -1, kTileBlockDown, 10, 9, 2, 2, 0, false},
        {"lower layer tested through", kTileTestBelow, 0xF, 0, 10, 9, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t flags[3] = {c.layer0, c.layer1, c.layer2};
        for (int layer = 0; layer < 3; ++layer) {
            SetTile(layer, 5, 5, flags[layer] < 0 ? 100000 : 1 + layer);
            if (flags[layer] >= 0)
                g_WorldState.currentMap.tileFlags[static_cast<size_t>(kTileA + layer)] = flags[layer];
        }
        EXPECT_EQ(g_WorldState.currentMap.IsPassable(c.x, c.y, c.direction, c.mode, c.tall), c.expected);
    }
}

TEST_F(CurrentMapTest, MapEdgesAndUnknownTiles) {
    EXPECT_FALSE(g_WorldState.currentMap.IsPassable(39, 0, 0, 1, 0));  // the footprint would leave the map
    EXPECT_TRUE(g_WorldState.currentMap.IsCellPassable(39, 0));
    EXPECT_FALSE(g_WorldState.currentMap.IsCellPassable(40, 0));
    EXPECT_TRUE(g_WorldState.currentMap.IsPassable(0, -1, 0, 1, 1));  // a tall character may stand on row -1
    EXPECT_FALSE(g_WorldState.currentMap.IsPassable(0, -1, 0, 1, 0));
    g_WorldState.currentMap.loopHorizontal = 1;
    EXPECT_TRUE(g_WorldState.currentMap.IsPassable(39, 0, 0, 1, 0));
    // Tiles beyond the flag table, and negative cells from damaged data, are closed.
    SetTile(2, 3, 3, 5000);
    EXPECT_FALSE(g_WorldState.currentMap.IsPassable(6, 5, 0, 1, 0));
    SetTile(2, 3, 3, -7);
    EXPECT_FALSE(g_WorldState.currentMap.IsPassable(6, 5, 0, 1, 0));
    EXPECT_EQ(g_WorldState.currentMap.GetTileTag(6, 5), 0);
}

TEST_F(CurrentMapTest, TagsAndCounters) {
    g_WorldState.currentMap.tileTags[kTileA] = 5;
    g_WorldState.currentMap.tileTags[kTileC] = 3;
    // Layer 2: tags 0 (tile 4, 5) and 5 (tile 5, 5) under the footprint's lower row.
    SetTile(2, 4, 5, 2);
    SetTile(2, 5, 5, 1);
    EXPECT_EQ(g_WorldState.currentMap.GetTileTag(9, 9), 5);
    // Layer 2 without tags, layer 1 tagged 3.
    SetTile(2, 5, 5, 2);
    SetTile(1, 5, 5, 3);
    EXPECT_EQ(g_WorldState.currentMap.GetTileTag(9, 9), 3);
    SetTile(1, 5, 5, 100000);
    EXPECT_EQ(g_WorldState.currentMap.GetTileTag(9, 9), 0);

    g_WorldState.currentMap.tileFlags[kTileD] = kTileCounter;
    SetTile(1, 5, 5, 4);
    EXPECT_TRUE(g_WorldState.currentMap.IsCounterAt(9, 10));  // the cell beside reaches it
    EXPECT_FALSE(g_WorldState.currentMap.IsCounterAt(7, 10));
    SetTile(1, 0, 0, 4);
    EXPECT_TRUE(g_WorldState.currentMap.IsCounterAt(39, 0));  // wraps to the opposite edge
    g_GameInfo.Options[8] = 1;
    EXPECT_FALSE(g_WorldState.currentMap.IsCounterAt(39, 0));  // whole-tile steps test the cell only
    EXPECT_TRUE(g_WorldState.currentMap.IsCounterAt(10, 10));
    g_WorldState.currentMap.mapId = -1;
    EXPECT_FALSE(g_WorldState.currentMap.IsCounterAt(10, 10));
}

TEST_F(CurrentMapTest, ScrollRequests) {
    struct Case {
        int32_t dx, dy, speed;
        int32_t speedX, speedY, updates;
    };
    // 10 tiles at the instant speed in one update; 400 quarter pixels at speed 3 in 25 of 16.
    // Speeds past 2^30 are 2^30: any distance in one update, with no overflow.
    const Case cases[] = {{1280, 0, 8, 1280 * 64, 1, 1},
                          {400, 0, 3, 16, 1, 25},
                          {0, 0, 3, 1, 1, 0},
                          {-300, 400, 0, 1, 1, 400},
                          {1000, 0, 2000000000, 1 << 30, 1, 1}};
    OpenMap(100, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        g_WorldState.currentMap.viewX = g_WorldState.currentMap.viewY = 4000;
        g_WorldState.currentMap.SetScroll(c.dx, c.dy, c.speed);
        EXPECT_EQ(g_WorldState.currentMap.scrollSpeedX, c.speedX);
        EXPECT_EQ(g_WorldState.currentMap.scrollSpeedY, c.speedY);
        int updates = 0;
        while ((g_WorldState.currentMap.scrollRemainX > 0 || g_WorldState.currentMap.scrollRemainY > 0) &&
               updates < 10000) {
            g_WorldState.currentMap.Update();
            ++updates;
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(g_WorldState.currentMap.viewX, 4000 + c.dx);
        EXPECT_EQ(g_WorldState.currentMap.viewY, 4000 + c.dy);
    }
}

TEST_F(CurrentMapTest, ScrollStopsAtEdgesUnlessTheMapLoops) {
    // 20 x 15 tiles of 32 pixels on a 640 x 480 screen: the view can only stand at the origin.
    g_WorldState.currentMap.SetScroll(-500, 500, 8);
    g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.viewX, 0);
    EXPECT_EQ(g_WorldState.currentMap.viewY, 0);
    g_WorldState.currentMap.loopHorizontal = 1;
    g_WorldState.currentMap.SetScroll(-256, 0, 8);
    g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.viewX, 20 * 32 * 4 - 256);  // wrapped below 0
    g_WorldState.currentMap.SetScroll(2000, 0, 8);
    g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.viewX, 20 * 32 * 4 - 256 + 2000);  // right of the width: drawing wraps it
}

TEST_F(CurrentMapTest, ShakeEndsAtTheCentre) {
    for (int frames : {1, 2, 7, 30}) {
        SCOPED_TRACE(frames);
        g_WorldState.currentMap.shakeStrengthX = 4, g_WorldState.currentMap.shakeSpeedX = 8,
        g_WorldState.currentMap.shakeDirX = 1;
        g_WorldState.currentMap.shakeFramesX = frames + 1;
        int moved = 0;
        for (int i = 0; i < 200; ++i) {
            g_WorldState.currentMap.Update();
            if (g_WorldState.currentMap.shakePosX != 0) ++moved;
        }
        EXPECT_GT(moved, 0);
        EXPECT_EQ(g_WorldState.currentMap.shakePosX, 0);
        EXPECT_EQ(g_WorldState.currentMap.shakeOffsetX, 0);
    }
    // Huge strengths and speeds from commands stay in range.
    g_WorldState.currentMap.shakeStrengthY = 1 << 30, g_WorldState.currentMap.shakeSpeedY = 1 << 30,
    g_WorldState.currentMap.shakeDirY = 1;
    g_WorldState.currentMap.shakeFramesY = 3;
    for (int i = 0; i < 10; ++i) g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.shakeFramesY, 0);
}

TEST_F(CurrentMapTest, FrameCounterAndPageRefreshRequest) {
    Game_Event& e = AddEvent(1, 3, 3, {HoldingPage(), FailingPage()});
    EXPECT_EQ(e.activePage, 0);
    g_WorldState.currentMap.mapData.events[0].pages[1] = HoldingPage();
    ReplacePage(g_WorldState.currentMap.events[0], 1, HoldingPage());
    g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.events[0].activePage, 0);  // no request: pages stay
    g_WorldState.currentMap.refreshPages = 1;
    g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.events[0].activePage, 1);
    EXPECT_EQ(g_WorldState.currentMap.refreshPages, 0);
    EXPECT_EQ(g_WorldState.currentMap.frameCounter, 2);
    g_WorldState.currentMap.frameCounter = 2399999;
    g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.frameCounter, 0);
}

// A string read of an event on the map the party has left keeps that map pending in the store: the
// refresh still tests the pages against this map's self variables.
TEST_F(CurrentMapTest, PageRefreshReadsThisMapsSelfVariablesWhateverMapIsPending) {
    EventPage page = HoldingPage();
    page.conditionLeft[0] = 1100000;  // own self variable 0 == 1
    page.conditionRight[0] = 1;
    Game_Event& e = AddEvent(0, 3, 3, {HoldingPage(), page});
    g_InterpreterState.variables.mapIdOverride = 0;
    g_InterpreterState.variables.SetNumber(1000000, 1);  // self variable 0 of event 0 on map 0
    ASSERT_EQ(e.activePage, 0);
    g_InterpreterState.variables.mapIdOverride = 0;
    g_WorldState.currentMap.refreshPages = 1;
    g_WorldState.currentMap.Update();
    EXPECT_EQ(g_WorldState.currentMap.events[0].activePage, 0);
    EXPECT_EQ(g_InterpreterState.variables.mapIdOverride, -1);
    g_InterpreterState.variables.SetNumber(1000000, 1);  // the same on this map
    g_WorldState.currentMap.RefreshAllEvents();
    EXPECT_EQ(g_WorldState.currentMap.events[0].activePage, 1);
}

}  // namespace
