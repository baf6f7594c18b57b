// String pictures: the text origin, frames at several anchors, angles and zooms and on a map,
// and the picture command's string form in a whole game.
#include "screen/picture_string.h"

#include <gtest/gtest.h>

#include <sstream>

#include "world/world_state.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "tests/screen/picture_commands.h"
#include "tests/screen/text_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(StringPictureOrigin, BoxStandsAtTheAnchorAndTurnsAboutItsCentre) {
    SavedFrameScreen saved;
    Game_Picture p;
    p.xTarget = p.xStart = 100;
    p.yTarget = p.yStart = 50;
    p.anchor = p.previousAnchor = 1;
    p.cellWidth = p.previousCellWidth = 80;
    p.cellHeight = p.previousCellHeight = 20;
    struct Case {
        int anchor, angle, scale;
        double x, y;
    } cases[] = {
        {1, 0, 1, 60, 40},      // centred on (100, 50)
        {1, 0, 2, 120, 80},     // the same on a game shown doubled
        {1, 900, 1, 110, 10},   // a quarter turn keeps the centre
        {0, 1800, 1, 180, 70},  // upside down about the centre of the box at (100, 50)
        {4, 0, 1, 20, 30},      // bottom-right corner on the point
    };
    for (const Case& c : cases) {
        g_ScreenScale = c.scale;
        p.anchor = p.previousAnchor = static_cast<int16_t>(c.anchor);
        TextOrigin o = StringPictureOrigin(p, 0, 1, c.angle);
        EXPECT_NEAR(o.x, c.x, 1e-6) << c.anchor << " " << c.angle << " x" << c.scale;
        EXPECT_NEAR(o.y, c.y, 1e-6) << c.anchor << " " << c.angle << " x" << c.scale;
    }
    // Half-way through a move from (100, 50) to (200, 150) at zoom 200 % from 100 %.
    g_ScreenScale = 1;
    p.anchor = p.previousAnchor = 0;
    p.xTarget = 200, p.yTarget = 150, p.zoomXTarget = p.zoomYTarget = 200;
    TextOrigin o = StringPictureOrigin(p, 5, 10, 0);
    EXPECT_NEAR(o.x, 150, 1e-6);
    EXPECT_NEAR(o.y, 100, 1e-6);
    saved.Restore();
}

class StringPictures : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        StartScreen(200, 150);
        g_ScreenState.pictureList = Game_PictureList();
    }
    void TearDown() override {
        g_ScreenState.pictureList.Clear(true);
        TextTest::TearDown();
    }
    Game_Picture& ShowText(int number, const std::string& source, int x, int y, int anchor, int angle = 0,
                           int zoom = 100, int color = kNeutralPictureColor) {
        PictureShowArgs a;
        a.source = ExpandTextCodes(source, -1, -1, 0);
        a.x = x, a.y = y, a.anchor = anchor, a.angle = angle, a.zoomX = a.zoomY = zoom, a.color = color;
        ShowPictureRange3(number, number, a);
        Game_Picture& p = *FindPicture(number);
        p.text.colorsDirty = false;
        p.text.colorTable = {0xFFFFFF, 0xFF4040, 0x40FF40, 0x4080FF, 0xFFFF40};
        return p;
    }
    void DrawFrame() {
        UpdatePictures();  // reveals the texts
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0x202838);
        // Crosses at the anchor points the texts stand by.
        for (auto [x, y] : {std::pair{100, 40}, {50, 110}, {150, 110}}) {
            DrawBox(x - 6, y, x + 7, y + 1, 0x808080, true);
            DrawBox(x, y - 6, x + 1, y + 7, 0x808080, true);
        }
        for (PictureLayer layer : kPictureLayers) DrawPictures(layer);
    }
};

TEST_F(StringPictures, AnchorsAnglesZoomsAndBrightness) {
    ShowText(1, "中央 Centre", 100, 40, 1);
    ShowText(2, "\\c[1]右下", 50, 110, 4, 0, 150);
    ShowText(3, "回転\\c[3]AB", 150, 110, 0, 900);
    Game_Picture& upside = ShowText(4, "逆さ", 100, 40, 1, 1800);
    upside.yTarget = upside.yStart = 75;
    ShowText(5, "Tint", 4, 130, 0, 0, 100, 100 * 65536 + 30 * 256 + 30);  // white text, red brightness
    DrawFrame();
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/string_pictures.png");
    // Types 2 and 3 are the measured, unzoomed size.
    Game_Picture& zoomed = *FindPicture(2);
    EXPECT_GT(zoomed.GetProperty(2), 20);
    EXPECT_EQ(zoomed.GetProperty(3), zoomed.cellHeight);
    // Type 10 counts a text revealed once a whole frame's reveal lay past its end: after the
    // second update at the default speed, not before.
    Game_Picture& fresh = ShowText(9, "xyz", 0, 0, 0);
    EXPECT_EQ(fresh.GetProperty(10), 0);
    UpdatePictures();
    EXPECT_EQ(FindPicture(9)->GetProperty(10), 0);
    UpdatePictures();
    EXPECT_EQ(FindPicture(9)->GetProperty(10), 1);
}

TEST_F(StringPictures, MapFixedTextScrollsAndWrapsOnALoopingMap) {
    g_WorldState.currentMap.mapData.settings.width = 8;  // 256 pixels, wider than the screen
    g_WorldState.currentMap.mapData.settings.height = 8;
    g_WorldState.currentMap.loopHorizontal = 1;
    g_WorldState.currentMap.viewX = 100 * 4;
    g_WorldState.currentMap.viewY = 10 * 4;
    PictureShowArgs a;
    a.source = "Map 1";
    a.flags = 256;
    a.x = -40, a.y = 20;  // screen positions at the show: map (60, 30)
    ShowPictureRange3(1, 1, a);
    Game_Picture& p = *FindPicture(1);
    p.text.colorsDirty = false;
    p.text.colorTable = {0xFFFFFF};
    g_WorldState.currentMap.viewX = 240 * 4;  // the view moved right: map x 60 lies far left of the screen
    DrawFrame();
    EXPECT_EQ(p.wrapOffsetX, 256);
    EXPECT_NEAR(p.text.originX, 60 - 240 + 256, 1e-3);
    EXPECT_NEAR(p.text.originY, 20, 1e-3);
    ExpectImageMatchesReference(GetBackScreen(), "screen/reference/string_picture_map_wrap.png");
}

TEST_F(StringPictures, EffectOffsetsAndZoomAboutAPointMoveTheOrigin) {
    Game_Picture& p = ShowText(1, "Fx", 100, 50, 0);
    p.ApplyEffect(2, 10, 5, 0, 0);  // offset by (10, 5) at once
    p.Place();
    EXPECT_NEAR(p.text.originX, 110, 1e-3);
    EXPECT_NEAR(p.text.originY, 55, 1e-3);
    EXPECT_EQ(p.shownBox[0], 110);   // the displayed box carries the offset too
    p.ApplyEffect(4, 0, 0, 200, 0);  // doubled about (0, 0): the origin's distance doubles
    p.Place();
    EXPECT_NEAR(p.text.originX, 210, 1e-3);
    EXPECT_NEAR(p.text.originY, 105, 1e-3);
}

TEST_F(StringPictures, HugeTextsAndZoomsNeitherCrashNorStall) {
    std::string big;
    for (int i = 0; big.size() < (1 << 20); ++i) big += (i % 40 == 39) ? "\n" : "あ";
    ShowText(1, big, 0, 0, 0);
    ShowText(2, "Z", 100, 75, 1, 450, 2000000000);
    ShowText(3, "", 10, 10, 0);
    DrawFrame();
    EXPECT_GT(FindPicture(1)->GetProperty(3), 1000);
    EXPECT_EQ(FindPicture(3)->GetProperty(2), 0);
}

// The picture command's string form in a game run by the player.
TEST(StringPictureGame, CommandShowsMeasuresRevealsAndDelays) {
    using namespace picture_test;
    constexpr int32_t kString = 2 << 4;
    TempFolder folder;
    std::vector<EventCommand> c = {
        SetVariable(20, 7),
        PictureCommand(kShow | kString, 1, {{kX, 10}, {kY, 20}}, "AB\\v[20]"),
        PictureCommand(kShow | kString, 2, {{kX, 10}, {kY, 60}}, "AB7AB7"),
        ReadPicture(1, 1, 2),
        ReadPicture(2, 2, 2),
        ReadPicture(3, 1, 3),
        ReadPicture(4, 2, 3),
        ReadPicture(5, 1, 10),
        Wait(2),
        ReadPicture(11, 1, 10),
        ReadPicture(6, 1, 9),
        ReadPicture(7, 1, 0),
        // A delayed string show runs 3 frames later.
        PictureCommand(kShow | kString, 3, {{kX, 5}, {kDelay, 3}}, "AB7AB7"),
        ReadPicture(8, 3, 2),
        Wait(4),
        ReadPicture(9, 3, 2),
        ReadPicture(10, 3, 0),
    };
    std::string text;
    for (int n = 1; n <= 11; ++n) text += "\\v[" + std::to_string(n) + "] ";
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), text)));
    PlayerRun run = RunPlayer(folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    std::istringstream in(ReadResult(folder.path()));
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 11u) << ReadResult(folder.path());
    EXPECT_GT(v[0], 0);
    EXPECT_EQ(v[1], 2 * v[0]);  // "AB7" expanded from its variable code, then twice as long
    EXPECT_GT(v[2], 0);
    EXPECT_EQ(v[3], v[2]);
    EXPECT_EQ(v[4], 0);   // shown, not yet revealed
    EXPECT_EQ(v[10], 1);  // revealed within two frames at the default speed
    EXPECT_EQ(v[5], 1);
    EXPECT_EQ(v[6], 10);
    EXPECT_LE(v[7], 0);  // nothing measured before the delay ran out
    EXPECT_EQ(v[8], v[1]);
    EXPECT_EQ(v[9], 5);
}

// A move measures the text again: after a change of the basic font size (system value 8) the
// moved string picture has the size of the new letters.
TEST(StringPictureGame, AMoveMeasuresTheTextAgain) {
    using namespace picture_test;
    constexpr int32_t kString = 2 << 4;
    constexpr int32_t kFontSize = 9000008;
    TempFolder folder;
    std::vector<EventCommand> c = {
        Code(kCodeVariableOperation, {kFontSize, 12, 0, 0}),
        PictureCommand(kShow | kString, 1, {{kX, 10}, {kY, 20}}, "ABCD"),
        ReadPicture(1, 1, 2),
        ReadPicture(2, 1, 3),
        Code(kCodeVariableOperation, {kFontSize, 24, 0, 0}),
        ReadPicture(3, 1, 2),
        PictureCommand(kMove, 1, {{kX, 30}, {kY, 20}}),
        ReadPicture(4, 1, 2),
        ReadPicture(5, 1, 3),
    };
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), "\\v[1] \\v[2] \\v[3] \\v[4] \\v[5]")));
    PlayerRun run = RunPlayer(folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    std::istringstream in(ReadResult(folder.path()));
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 5u) << ReadResult(folder.path());
    EXPECT_GT(v[0], 0);
    EXPECT_EQ(v[2], v[0]) << "measured at the show";
    EXPECT_GT(v[3], v[0] * 3 / 2) << "measured again by the move";
    EXPECT_GT(v[4], v[1] * 3 / 2);
}

}  // namespace
