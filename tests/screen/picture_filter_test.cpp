// Image filters on pictures: private copies, accumulation, removal, copies, saves and the
// pictures that take no filter.
#include <climits>

#include "platform/movie.h"
#include "core/save_buffer.h"
#include "screen/screen_state.h"
#include "tools/gamedata/movie_writer.h"
#include "tests/save/save_bytes.h"
#include "tests/screen/picture_frame_fixture.h"

namespace {

enum { kHueShift = 21, kHueSet = 22, kBlur = 23, kInvert = 24, kLevels = 26, kRemoveFilters = 27, kCopy = 15 };

std::vector<uint32_t> Pixels(const Game_Picture& p) { return GetImagePixels(p.subImages.at(0)); }

TEST_F(PictureTest, FiltersAccumulateOnAPrivateCopyAndRemovingThemRestoresTheSharedImage) {
    Game_Picture& p = Show(1, Image("a.png"));
    const int shared = p.imageHandle;
    const std::vector<uint32_t> original = Pixels(p);
    Show(2, Image("a.png"));
    OperatePictureRange(1, 1, kBlur, 4, 0, 0, 0);
    Game_Picture& filtered = *FindPicture(1);
    EXPECT_NE(filtered.imageHandle, shared);
    const std::vector<uint32_t> once = Pixels(filtered);
    EXPECT_NE(once, original);
    OperatePictureRange(1, 1, kBlur, 4, 0, 0, 0);
    EXPECT_NE(Pixels(*FindPicture(1)), once);  // blurred twice
    EXPECT_EQ(FindPicture(1)->filters.size(), 2u);
    // The other picture and the shared image are untouched.
    EXPECT_EQ(FindPicture(2)->imageHandle, shared);
    EXPECT_EQ(Pixels(*FindPicture(2)), original);
    OperatePictureRange(1, 1, kRemoveFilters, 0, 0, 0, 0);
    EXPECT_EQ(FindPicture(1)->imageHandle, shared);
    EXPECT_EQ(Pixels(*FindPicture(1)), original);
    EXPECT_TRUE(FindPicture(1)->filters.empty());
    EXPECT_EQ(CountImageHandles(), baseHandles_ + 2);  // the shared image and its cell
}

TEST_F(PictureTest, StringsShapesAndMoviesTakeNoFilter) {
    PictureShowArgs shape = Image("<SQUARE>");
    shape.kind = 4;
    shape.columns = 10, shape.rows = 10;
    Show(1, shape);
    Game_Picture text;
    text.number = 2, text.stringPicture = 1, text.text.text = "A";
    g_ScreenState.pictureList.pictures.push_back(text);
    MovieDescription m;
    m.frames = 2;
    m.pixel = [](int f, int, int) { return MovieFrameColor(f); };
    const std::vector<uint8_t> bytes = TheoraMovieBytes(m);
    WriteFileText(g_DataPath + "m.ogv", std::string(bytes.begin(), bytes.end()));
    Show(3, Image("m.ogv"));
    ASSERT_EQ(FindPicture(3)->movie, 1);
    const int handles = CountImageHandles();
    for (int code : {kHueShift, kHueSet, kBlur, kInvert, kLevels}) OperatePictureRange(1, 3, code, 10, 20, 30, 40);
    for (int n : {1, 2, 3}) {
        EXPECT_TRUE(FindPicture(n)->filters.empty()) << n;
        EXPECT_EQ(FindPicture(n)->filteredImage, -1) << n;
    }
    EXPECT_EQ(CountImageHandles(), handles);
}

// Copies of a filtered picture share its filtered image, also after a load, until one of them is
// filtered further; the last one to let it go frees it.
TEST_F(PictureTest, CopiesShareTheFilteredImageUntilOneChangesAndNothingLeaks) {
    Show(1, Image("a.png"));
    OperatePictureRange(1, 1, kInvert, 0, 0, 0, 0);
    const int handles = CountImageHandles();
    OperatePictureRange(2, 100, kCopy, 1, 0, 0, 0);
    EXPECT_EQ(CountImageHandles(), handles);
    const std::vector<uint32_t> inverted = Pixels(*FindPicture(1));
    for (int n : {1, 2, 100}) EXPECT_EQ(Pixels(*FindPicture(n)), inverted) << n;
    // A save slot's copy of the list, cleared, lets go of nothing the game shows.
    Game_PictureList slot = g_ScreenState.pictureList;
    slot.Clear(false);
    EXPECT_EQ(Pixels(*FindPicture(1)), inverted);
    const std::vector<uint8_t> image = WriteTwoPasses([] { EXPECT_TRUE(g_ScreenState.pictureList.WriteSave()); });
    BeginReading(image);
    ASSERT_TRUE(g_ScreenState.pictureList.ReadSave(true));
    g_SaveBuffer.Release();
    EXPECT_EQ(CountImageHandles(), handles);
    // A further filter on one copy is its own; the others keep the inverted look.
    OperatePictureRange(3, 3, kBlur, 4, 0, 0, 0);
    EXPECT_NE(Pixels(*FindPicture(3)), inverted);
    for (int n : {1, 2, 4}) EXPECT_EQ(Pixels(*FindPicture(n)), inverted) << n;
    // Removing one copy's filter, moving one and erasing one leave the others filtered.
    OperatePictureRange(1, 2, kRemoveFilters, 0, 0, 0, 0);
    OperatePictureRange(200, 200, 16, 4, 0, 0, 0);
    FindPicture(5)->Erase(0, 0, kKeepBrightnessBit);
    Frames(1);
    for (int n : {6, 200}) EXPECT_EQ(Pixels(*FindPicture(n)), inverted) << n;
    OperatePictureRange(6, 6, kBlur, 2, 0, 0, 0);
    g_ScreenState.pictureList.Clear(true);
    EXPECT_EQ(CountImageHandles(), baseHandles_);
}

TEST_F(PictureTest, AHugeBlurStaysBoundedAndFiltersArePutBackAfterALoad) {
    Show(1, Image("a.png"));
    OperatePictureRange(1, 1, kBlur, INT_MAX, 0, 0, 0);  // the strength would overflow 32 bits
    OperatePictureRange(1, 1, kHueShift, 725, 0, 0, 0);
    const std::vector<uint32_t> filtered = Pixels(*FindPicture(1));
    const std::vector<uint8_t> image = WriteTwoPasses([] { EXPECT_TRUE(g_ScreenState.pictureList.WriteSave()); });
    BeginReading(image);
    ASSERT_TRUE(g_ScreenState.pictureList.ReadSave(true));
    ASSERT_EQ(g_ScreenState.pictureList.pictures.size(), 1u);
    EXPECT_EQ(g_ScreenState.pictureList.pictures[0].filters.size(), 2u);
    EXPECT_EQ(Pixels(g_ScreenState.pictureList.pictures[0]), filtered);
    g_SaveBuffer.Release();
}

TEST_F(PictureFrame, EachFilterAndTwoBlurs) {
    struct Case {
        int code, a1, a2, a3, time;
    } cases[] = {
        {kHueShift, 180, 0, 0, 0}, {kHueSet, 120, 0, 0, 0},    {kBlur, 6, 0, 0, 0},
        {kInvert, 0, 0, 0, 0},     {kLevels, 0, 255, 64, 160}, {kHueShift, 0, -255, 60, 0},  // grey, brighter
    };
    int number = 1;
    for (const Case& c : cases) {
        Show(number, At(2 + (number - 1) % 5 * 19, 2 + (number - 1) / 5 * 21, 0, 100));
        OperatePictureRange(number, number, c.code, c.a1, c.a2, c.a3, c.time);
        ++number;
    }
    Show(number, At(21, 23, 0, 100));
    OperatePictureRange(number, number, kBlur, 6, 0, 0, 0);
    OperatePictureRange(number, number, kBlur, 6, 0, 0, 0);
    Show(number + 1, At(40, 23, 0, 100));  // shares the image: untouched
    Show(number + 2, At(2, 44, 0, 100));
    OperatePictureRange(number + 2, number + 2, kInvert, 0, 0, 0, 0);
    OperatePictureRange(number + 2, number + 2, kRemoveFilters, 0, 0, 0, 0);  // back to the plain look
    DrawFrame();
    Expect("picture_filters");
}

}  // namespace
