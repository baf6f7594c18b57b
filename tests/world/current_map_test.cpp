// The current map's tiles, passability, tags and counters, and its per-frame scroll and shake.
#include "interpreter/game_variables.h"
#include "tests/world/world_fixture.h"

namespace {

using CurrentMapTest = WorldTest;

TEST_F(CurrentMapTest, TileIndicesWrapOnEveryMap) {
    SetTile(0, 19, 0, 7);
    SetTile(0, 0, 0, 199);
    SetTile(0, 1, 0, 100000);
    SetTile(0, 2, 0, 312345);
    for (bool loops : {false, true}) {
        g_CurrentMap.loopHorizontal = loops;
        EXPECT_EQ(g_CurrentMap.GetTile(-1, 0, 0), 39);   // column 19
        EXPECT_EQ(g_CurrentMap.GetTile(40, 0, 0), 231);  // column 0
        EXPECT_EQ(g_CurrentMap.GetTile(0, 0, 0), 231);
        EXPECT_EQ(g_CurrentMap.GetTile(3, 1, 0), 0);    // the empty autotile cell
        EXPECT_EQ(g_CurrentMap.GetTile(5, -30, 0), 2);  // the tileset's autotile 2
    }
    EXPECT_EQ(g_CurrentMap.GetTile(0, 2, 0), 32);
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
            if (flags[layer] >= 0) g_CurrentMap.tileFlags[static_cast<size_t>(kTileA + layer)] = flags[layer];
        }
        EXPECT_EQ(g_CurrentMap.IsPassable(c.x, c.y, c.direction, c.mode, c.tall), c.expected);
    }
}

TEST_F(CurrentMapTest, MapEdgesAndUnknownTiles) {
    EXPECT_FALSE(g_CurrentMap.IsPassable(39, 0, 0, 1, 0));  // the footprint would leave the map
    EXPECT_TRUE(g_CurrentMap.IsCellPassable(39, 0));
    EXPECT_FALSE(g_CurrentMap.IsCellPassable(40, 0));
    EXPECT_TRUE(g_CurrentMap.IsPassable(0, -1, 0, 1, 1));  // a tall character may stand on row -1
    EXPECT_FALSE(g_CurrentMap.IsPassable(0, -1, 0, 1, 0));
    g_CurrentMap.loopHorizontal = 1;
    EXPECT_TRUE(g_CurrentMap.IsPassable(39, 0, 0, 1, 0));
    // Tiles beyond the flag table, and negative cells from damaged data, are closed.
    SetTile(2, 3, 3, 5000);
    EXPECT_FALSE(g_CurrentMap.IsPassable(6, 5, 0, 1, 0));
    SetTile(2, 3, 3, -7);
    EXPECT_FALSE(g_CurrentMap.IsPassable(6, 5, 0, 1, 0));
    EXPECT_EQ(g_CurrentMap.GetTileTag(6, 5), 0);
}

TEST_F(CurrentMapTest, TagsAndCounters) {
    g_CurrentMap.tileTags[kTileA] = 5;
    g_CurrentMap.tileTags[kTileC] = 3;
    // Layer 2: tags 0 (tile 4, 5) and 5 (tile 5, 5) under the footprint's lower row.
    SetTile(2, 4, 5, 2);
    SetTile(2, 5, 5, 1);
    EXPECT_EQ(g_CurrentMap.GetTileTag(9, 9), 5);
    // Layer 2 without tags, layer 1 tagged 3.
    SetTile(2, 5, 5, 2);
    SetTile(1, 5, 5, 3);
    EXPECT_EQ(g_CurrentMap.GetTileTag(9, 9), 3);
    SetTile(1, 5, 5, 100000);
    EXPECT_EQ(g_CurrentMap.GetTileTag(9, 9), 0);

    g_CurrentMap.tileFlags[kTileD] = kTileCounter;
    SetTile(1, 5, 5, 4);
    EXPECT_TRUE(g_CurrentMap.IsCounterAt(9, 10));  // the cell beside reaches it
    EXPECT_FALSE(g_CurrentMap.IsCounterAt(7, 10));
    SetTile(1, 0, 0, 4);
    EXPECT_TRUE(g_CurrentMap.IsCounterAt(39, 0));  // wraps to the opposite edge
    g_GameInfo.Options[8] = 1;
    EXPECT_FALSE(g_CurrentMap.IsCounterAt(39, 0));  // whole-tile steps test the cell only
    EXPECT_TRUE(g_CurrentMap.IsCounterAt(10, 10));
    g_CurrentMap.mapId = -1;
    EXPECT_FALSE(g_CurrentMap.IsCounterAt(10, 10));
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
        g_CurrentMap.viewX = g_CurrentMap.viewY = 4000;
        g_CurrentMap.SetScroll(c.dx, c.dy, c.speed);
        EXPECT_EQ(g_CurrentMap.scrollSpeedX, c.speedX);
        EXPECT_EQ(g_CurrentMap.scrollSpeedY, c.speedY);
        int updates = 0;
        while ((g_CurrentMap.scrollRemainX > 0 || g_CurrentMap.scrollRemainY > 0) && updates < 10000) {
            g_CurrentMap.Update();
            ++updates;
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_EQ(g_CurrentMap.viewX, 4000 + c.dx);
        EXPECT_EQ(g_CurrentMap.viewY, 4000 + c.dy);
    }
}

TEST_F(CurrentMapTest, ScrollStopsAtEdgesUnlessTheMapLoops) {
    // 20 x 15 tiles of 32 pixels on a 640 x 480 screen: the view can only stand at the origin.
    g_CurrentMap.SetScroll(-500, 500, 8);
    g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.viewX, 0);
    EXPECT_EQ(g_CurrentMap.viewY, 0);
    g_CurrentMap.loopHorizontal = 1;
    g_CurrentMap.SetScroll(-256, 0, 8);
    g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.viewX, 20 * 32 * 4 - 256);  // wrapped below 0
    g_CurrentMap.SetScroll(2000, 0, 8);
    g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.viewX, 20 * 32 * 4 - 256 + 2000);  // right of the width: drawing wraps it
}

TEST_F(CurrentMapTest, ShakeEndsAtTheCentre) {
    for (int frames : {1, 2, 7, 30}) {
        SCOPED_TRACE(frames);
        g_CurrentMap.shakeStrengthX = 4, g_CurrentMap.shakeSpeedX = 8, g_CurrentMap.shakeDirX = 1;
        g_CurrentMap.shakeFramesX = frames + 1;
        int moved = 0;
        for (int i = 0; i < 200; ++i) {
            g_CurrentMap.Update();
            if (g_CurrentMap.shakePosX != 0) ++moved;
        }
        EXPECT_GT(moved, 0);
        EXPECT_EQ(g_CurrentMap.shakePosX, 0);
        EXPECT_EQ(g_CurrentMap.shakeOffsetX, 0);
    }
    // Huge strengths and speeds from commands stay in range.
    g_CurrentMap.shakeStrengthY = 1 << 30, g_CurrentMap.shakeSpeedY = 1 << 30, g_CurrentMap.shakeDirY = 1;
    g_CurrentMap.shakeFramesY = 3;
    for (int i = 0; i < 10; ++i) g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.shakeFramesY, 0);
}

TEST_F(CurrentMapTest, FrameCounterAndPageRefreshRequest) {
    Game_Event& e = AddEvent(1, 3, 3, {HoldingPage(), FailingPage()});
    EXPECT_EQ(e.activePage, 0);
    g_CurrentMap.mapData.events[0].pages[1] = HoldingPage();
    ReplacePage(g_CurrentMap.events[0], 1, HoldingPage());
    g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.events[0].activePage, 0);  // no request: pages stay
    g_CurrentMap.refreshPages = 1;
    g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.events[0].activePage, 1);
    EXPECT_EQ(g_CurrentMap.refreshPages, 0);
    EXPECT_EQ(g_CurrentMap.frameCounter, 2);
    g_CurrentMap.frameCounter = 2399999;
    g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.frameCounter, 0);
}

// A string read of an event on the map the party has left keeps that map pending in the store: the
// refresh still tests the pages against this map's self variables.
TEST_F(CurrentMapTest, PageRefreshReadsThisMapsSelfVariablesWhateverMapIsPending) {
    EventPage page = HoldingPage();
    page.conditionLeft[0] = 1100000;  // own self variable 0 == 1
    page.conditionRight[0] = 1;
    Game_Event& e = AddEvent(0, 3, 3, {HoldingPage(), page});
    g_Variables.mapIdOverride = 0;
    g_Variables.SetNumber(1000000, 1);  // self variable 0 of event 0 on map 0
    ASSERT_EQ(e.activePage, 0);
    g_Variables.mapIdOverride = 0;
    g_CurrentMap.refreshPages = 1;
    g_CurrentMap.Update();
    EXPECT_EQ(g_CurrentMap.events[0].activePage, 0);
    EXPECT_EQ(g_Variables.mapIdOverride, -1);
    g_Variables.SetNumber(1000000, 1);  // the same on this map
    g_CurrentMap.RefreshAllEvents();
    EXPECT_EQ(g_CurrentMap.events[0].activePage, 1);
}

}  // namespace
