// The effect command's effects on pictures: how each code starts, runs and ends, and the frames
// they draw.
#include "tests/screen/picture_frame_fixture.h"

namespace {

// The pattern a picture draws: a running cell animation's, else its own.
int ShownPattern(const Game_Picture& p) { return p.effects.cellFrames > 0 ? p.effects.cellOverride : p.patternTarget; }

TEST_F(PictureTest, EffectTimesCountInFrameUpdatesAndColoursAreClamped) {
    Game_Picture& p = Show(1, Image("a.png"));
    g_UpdateDivider = 2;
    p.ApplyEffect(0, -200, 0, 400, 60);
    EXPECT_EQ(p.effects.flashTotal, 30);
    EXPECT_EQ(p.effects.flashColor, 0 << 16 | 100 << 8 | 200);
    p.ApplyEffect(2, 10, 20, 0, 1);  // 1 stays 1 at any step
    EXPECT_EQ(p.effects.offset.total, 1);
    g_UpdateDivider = 1;
    Frames(30);
    EXPECT_EQ(p.effects.flashRemaining, 0);
}

TEST_F(PictureTest, CellAnimationsRunOnceLoopOrBackAndForth) {
    PictureShowArgs cells = Image("a.png");
    cells.columns = 4;
    Game_Picture& p = Show(1, cells);
    struct Case {
        int code, first, last;
        std::vector<int> shown;  // one entry per 5 updates
    } cases[] = {
        {8, 1, 4, {1, 2, 3, 4, 4, 4}},
        {9, 1, 3, {1, 2, 3, 1, 2, 3}},
        {10, 1, 4, {1, 2, 3, 4, 3, 2, 1, 2}},
        {8, 4, 1, {4, 3, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        p.patternTarget = 1;
        p.ApplyEffect(c.code, c.first, c.last, 0, 5);
        std::vector<int> shown;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            shown.push_back(ShownPattern(p));
            Frames(5);
        }
        EXPECT_EQ(shown, c.shown) << c.code << " " << c.first;
    }
    EXPECT_EQ(p.patternTarget, 1);  // the last run-once ended on 1 and left it as the pattern
}

TEST_F(PictureTest, SwingsEndAfterTheirCountUnlessItIsHuge) {
    Game_Picture& p = Show(1, Image("a.png"));
    p.ApplyEffect(3, 8, 0, 3, 4);  // half period 4: a swing lasts 8 updates
    Frames(23);
    EXPECT_EQ(p.effects.swingCount, 1);
    Frames(1);
    EXPECT_EQ(p.effects.swingCount, 0);
    p.ApplyEffect(3, 8, 0, 100000, 4);
    Frames(800);
    EXPECT_GE(p.effects.swingCount, 100000);
}

TEST_F(PictureTest, ZoomAboutAPointStartsFromWhereTheRunningOneIs) {
    Game_Picture& p = Show(1, Image("a.png"));
    p.ApplyEffect(4, 10, 20, 200, 10);  // scale 100 now: the point jumps
    EXPECT_EQ(p.effects.point.start[0], 10);
    Frames(5);
    p.ApplyEffect(4, 50, 60, 300, 10);  // halfway: the point starts where it is
    EXPECT_EQ(p.effects.point.start[0], 10);
    EXPECT_EQ(p.effects.point.start[2], 150);
    p.ApplyEffect(25, 0, 0, 0, 0);  // reset: everything constructed, filters kept
    p.ApplyEffect(23, 0, 0, 0, 0);
    p.ApplyEffect(25, 0, 0, 0, 0);
    EXPECT_EQ(p.effects.point.target[2], 100);
    EXPECT_EQ(p.filters.size(), 1u);
}

TEST_F(PictureFrame, ColourEffects) {
    const int codes[] = {0, 1, 17, 5, 6};
    for (int i = 0; i < 5; ++i) {
        Game_Picture& p = Show(1 + i, At(2 + i * 19, 4, 0, 100));
        p.ApplyEffect(codes[i], 200, -200, 0, 20);  // red doubled, green removed
        // Part way through, so each shows its own curve.
    }
    Frames(5);
    // A tint reached before the frame, and a picture without effects, below.
    Show(10, At(2, 36, 0, 100)).ApplyEffect(1, -200, -200, 200, 0);
    Show(11, At(40, 36, 0, 100));
    DrawFrame();
    Expect("picture_effects_colour");
}

TEST_F(PictureFrame, MotionEffects) {
    PictureShowArgs cells = At(2, 2, 0, 100);
    cells.columns = cells.rows = 2;
    struct Case {
        int code, a1, a2, a3, time;
        int x, y;
    } cases[] = {
        {2, 10, 6, 0, 10, 2, 2},      // offset change
        {3, 6, 0, 3, 4, 30, 2},       // swing
        {4, 48, 32, 150, 0, 62, 2},   // zoom about the screen's middle
        {7, 40, 0, 1, 8, 2, 24},      // zoom pulse
        {11, 6, 0, 0, 0, 30, 24},     // orbit
        {12, 200, 50, 0, 0, 50, 24},  // zoom factor
        {13, 450, 0, 0, 0, 74, 24},   // angle offset
        {14, -128, 0, 0, 0, 2, 44},   // opacity offset
        {10, 1, 4, 0, 2, 30, 44},     // cell animation back and forth
    };
    int number = 1;
    for (const Case& c : cases) {
        PictureShowArgs a = At(c.x, c.y, 0, 100);
        if (c.code == 10) a = cells, a.x = c.x, a.y = c.y;
        Show(number++, a).ApplyEffect(c.code, c.a1, c.a2, c.a3, c.time);
    }
    Frames(5);
    DrawFrame();
    Expect("picture_effects_motion");
}

}  // namespace
