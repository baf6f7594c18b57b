// Picture images made again after a screen change, and the picture name lookup.
#include "screen/picture_reload.h"

#include "screen/picture_file_name.h"
#include "screen/screen_state.h"
#include "tools/gamedata/movie_writer.h"
#include "tests/screen/picture_frame_fixture.h"

namespace {

TEST_F(PictureFrame, AScreenChangeKeepsTheFrameAndTheHandleCount) {
    PictureShowArgs cells = At(2, 2, 0, 100);
    cells.columns = 4, cells.rows = 2, cells.pattern = 6;
    Show(1, cells);
    cells.x = 40;
    Show(2, cells);                                  // shares the cells
    Show(3, Image("<CUT/X4-12/Y0-8>c.png", 70, 2));  // a cut, registered as "c.png"
    Show(4, At(2, 30, 0, 100));
    OperatePictureRange(4, 4, 24, 0, 0, 0, 0);   // inverted
    OperatePictureRange(4, 4, 21, 90, 0, 0, 0);  // then turned
    MovieDescription movie;
    movie.pixel = [](int f, int, int) { return MovieFrameColor(f); };
    const std::vector<uint8_t> bytes = TheoraMovieBytes(movie);
    WriteFileText(g_DataPath + "m.ogv", std::string(bytes.begin(), bytes.end()));
    PictureShowArgs playing = Image("m.ogv", 30, 30);
    playing.zoomX = playing.zoomY = 25;
    Show(5, playing);
    Frames(33);  // 0.55 seconds: frame 5
    DrawFrame();
    const std::vector<uint32_t> before = GetImagePixels(GetBackScreen());
    const int handles = CountImageHandles();
    const std::vector<int> oldCells = FindPicture(1)->subImages;

    ReloadPictureImages(1);
    EXPECT_NE(FindPicture(1)->subImages, oldCells);                   // new handles ...
    EXPECT_EQ(FindPicture(2)->subImages, FindPicture(1)->subImages);  // ... still shared
    EXPECT_EQ(FindPicture(4)->filters.size(), 2u);
    Frames(1);  // the update puts the movie back where it was
    EXPECT_EQ(FindPicture(5)->GetProperty(21), 550);
    DrawFrame();
    EXPECT_EQ(GetImagePixels(GetBackScreen()), before);
    EXPECT_EQ(CountImageHandles(), handles);

    ReloadPictureImages(0);  // the graphics restore: the same handles read again
    DrawFrame();
    EXPECT_EQ(GetImagePixels(GetBackScreen()), before);
    EXPECT_EQ(CountImageHandles(), handles);
}

TEST_F(PictureTest, AChangedImageIsLoadedAgainInEitherLetterCaseAndFilteredAgain) {
    Show(1, Image("a.png"));
    Show(2, Image("A.png"));                    // another entry, the same file
    OperatePictureRange(1, 1, 24, 0, 0, 0, 0);  // inverted
    ASSERT_EQ(g_PictureImageRegistry.entries.size(), 2u);
    const int handles = CountImageHandles();
    ASSERT_TRUE(picture_test::WriteTwoColourPng(g_DataPath + "a.png", 32, 32, 0x00FF00, 0x00FF00));
    ReloadPicturesUsingImage("A.PNG");
    EXPECT_EQ(GetImagePixel(FindPicture(1)->subImages[0], 20, 20), 0xFFFF00FFu);  // the new green, inverted
    EXPECT_EQ(GetImagePixel(FindPicture(2)->subImages[0], 20, 20), 0xFF00FF00u);
    EXPECT_EQ(g_PictureImageRegistry.entries.size(), 2u);
    EXPECT_EQ(CountImageHandles(), handles);
}

TEST_F(PictureTest, PictureFileNamesAndTextsAreLookedUp) {
    Show(1, Image("<CUT/X4-12/Y0-8>a.png"));
    Game_Picture text;
    text.number = 2, text.stringPicture = 1,
    text.text.text =
        "\x01"
        "c[2]Hi";
    g_ScreenState.pictureList.pictures.push_back(text);
    EXPECT_EQ(GetPictureFileName(1), "a.png");  // a cut picture by its image's name
    EXPECT_EQ(GetPictureFileName(2),
              "\x01"
              "c[2]Hi");  // the tokenised text, not as shown
    EXPECT_EQ(GetPictureFileName(3), "<<NotFound>>");
}

}  // namespace
