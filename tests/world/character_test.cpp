// Characters: graphics, step tests, steps with the wall slide, jumps, turns, animation, pixel
// moves and screen positions.
#include "platform/graphics.h"
#include "core/core_state.h"
#include "world/world_state.h"
#include "tests/support/temp_folder.h"
#include "tests/world/world_fixture.h"

namespace {

using CharacterTest = WorldTest;

TEST_F(CharacterTest, ChipKindFromWhatTheNameContains) {
    const std::pair<const char*, int> cases[] = {{"abc.png", 0},   {"abcT.png", 1},      {"abcTX.png", 2},
                                                 {"abc$.png", -1}, {"aTX.png$.png", -1}, {"abcT.PNG", 1}};
    Game_Character c;
    for (const auto& [name, kind] : cases) {
        c.SetGraphic(name);
        EXPECT_EQ(c.chipKind, kind) << name;
    }
    // An erased map event keeps its graphic; the hero is never blocked.
    Game_Event& e = AddEvent(1, 2, 2);
    e.SetGraphic("npc.png");
    e.erased = 1;
    e.SetGraphic("other.png");
    EXPECT_EQ(e.graphicName, "npc.png");
    g_WorldState.player.erased = 1;
    g_WorldState.player.SetGraphic("hero.png");
    EXPECT_EQ(g_WorldState.player.graphicName, "hero.png");
}

TEST_F(CharacterTest, OverlaySlotsAreClampedAndTrailingEmptiesDropped) {
    Game_Character c;
    c.SetOverlayGraphic("a", 0);
    EXPECT_EQ(c.overlayGraphics, (std::vector<std::string>{"a"}));
    c.SetOverlayGraphic("e", 9);
    EXPECT_EQ(c.overlayGraphics, (std::vector<std::string>{"a", "", "", "", "e"}));
    c.overlayGraphics = {"a", "b", "c"};
    c.SetOverlayGraphic("", 3);
    EXPECT_EQ(c.overlayGraphics.size(), 2u);
    c.overlayGraphics = {"a", "", ""};
    c.SetOverlayGraphic("", 1);
    EXPECT_TRUE(c.overlayGraphics.empty());
}

TEST_F(CharacterTest, PatternSettingsFromGameOptions) {
    const std::tuple<int, int, int> cases[] = {{3, 1, 1}, {5, 2, 2}, {4, 0, 1}};  // count, base, pattern
    for (const auto& [count, base, pattern] : cases) {
        g_GameInfo.Options[7] = static_cast<uint8_t>(count);
        Game_Character c;
        EXPECT_EQ(c.basePattern, base) << count;
        EXPECT_EQ(c.animBase, base) << count;
        EXPECT_EQ(c.pattern, pattern) << count;
    }
}

TEST_F(CharacterTest, StepTestsAtTheMapEdgeAndUnderWalls) {
    Game_Character c;
    c.stepSize = 2;
    EXPECT_TRUE(c.CanPass(36, 4, 6));
    EXPECT_FALSE(c.CanPass(38, 4, 6));  // 40 half tiles wide: 38 is the last place
    // A quarter tile whose top half is closed: only a tall half-stepper meets it.
    SetTile(0, 6, 5, 1);
    g_WorldState.currentMap.tileFlags[kTileA] = kTileQuarter | 0xC;
    c.stepSize = 1;
    EXPECT_TRUE(c.CanPass(10, 10, 6));
    c.tall = 1;
    EXPECT_FALSE(c.CanPass(10, 10, 6));
}

TEST_F(CharacterTest, EventsBlockByGraphicAndThrough) {
    Game_Event& bare = AddEvent(1, 6, 5);  // no graphic
    Game_Event& shown = AddEvent(2, 8, 5);
    g_WorldState.currentMap.events[1].SetGraphic("npc.png");
    (void)bare, (void)shown;
    g_WorldState.player.MoveTo(10, 10, 1);
    EXPECT_TRUE(g_WorldState.player.CanPass(10, 10, 6));  // through the graphic-less event at x 12
    Game_Event& walker = AddEvent(3, 2, 2);
    walker.through = 0;
    EXPECT_FALSE(walker.CanPass(10, 10, 6));               // another event is blocked by it
    EXPECT_FALSE(g_WorldState.player.CanPass(14, 10, 6));  // the hero by the shown one at x 16
    g_WorldState.currentMap.events[1].through = 1;
    EXPECT_TRUE(g_WorldState.player.CanPass(14, 10, 6));
    EXPECT_TRUE(IsCellFreeOfEvents(12, 10));
    g_WorldState.currentMap.events[1].through = 0;
    EXPECT_FALSE(IsCellFreeOfEvents(16, 10));
}

TEST_F(CharacterTest, DiagonalStepsSlideAlongWalls) {
    SetTile(0, 6, 6, 1);  // closed tile: half cells 12-13
    g_WorldState.currentMap.tileFlags[kTileA] = 0xF;
    struct Case {
        uint8_t slide;
        int lastStep;
        int x, y;
    };
    const Case cases[] = {{1, 0, 10, 11}, {1, 2, 11, 10}, {0, 0, 10, 10}};
    for (const Case& c : cases) {
        Game_Character ch;
        ch.MoveTo(10, 10, 1);
        ch.slideAlongWalls = c.slide;
        ch.lastStepDirection = c.lastStep;
        ch.MoveDownRight(true);
        EXPECT_EQ(ch.x, c.x) << int(c.slide) << c.lastStep;
        EXPECT_EQ(ch.y, c.y) << int(c.slide) << c.lastStep;
    }
    Game_Character free;
    free.MoveTo(4, 4, 1);
    free.MoveDownRight(true);
    EXPECT_EQ(free.x, 5);
    EXPECT_EQ(free.y, 5);
    EXPECT_EQ(free.direction, 3);
}

TEST_F(CharacterTest, MoveToOutsideTheMapIsReportedAndClamped) {
    TempFolder folder;
    g_ExeFolder = folder.path().string() + "/";
    g_CoreState.runtime.request.scene = SceneState::Run;  // reports are written while the game runs
    Game_Character c;
    c.id = 7;
    c.MoveTo(20, 3, 0);
    const std::string report = ReadFileText(folder.file("Game_ErrorLog.txt"));
    ShutdownGraphics();  // the report draws into a back screen it starts on demand
    g_ExeFolder.clear();
    EXPECT_EQ(c.x, 38);
    EXPECT_EQ(c.y, 6);
    EXPECT_NE(report.find("character 7 outside the map [X20 Y3](Map1)"), std::string::npos) << report;
    EXPECT_NE(report.find("[19,14]"), std::string::npos) << report;
    EXPECT_EQ(c.realX, 38 * 64);
}

TEST_F(CharacterTest, JumpsLandAndLastByDistanceAndSpeed) {
    Game_Character c;
    c.MoveTo(4, 4, 0);
    c.stepSize = 2;
    c.Jump(2, 0);
    EXPECT_EQ(c.x, 12);
    EXPECT_EQ(c.jumpFrames, 16);
    EXPECT_EQ(c.jumpPeak, 8);
    EXPECT_EQ(c.direction, 6);
    int frames = 0;
    while (c.jumpFrames > 0 && frames < 100) c.UpdateMovement(), ++frames;
    EXPECT_EQ(frames, 16);
    EXPECT_EQ(c.realX, 12 * 64);
    // Far jumps land nowhere; huge ones neither overflow nor move.
    c.Jump(100, 0);
    EXPECT_EQ(c.x, 12);
    c.Jump(2000000000, -2000000000);
    EXPECT_EQ(c.x, 12);
    c.Jump(0, 0);  // in place
    EXPECT_EQ(c.jumpFrames, (15 - 3) / 2 * 2);
}

TEST_F(CharacterTest, Turns) {
    struct Case {
        uint8_t eight;
        int16_t from, right, left;
    };
    const Case cases[] = {{1, 2, 1, 3}, {1, 9, 6, 8}, {1, 4, 7, 1}, {0, 2, 4, 6}, {0, 8, 6, 4}, {0, 1, 1, 1}};
    for (const Case& c : cases) {
        Game_Character ch;
        ch.eightDirChip = c.eight;
        ch.direction = c.from;
        ch.TurnRight();
        EXPECT_EQ(ch.direction, c.right) << c.from;
        ch.direction = c.from;
        ch.TurnLeft();
        EXPECT_EQ(ch.direction, c.left) << c.from;
    }
    Game_Character fixed;
    fixed.directionFixed = 1;
    fixed.TurnRight();
    EXPECT_EQ(fixed.direction, 2);
    fixed.directionFixed = 0;
    fixed.FaceVector(0, 0);
    EXPECT_EQ(fixed.direction, 8);
    fixed.FaceVector(5, 5);
    EXPECT_EQ(fixed.direction, 3);
    // Toward the hero: above and to the left on a diagonal.
    g_WorldState.player.MoveTo(2, 2, 1);
    fixed.MoveTo(6, 6, 1);
    fixed.TurnTowardPlayer();
    EXPECT_EQ(fixed.direction, 7);
    fixed.TurnAwayFromPlayer();
    EXPECT_EQ(fixed.direction, 3);
}

TEST_F(CharacterTest, WalkingAnimationChangesAtItsThreshold) {
    for (int patterns : {3, 5}) {
        g_GameInfo.Options[7] = static_cast<uint8_t>(patterns);
        Game_Character c;
        c.MoveTo(2, 2, 0);
        c.speed = 0;  // one quarter pixel per update: a long glide
        c.animSpeed = 4;
        const int start = c.pattern;
        c.MoveRight(true);
        int updates = 0;
        while (c.pattern == start && updates < 100) c.UpdateMovement(), ++updates;
        EXPECT_EQ(updates, patterns == 5 ? 13 : 25) << patterns;
    }
    // A speed index from a route past the table reads its last entry.
    Game_Character fast;
    fast.speed = 300;
    fast.animSpeed = -4;
    EXPECT_EQ(SpeedTableValue(fast), 64);
    EXPECT_EQ(AnimationThreshold(fast.animSpeed), 0);
}

TEST_F(CharacterTest, PixelMovesCrossCellsAndStopAtWalls) {
    struct Case {
        const char* what;
        int x, offset, dx;
        int expectX, expectOffset, expectDone;
    };
    const Case cases[] = {
        {"free floor, +20", 10, 0, 20, 11, 4, 20},
        {"crossing then back", 10, 10, 10, 11, 4, 10},
        {"into the map edge: snap back", 38, 10, 5, 38, 0, -10},
        {"toward the left edge", 0, 10, -3, 0, 7, -3},
        {"left edge, more than the offset", 0, 10, -30, 0, 0, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game_Character ch;
        ch.MoveTo(c.x, 4, 1);
        ch.pixelOffsetX = c.offset;
        ch.realX += 4 * c.offset;
        ch.MoveByPixels(c.dx, 0);
        EXPECT_EQ(ch.x, c.expectX);
        EXPECT_EQ(ch.pixelOffsetX, c.expectOffset);
        EXPECT_EQ(ch.pixelDoneX, c.expectDone);
        EXPECT_EQ(ch.realX, ch.x * 64 + 4 * ch.pixelOffsetX);
        EXPECT_FALSE(ch.UpdateOffGridFlag());  // at rest with its offset
    }
}

TEST_F(CharacterTest, PixelMovesWithAnOffsetTestTheRowBelow) {
    SetTile(0, 6, 3, 1);  // closed: half cells x 12-13, y 6-7
    g_WorldState.currentMap.tileFlags[kTileA] = 0xF;
    Game_Character c;
    c.MoveTo(10, 4, 1);  // the next cell right is free
    EXPECT_TRUE(c.CanPass(10, 4, 6));
    c.pixelOffsetY = 5;
    c.MoveByPixels(20, 0);
    EXPECT_EQ(c.x, 10);
    EXPECT_EQ(c.pixelOffsetX, 0);
}

TEST_F(CharacterTest, HugePixelMovesEndQuickly) {
    g_WorldState.currentMap.loopHorizontal = 1;
    Game_Character c;
    c.MoveTo(4, 4, 1);
    c.MoveByPixels(2000000000, 0);
    EXPECT_GE(c.x, 4);
    EXPECT_LT(c.x, 4 + 2 * 40 + 1);  // at most twice round the loop
    g_WorldState.currentMap.loopHorizontal = 0;
    c.MoveTo(4, 4, 1);
    c.MoveByPixels(-2000000000, 2000000000);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 28);  // stopped at the bottom edge
}

TEST_F(CharacterTest, ScreenPositions) {
    Game_Character c;
    c.MoveTo(4, 4, 1);
    const int restY = c.ScreenY(true);
    EXPECT_EQ(c.ScreenX(true), 4 * 16 + 16);
    EXPECT_EQ(restY, 4 * 16 + 32);
    c.jumpPeak = 8, c.jumpFrames = 8;
    EXPECT_EQ(restY - c.ScreenY(true), 38);
    c.jumpFrames = 0;
    c.height = 10;
    EXPECT_EQ(c.ScreenY(true), restY - 10);
    EXPECT_EQ(c.ScreenSortY(), restY);  // no arc, no height
    g_WorldState.currentMap.loopHorizontal = 1;
    g_WorldState.currentMap.viewX = 160;
    c.realX = 0;
    EXPECT_EQ(c.ScreenX(true), 616);
    EXPECT_EQ(c.ScreenX(false), -24);
}

// On a map looping top to bottom (15 rows of 32 pixels) a character whose foot is at or above
// the screen's top is carried round the loop; with the row extension on, the bound is taken from
// the renderer's first row instead (-11: (-11 + 1) x 32 x 4 = -1280 pixels).
TEST_F(CharacterTest, RowExtensionKeepsCharactersAboveTheScreen) {
    g_WorldState.currentMap.loopVertical = 1;
    g_CoreState.runtime.rendererValues[1] = -11;
    Game_Character c;
    c.MoveTo(4, 0, 1);
    struct Case {
        int32_t extension, viewPixels, screenY;
    };
    for (const Case& k : {Case{0, 32, 480}, Case{0, 31, 1}, Case{1, 32, 0}, Case{1, 1311, -1279}, Case{1, 1312, -800},
                          Case{1, 1800, -808}}) {
        g_CoreState.systemState.rowSortFromRange = k.extension;
        g_WorldState.currentMap.viewY = 4 * k.viewPixels;
        EXPECT_EQ(c.ScreenY(true), k.screenY) << k.extension << " " << k.viewPixels;
        EXPECT_EQ(c.ScreenSortY(), k.screenY) << k.extension << " " << k.viewPixels;
    }
}

}  // namespace
