// Images shared between pictures through the registry, released when no picture shows them, and
// the loader's answers to missing, damaged and oversized input.
#include <fstream>

#include "core/core_state.h"
#include "screen/screen_state.h"
#include "tests/screen/picture_fixture.h"

namespace {

TEST_F(PictureTest, PicturesShareImagesAndReleaseThemWhenNoneShowsThem) {
    PictureShowArgs cells = Image("a.png");
    cells.columns = cells.rows = 2;
    Game_Picture first = Show(1, cells);
    Game_Picture second = Show(2, cells);
    EXPECT_EQ(first.imageHandle, second.imageHandle);
    EXPECT_EQ(first.subImages, second.subImages);
    EXPECT_EQ(first.subImages.size(), 4u);
    EXPECT_EQ(first.cellWidth, 16);
    const int shared = CountImageHandles();
    EXPECT_EQ(shared, baseHandles_ + 5);  // one image and four cells for both pictures
    Show(3, Image("a.png"));              // other counts: an entry of its own
    EXPECT_EQ(g_PictureImageRegistry.entries.size(), 2u);

    // A fading erase of one user keeps the image for the other.
    FindPicture(1)->Erase(5, 0, kKeepBrightnessBit);
    Frames(6);
    EXPECT_EQ(FindPicture(1), nullptr);
    EXPECT_EQ(CountImageHandles(), shared + 2);
    // Erasing at once frees the images as well, once no picture shows them.
    FindPicture(2)->Erase(0, 0, kKeepBrightnessBit);
    FindPicture(3)->Erase(0, 0, kKeepBrightnessBit);
    Frames(1);
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());
    EXPECT_EQ(CountImageHandles(), baseHandles_);
    EXPECT_TRUE(g_PictureImageRegistry.entries.empty());
}

TEST_F(PictureTest, ShowingAndErasingAtOnceNeverRunsOutOfSprites) {
    // Each round loads a new file; pictures erased with time 0 must not keep their images.
    for (int round = 0; round < 40; ++round) {
        std::string name = "n" + std::to_string(round) + ".png";
        ASSERT_TRUE(picture_test::WriteTwoColourPng(g_DataPath + name, 100, 100, 0, 0xFFFFFF));
        PictureShowArgs many = Image(name);
        many.columns = many.rows = 99;  // 9801 cells each: 4 such pictures would pass 32000
        Game_Picture& p = Show(1, many);
        ASSERT_EQ(p.erased, 0) << round;
        p.Erase(0, 0, kKeepBrightnessBit);
        Frames(1);
    }
    EXPECT_EQ(CountImageHandles(), baseHandles_);
}

TEST_F(PictureTest, PurgeLeavesTheCaptureTheGameStateOwns) {
    g_CoreState.systemState.screenCaptureRefresh = 1;
    Game_Picture& p = Show(1, Image("<SCREENSHOT>"));
    ASSERT_NE(g_CoreState.systemState.screenCapture, -1);
    EXPECT_EQ(p.imageHandle, g_CoreState.systemState.screenCapture);
    EXPECT_EQ(p.screenshotKind, 2);
    p.Erase(1, 0, kKeepBrightnessBit);
    Frames(2);
    int w = 0, h = 0;
    EXPECT_EQ(GetImageSize(g_CoreState.systemState.screenCapture, w, h), 0) << "the capture must stay alive";
    EXPECT_EQ(w, kWidth);
}

TEST_F(PictureTest, NamesBeginningWithTwoAnglesLoadFromTheGameFolder) {
    ASSERT_TRUE(picture_test::WriteTwoColourPng(g_ExeFolder + "<<top.png", 8, 8, 0, 0));
    Game_Picture& p = Show(1, Image("<<top.png"));
    EXPECT_EQ(p.erased, 0);
    EXPECT_EQ(p.cellWidth, 8);
}

// A division finer than the image's pixels is cut into one cell. The picture that asked first is
// 1 x 1; a second asking for the same division finds the entry and keeps the counts it asked for
// over that one cell, which a filter's copy is cut like, and draws it.
TEST_F(PictureTest, MoreCellsThanPixelsGiveOneCellAndTheSecondPictureKeepsItsCounts) {
    PictureShowArgs a = Image("b.png");  // 16 x 8
    a.columns = 4;
    a.rows = 16;
    Game_Picture first = Show(1, a);
    Game_Picture& second = Show(2, a);
    EXPECT_EQ(first.columns, 1);
    EXPECT_EQ(first.rows, 1);
    EXPECT_EQ(second.columns, 4);
    EXPECT_EQ(second.rows, 16);
    for (const Game_Picture* p : {&first, &second}) {
        EXPECT_EQ(p->subImages.size(), 1u);
        EXPECT_EQ(p->cellWidth, 16);
        EXPECT_EQ(p->cellHeight, 8);
    }
    second.ApplyEffect(24, 0, 0, 0, 0);  // the invert filter
    EXPECT_EQ(second.filters.size(), 1u);
    EXPECT_EQ(second.subImages.size(), 1u);
    second.Draw(second.Place());
}

TEST_F(PictureTest, BadSourcesEraseThePictureAndLeaveNothingBehind) {
    std::ofstream(g_DataPath + "broken.png") << "\x89PNG\r\n\x1a\n not really";
    std::ofstream(g_DataPath + "empty.png");
    struct Case {
        const char* name;
        int columns, rows;
    } cases[] = {{"missing.png", 1, 1},   {"broken.png", 1, 1}, {"empty.png", 1, 1}, {"", 1, 1},
                 {"a.png", 100, 100},      // 10000 cells
                 {"a.png", 65536, 65536},  // a product that wraps to 0 in 32 bits
                 {"a.png", INT32_MAX, 2}};
    for (const Case& c : cases) {
        PictureShowArgs a = Image(c.name);
        a.columns = c.columns;
        a.rows = c.rows;
        EXPECT_EQ(Show(5, a).erased, 1) << c.name << " " << c.columns;
    }
    Frames(1);
    EXPECT_TRUE(g_ScreenState.pictureList.pictures.empty());
    EXPECT_EQ(CountImageHandles(), baseHandles_);
    // A short "<CUT/X" is no cut and no capture: shown, with nothing to draw.
    Game_Picture& odd = Show(6, Image("<CUT/X"));
    EXPECT_EQ(odd.erased, 0);
    EXPECT_TRUE(odd.subImages.empty());
    odd.Draw(odd.Place());
}

TEST_F(PictureTest, CellsBelowOneAreRaised) {
    PictureShowArgs a = Image("a.png");
    a.columns = 0;
    a.rows = -3;
    Game_Picture& p = Show(1, a);
    EXPECT_EQ(p.erased, 0);
    EXPECT_EQ(p.subImages.size(), 1u);
}

TEST_F(PictureTest, CutPicturesDrawnManyTimesMakeNoNewHandles) {
    Game_Picture& p = Show(1, Image("<CUT/X4-20/Y2-12>a.png", 10, 10));
    EXPECT_EQ(p.cellWidth, 16);
    EXPECT_EQ(p.cellHeight, 10);
    EXPECT_EQ(p.fileName, "a.png");  // the prefix is the rectangle, not part of the name
    p.Draw(p.Place());
    const int after = CountImageHandles();
    for (int i = 0; i < 10000; ++i) p.Draw(p.Place());
    EXPECT_EQ(CountImageHandles(), after);
    // A cut larger than the cell is reduced to it.
    // Numbers past the int range saturate.
    Game_Picture& big = Show(2, Image("<CUT/X30-99/Y2-2000000000000>a.png"));
    EXPECT_EQ(big.cutX, 30);
    EXPECT_EQ(big.cutWidth, 2);
    EXPECT_EQ(big.cutHeight, 30);
    EXPECT_EQ(big.cellHeight, 30);
}

// An erased cut picture frees its image; a cut of the screen capture follows a new capture and
// stays the size of its rectangle.
TEST_F(PictureTest, CutPicturesAreKeptAndFreedByTheirImageName) {
    Show(1, Image("<CUT/X0-16/Y0-16>a.png")).Erase(0, 0, kKeepBrightnessBit);
    Frames(1);
    EXPECT_TRUE(g_PictureImageRegistry.entries.empty());
    EXPECT_EQ(CountImageHandles(), baseHandles_);

    Game_Picture& cut = Show(2, Image("<CUT/X8-28/Y4-14><SCREENSHOT>"));
    EXPECT_EQ(cut.fileName, "<SCREENSHOT>");
    Show(3, Image("<SCREENSHOT>"));  // a new capture: every picture of the capture loads it again
    const Game_Picture& again = *FindPicture(2);
    ASSERT_EQ(again.subImages.size(), 1u);
    EXPECT_EQ(again.subImages, FindPicture(3)->subImages);
    EXPECT_EQ(again.imageHandle, g_CoreState.systemState.screenCapture);
    int w = 0, h = 0;
    EXPECT_EQ(GetImageSize(again.subImages[0], w, h), 0) << "a released cell";
    EXPECT_EQ(FindPicture(2)->GetProperty(2), 20);
    EXPECT_EQ(FindPicture(2)->GetProperty(3), 10);
}

}  // namespace
