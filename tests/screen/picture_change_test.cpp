// Changes over time, range operations and the queue of one picture, read through its properties.
#include <climits>

#include "world/world_state.h"
#include "screen/screen_state.h"
#include "tests/screen/picture_fixture.h"

namespace {

PictureMoveArgs MoveTo(int x, int y, int time) {
    PictureMoveArgs m;
    m.x = x;
    m.y = y;
    m.time = time;
    return m;
}

TEST_F(PictureTest, RangesAtTheEndsOfTheIntRangeStayBounded) {
    PictureShowArgs a = Image("a.png");
    a.delay = 9;                            // queued: no image work, only records
    ShowPictureRange(INT_MIN, INT_MAX, a);  // billions of numbers: warned and refused
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());
    ShowPictureRange(INT_MAX - 2, INT_MAX, a);
    ShowPictureRange(INT_MIN, INT_MIN + 1, a);
    ASSERT_EQ(g_ScreenState.pictureList.pictures.size(), 5u);
    EXPECT_EQ(g_ScreenState.pictureList.pictures.front().number, INT_MIN);
    EXPECT_EQ(g_ScreenState.pictureList.pictures.back().number, INT_MAX);
    ShowPictureRange(1, 10001, a);  // warned, still shown in full
    EXPECT_EQ(g_ScreenState.pictureList.pictures.size(), 5u + 10001u);
    CopyPictureToRange(INT_MIN, INT_MAX, INT_MAX, false);
    EXPECT_EQ(g_ScreenState.pictureList.pictures.size(), 5u + 10001u);
    EXPECT_EQ(FindPicture(9)->GetProperty(9), 1);
    EXPECT_EQ(FindPicture(10002), nullptr);
    EXPECT_EQ(FindPicture(10002 - 1)->number, 10001);
}

TEST_F(PictureTest, LongChangesOfLargeValuesDoNotOverflow) {
    PictureShowArgs a = Image("a.png");
    a.angle = 2000000000;
    Game_Picture& p = Show(1, a);
    a.angle = -2000000000;
    a.time = INT_MAX;
    p.Show(a);
    Frames(1);
    // Two frames of INT_MAX taken (the show's take-over and one update): still at the start.
    const long long expected = -2000000000LL + (2000000000LL + 2000000000LL) * (INT_MAX - 1LL) / INT_MAX;
    EXPECT_EQ(p.GetProperty(6), static_cast<int>(expected));
    EXPECT_GT(p.GetProperty(6), 1999999990);
    EXPECT_EQ(p.GetProperty(5), TweenNow(255, 255, INT_MAX - 1, INT_MAX));
}

TEST_F(PictureTest, DelayedMovesCountDownByTheFrameStep) {
    for (int step : {1, 2}) {
        g_UpdateDivider = step;
        Game_Picture& p = Show(1, Image("a.png"));
        PictureMoveArgs m = MoveTo(50, 0, 0);
        m.delay = 3;
        p.MoveEx(m);
        int frames = 0;
        while (FindPicture(1)->GetProperty(0) != 50 && frames < 10) {
            UpdatePictures();
            ++frames;
        }
        // Step 1: the updates see 3, 2, 1, 0; step 2: 3, 1, -1.
        EXPECT_EQ(frames, step == 1 ? 4 : 3) << step;
    }
}

TEST_F(PictureTest, MovesTakeOverAndKeepWhatTheyAreToldToKeep) {
    Game_Picture& p = Show(1, Image("a.png", 100, 0));
    p.MoveEx(MoveTo(300, 0, 60));
    Frames(40);  // 20 of 60 left
    p.MoveEx(MoveTo(0, 0, 30));
    EXPECT_EQ(p.GetProperty(0), static_cast<int>(300 + (100.0 - 300) * 19 / 60));
    // Keep values: zoom applies only with both parts, blend 15 keeps, x has no keep value.
    PictureMoveArgs keep = MoveTo(kKeepPictureValue, 0, 0);
    keep.zoomX = 150;
    keep.blendKind = 2;
    p.MoveEx(keep);
    keep.blendKind = kKeepBlendKind;
    p.MoveEx(keep);
    EXPECT_EQ(p.GetProperty(0), kKeepPictureValue);
    EXPECT_EQ(p.GetProperty(11), 100);
    EXPECT_EQ(p.blendKind, 2);
    // Colours: neutral, darkest, the 2.55 rounding and 150 %.
    struct Case {
        int color, red, green;
    } cases[] = {{0x646464, 0, 0},
                 {0, -254, -254},
                 {200 * 65536 + 100 * 256 + 100, 254, 0},
                 {150 * 65536 + 25600, 127, 0}};
    for (const Case& c : cases) {
        PictureMoveArgs colour = MoveTo(0, 0, 0);
        colour.color = c.color;
        p.MoveEx(colour);
        EXPECT_EQ(p.brightTarget[0], c.red) << c.color;
        EXPECT_EQ(p.brightTarget[1], c.green) << c.color;
    }
    // A pattern past the cells keeps the old timing.
    PictureMoveArgs pattern = MoveTo(10, 0, 25);
    pattern.pattern = 2;
    p.MoveEx(pattern);
    EXPECT_EQ(p.total, 0);
    EXPECT_EQ(p.patternTarget, 2);
}

TEST_F(PictureTest, PropertiesOfMapFixedFourCornerAndZoomedPictures) {
    g_WorldState.currentMap.viewX = 800 * 4;
    PictureShowArgs fixed = Image("a.png", 100, 0);
    fixed.flags = 256;  // the show's x is a screen position: map x 900
    Game_Picture& p = Show(1, fixed);
    EXPECT_EQ(p.xTarget, 900);
    EXPECT_EQ(p.GetProperty(0), 100);
    g_WorldState.currentMap.viewX = 0;
    EXPECT_EQ(p.GetProperty(0), 900);

    PictureShowArgs corners = Image("a.png");
    int xy[8] = {10, 0, 20, 0, 10, 30, 21, 30};
    std::copy(xy, xy + 8, corners.corners);
    Game_Picture& q = *(ShowPictureRange2(2, 2, corners), FindPicture(2));
    EXPECT_EQ(q.GetProperty(0), 15);
    EXPECT_EQ(q.GetProperty(20), 30);
    Game_Picture& plain = *FindPicture(1);  // the list has grown since
    EXPECT_EQ(plain.GetProperty(13), -1);
    EXPECT_EQ(plain.GetProperty(23), -1);
    EXPECT_EQ(plain.GetProperty(-1), -1);

    PictureShowArgs zoom = Image("a.png");
    zoom.zoomX = 100;
    zoom.zoomY = 250;
    EXPECT_EQ(Show(3, zoom).GetProperty(7), 250);
    zoom.zoomX = 120;
    EXPECT_EQ(Show(3, zoom).GetProperty(7), 120);
}

// A four-corner move refused for its pattern leaves an ordinary picture ordinary, where it stood.
TEST_F(PictureTest, AFourCornerMoveRefusedForItsPatternLeavesThePictureOrdinary) {
    PictureShowArgs cells = Image("a.png", 40, 20);
    cells.columns = 2;
    Game_Picture& p = Show(1, cells);
    PictureMoveArgs m;
    const int xy[8] = {0, 0, 30, 0, 0, 30, 30, 30};
    std::copy(xy, xy + 8, m.corners);
    m.pattern = 3;  // two cells
    p.Move(m);
    EXPECT_EQ(p.fourCorner, 0);
    EXPECT_EQ(p.GetProperty(13), -1);
    EXPECT_EQ(p.GetProperty(0), 40);
    p.Place();
    EXPECT_EQ(p.shownBox[0], 40);
    EXPECT_EQ(p.shownBox[1], 56);
    m.pattern = 2;
    p.Move(m);
    EXPECT_EQ(p.fourCorner, 1);
    EXPECT_EQ(p.GetProperty(19), 30);
}

// Newer data show four corners unturned at their natural size, whatever the command says; a
// re-show puts back a turn that a move gave.
TEST_F(PictureTest, FourCornerShowsOfNewerDataIgnoreTheirAngleAndZoom) {
    struct Case {
        int version, angle, zoomX, zoomY;
    } cases[] = {{311, 900, 200, 150}, {312, 0, 100, 100}, {350, 0, 100, 100}};
    for (const Case& c : cases) {
        g_GameInfo.Values[15] = c.version;
        PictureShowArgs corners = Image("a.png");
        const int xy[8] = {0, 0, 30, 0, 0, 30, 30, 30};
        std::copy(xy, xy + 8, corners.corners);
        corners.angle = 900;
        corners.zoomX = 200;
        corners.zoomY = 150;
        ShowPictureRange2(1, 1, corners);
        Game_Picture& p = *FindPicture(1);
        PictureMoveArgs turn = MoveTo(0, 0, 0);
        turn.angle = 450;
        p.MoveEx(turn);
        ShowPictureRange2(1, 1, corners);
        EXPECT_EQ(p.GetProperty(6), c.angle) << c.version;
        EXPECT_EQ(p.GetProperty(11), c.zoomX) << c.version;
        EXPECT_EQ(p.GetProperty(12), c.zoomY) << c.version;
        ShowPictureRange2(2, 2, corners);  // a new picture: its change starts at those values too
        EXPECT_EQ(FindPicture(2)->angleStart, c.angle) << c.version;
        EXPECT_EQ(FindPicture(2)->zoomXStart, c.zoomX) << c.version;
        g_ScreenState.pictureList.Clear(true);
    }
}

// On a map looping down and smaller than the screen, a four-corner picture whose centre lies
// exactly on the top margin is wrapped a map height down; an ordinary picture whose top edge lies
// there, and a four-corner one on the left margin, stay.
TEST_F(PictureTest, AFourCornerPictureCentredOnTheTopMarginWrapsDown) {
    g_TileSize = 16;
    g_WorldState.currentMap.mapData.settings.width = 4;   // 64 of 96 pixels across: a margin of 16
    g_WorldState.currentMap.mapData.settings.height = 2;  // 32 of 64 pixels down: a margin of 16
    g_WorldState.currentMap.loopHorizontal = g_WorldState.currentMap.loopVertical = 1;
    PictureShowArgs corners = Image("a.png");
    corners.flags = kPictureMapFixedBit;
    const int xy[8] = {20, -24, 40, -24, 20, -8, 40, -8};  // centre (30, -16)
    std::copy(xy, xy + 8, corners.corners);
    Game_Picture& p = *(ShowPictureRange2(1, 1, corners), FindPicture(1));
    p.Place();
    EXPECT_EQ(p.shownCorners[4], -24 + 32);
    EXPECT_EQ(p.GetProperty(1), -16 + 32);
    const int across[8] = {-26, 10, -6, 10, -26, 30, -6, 30};  // centre (-16, 20)
    std::copy(across, across + 8, corners.corners);
    Game_Picture& q = *(ShowPictureRange2(2, 2, corners), FindPicture(2));
    q.Place();
    EXPECT_EQ(q.shownCorners[0], -26);
    PictureShowArgs plain = Image("a.png", 30, -16);
    plain.flags = kPictureMapFixedBit;
    Game_Picture& r = Show(3, plain);
    r.Place();
    EXPECT_EQ(r.shownBox[2], -16);
}

TEST_F(PictureTest, TheMouseIsOverAPictureAlsoOnItsCorners) {
    g_GameInfo.Values[15] = 300;
    PictureShowArgs a = Image("a.png", 20, 10);
    a.angle = 900;  // a quarter turn: the rotated test of the displayed box
    Game_Picture& p = Show(1, a);
    struct Case {
        int x, y;
        bool over;
    } cases[] = {{36, 26, true}, {20, 10, true}, {52, 42, true}, {52, 10, true}, {60, 26, false}, {10, 5, false}};
    for (const Case& c : cases) EXPECT_EQ(p.ContainsPoint(c.x, c.y), c.over) << c.x << "," << c.y;
}

TEST_F(PictureTest, ErasesFadeOnceAndTheQueueKeepsAnErasedPicture) {
    Game_Picture& p = Show(1, Image("a.png"));
    p.Erase(30, 0, kKeepBrightnessBit);
    p.Erase(0, 0, kKeepBrightnessBit);  // ignored while the first fades
    Frames(29);
    EXPECT_EQ(FindPicture(1)->GetProperty(9), 1);
    Frames(1);
    EXPECT_EQ(FindPicture(1), nullptr);
    // An erase queued before a show, both due in one frame: shown afterwards.
    Game_Picture& q = Show(2, Image("a.png"));
    q.Erase(0, 2, kKeepBrightnessBit);
    PictureShowArgs again = Image("a.png", 7, 0);
    again.delay = 2;
    q.Show(again);
    Frames(3);
    ASSERT_NE(FindPicture(2), nullptr);
    EXPECT_EQ(FindPicture(2)->erased, 0);
    EXPECT_EQ(FindPicture(2)->GetProperty(0), 7);
}

// A fading erase restarts the clock for the fade only: a finished move does not play again.
TEST_F(PictureTest, AFadingEraseKeepsThePictureWhereItsLastMoveEnded) {
    Game_Picture& p = Show(1, Image("a.png"));
    PictureMoveArgs m = MoveTo(50, 20, 10);
    m.angle = 900;
    p.MoveEx(m);
    Frames(20);
    p.Erase(30, 0, kKeepBrightnessBit);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(p.GetProperty(0), 50) << frame;
        EXPECT_EQ(p.GetProperty(1), 20) << frame;
        EXPECT_EQ(p.GetProperty(6), 900) << frame;
        Frames(1);
    }
}

// Ranges over shown pictures and gaps, and a move whose source lies in its range: every number
// gets one record, in order, and a record already there keeps what it held (here its queue).
TEST_F(PictureTest, RangesOverGapsGiveEveryNumberOneRecordInOrder) {
    for (int n : {2, 5, 6, 9, 12}) Show(n, Image("a.png", n));
    PictureShowArgs queued = Image("a.png");
    queued.delay = 9;
    ShowPictureRange(5, 6, queued);
    ShowPictureRange(3, 10, queued);
    OperatePictureRange(11, 13, 16, 12, 0, 0, 0);
    OperatePictureRange(0, 1, 15, 2, 0, 0, 0);
    std::vector<int> numbers, queues;
    for (const Game_Picture& q : g_ScreenState.pictureList.pictures) {
        numbers.push_back(q.number);
        queues.push_back(static_cast<int>(q.delayedOperations.size()));
    }
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(queues, (std::vector<int>{0, 0, 0, 1, 1, 2, 2, 1, 1, 1, 1, 0, 0, 0}));
    for (int n : {0, 1}) EXPECT_EQ(FindPicture(n)->GetProperty(0), 2) << n;
    for (int n : {11, 13}) EXPECT_EQ(FindPicture(n)->GetProperty(0), 12) << n;
}

TEST_F(PictureTest, CopiesAndMovesBetweenNumbers) {
    Game_Picture& p = Show(3, Image("a.png", 4, 5));
    p.delayedOperations.push_back({99, 2});
    p.delayedTexts.push_back({""});
    OperatePictureRange(10, 12, 15, 3, 0, 0, 0);
    OperatePictureRange(20, 20, 16, 11, 0, 0, 0);
    std::vector<int> numbers;
    for (const Game_Picture& q : g_ScreenState.pictureList.pictures) numbers.push_back(q.number);
    EXPECT_EQ(numbers, (std::vector<int>{3, 10, 12, 20}));
    EXPECT_EQ(FindPicture(20)->GetProperty(1), 5);
    EXPECT_EQ(FindPicture(12)->delayedOperations.size(), 1u);
    Game_Picture moved = std::move(*FindPicture(3));
    EXPECT_TRUE(FindPicture(3)->fileName.empty());
    EXPECT_TRUE(FindPicture(3)->delayedOperations.empty());
    EXPECT_EQ(moved.fileName, "a.png");
}

}  // namespace
