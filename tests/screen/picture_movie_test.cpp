// Movies shown as pictures: frames advance with game updates, end or loop, follow the movie
// effects, and damaged files give the loader's report.
#include "screen/picture_movie.h"

#include <climits>

#include "platform/movie.h"
#include "core/core_state.h"
#include "screen/screen_state.h"
#include "tools/gamedata/movie_writer.h"
#include "tests/save/save_bytes.h"
#include "tests/screen/picture_frame_fixture.h"

namespace {

// Operation numbers for OperatePictureRange. The value passed after them is a speed in percent, a
// position in milliseconds or a volume in percent.
enum { kSpeed = 18, kSeek = 19, kVolume = 20 };

class PictureMovie : public PictureFrame {
protected:
    // 64 x 48 at 10 frames a second, 20 frames; each frame one colour telling its number, or,
    // split, that colour on the left and frame (19 - number)'s on the right.
    void WriteMovie(const std::string& name, bool split = false) {
        MovieDescription d;
        // The frame is 64 pixels wide, so x >= 32 is its right half. Split frame 6 has the colour
        // of 6 on the left and of 19 - 6 = 13 on the right, so one pixel tells both the frame and
        // the half.
        d.pixel = [split](int f, int x, int) { return MovieFrameColor(split && x >= 32 ? 19 - f : f); };
        const std::vector<uint8_t> bytes = TheoraMovieBytes(d);
        WriteFileText(g_DataPath + name, std::string(bytes.begin(), bytes.end()));
    }
    // The mask drops the alpha byte before the colour is turned back into a frame number. The
    // default x of 8 lies in the left half of a whole frame and inside either 32-pixel cell.
    static int FrameIn(int image, int x = 8) { return MovieFrameFromColor(GetImagePixel(image, x, 8) & 0xFFFFFF); }
    // The frame the screen shows at (x, y).
    int FrameDrawn(int x, int y) {
        // Draw first: the back screen otherwise still holds what the last draw left there.
        DrawFrame();
        return MovieFrameFromColor(GetImagePixel(GetBackScreen(), x, y) & 0xFFFFFF);
    }
};

TEST_F(PictureMovie, FramesFollowGameUpdatesAndTheLengthIsInMilliseconds) {
    WriteMovie("m.ogv");
    Game_Picture& p = Show(1, Image("m.ogv", 0, 0));
    EXPECT_EQ(p.movie, 1);
    // Property 22 is the length, 20 frames of 100 ms each; property 21 is the position, also in
    // milliseconds.
    EXPECT_EQ(p.GetProperty(22), 2000);
    EXPECT_EQ(p.GetProperty(21), 0);
    EXPECT_EQ(FrameDrawn(20, 20), 0);
    Frames(30);  // half a second
    EXPECT_NEAR(FindPicture(1)->GetProperty(21), 500, 1);
    // The check above lets the position be 499 or 500, and frame 5 begins at 500, so the expected
    // frame follows the position read: 499 gives 4, 500 gives 5.
    EXPECT_EQ(FrameDrawn(20, 20), 4 + (FindPicture(1)->GetProperty(21) >= 500));
    EXPECT_EQ(FindPicture(1)->playing, 1);
}

TEST_F(PictureMovie, AMovieEndsOnItsLastFrameOrLoopsByItsName) {
    WriteMovie("m.ogv");
    WriteMovie("m_loop.ogv");
    Show(1, Image("m.ogv"));
    Show(2, Image("m_loop.ogv"));
    EXPECT_EQ(FindPicture(2)->loop, 1);
    Frames(150);  // 2.5 seconds of a 2-second movie
    Game_Picture& once = *FindPicture(1);
    EXPECT_EQ(once.playing, 0);
    // The clock stops at the length rather than running on to 2500, and the picture stays shown
    // with its last frame.
    EXPECT_EQ(once.GetProperty(21), 2000);
    EXPECT_EQ(once.GetProperty(9), 1);
    EXPECT_EQ(FrameIn(once.imageHandle), 19);
    Game_Picture& looped = *FindPicture(2);
    EXPECT_EQ(looped.playing, 1);
    const int position = looped.GetProperty(21);
    // 150 updates are 2500 ms; less one pass of 2000 that leaves about 500. The exact position
    // then decides the frame: 490 would be frame 4, 510 frame 5.
    EXPECT_GT(position, 400);
    EXPECT_LT(position, 600);
    EXPECT_EQ(FrameIn(looped.imageHandle), position / 100);
}

TEST_F(PictureMovie, SpeedPauseSeekAndShowingAgain) {
    WriteMovie("m.ogv");
    Show(1, Image("m.ogv"));
    OperatePictureRange(1, 1, kSpeed, 200, 0, 0, 0);
    Frames(30);
    // 30 updates are 500 ms of game time, doubled by the speed of 200 percent.
    EXPECT_NEAR(FindPicture(1)->GetProperty(21), 1000, 1);
    OperatePictureRange(1, 1, kSpeed, 0, 0, 0, 0);  // paused
    const int paused = FindPicture(1)->GetProperty(21);
    Frames(30);
    EXPECT_EQ(FindPicture(1)->GetProperty(21), paused);
    EXPECT_EQ(FindPicture(1)->playing, 0);
    OperatePictureRange(1, 1, kSeek, 1500, 0, 0, 0);
    EXPECT_EQ(FrameIn(FindPicture(1)->imageHandle), 15);  // drawn at once, though paused
    // Paused just short of the end it reads as at the end; a little further back, as it is.
    for (const auto& [seek, read] : {std::pair{1980, 2000}, std::pair{1970, 1970}}) {
        OperatePictureRange(1, 1, kSeek, seek, 0, 0, 0);
        EXPECT_EQ(FindPicture(1)->GetProperty(21), read) << seek;
    }
    Show(1, Image("m.ogv"));  // showing it again starts it from 0
    EXPECT_EQ(FindPicture(1)->GetProperty(21), 0);
    EXPECT_EQ(FindPicture(1)->playing, 1);
}

TEST_F(PictureMovie, VolumesFollowTheCubeRuleAndTheBgmVolume) {
    // The volume is 10000 * (1 - (1 - p)^3): 50 percent gives 1 - 0.125 = 0.875, so 8750.
    // Percentages outside 0 to 100 count as the nearer end.
    const std::pair<int, int> cases[] = {{100, 10000}, {50, 8750}, {0, 0}, {INT_MAX, 10000}, {INT_MIN, 0}, {-5, 0}};
    for (const auto& [percent, volume] : cases) EXPECT_EQ(MovieVolume(percent), volume) << percent;
    WriteMovie("m.ogv");
    g_CoreState.systemState.bgmVolume = 50;
    Show(1, Image("m.ogv"));
    EXPECT_EQ(GetMovieVolume(FindPicture(1)->imageHandle), 8750);
    OperatePictureRange(1, 1, kVolume, INT_MAX, 0, 0, 0);  // a huge percentage: full volume, no overflow
    EXPECT_EQ(GetMovieVolume(FindPicture(1)->imageHandle), 10000);
    OperatePictureRange(1, 1, kVolume, 100, 0, 0, 0);
    // The picture's percentage scales the BGM volume before the cube rule: 100 percent of 50 is
    // 50, hence 8750 again.
    EXPECT_EQ(GetMovieVolume(FindPicture(1)->imageHandle), 8750);
}

TEST_F(PictureMovie, ALoadedSaveResumesTheMovieWhereItStood) {
    WriteMovie("m.ogv");
    Show(1, Image("m.ogv"));
    Frames(51);  // 0.85 seconds: frame 8
    OperatePictureRange(1, 1, kSpeed, 0, 0, 0, 0);
    const int position = FindPicture(1)->GetProperty(21);
    const std::vector<uint8_t> image = WriteTwoPasses([] { EXPECT_TRUE(g_ScreenState.pictureList.WriteSave()); });
    // Position 0 and a running clock differ from the saved state in both respects, so the checks
    // below can pass only with values taken from the save.
    Show(1, Image("m.ogv"));  // the running game moved on: shown again from 0
    BeginReading(image);
    ASSERT_TRUE(g_ScreenState.pictureList.ReadSave(true));
    g_SaveBuffer.Release();
    // The movie takes up its saved position in an update, so one has to run before the checks; at
    // speed 0 it adds no time.
    Frames(1);
    Game_Picture& p = *FindPicture(1);
    EXPECT_EQ(p.GetProperty(21), position);
    EXPECT_EQ(p.playing, 0);
    EXPECT_EQ(FrameIn(p.imageHandle), 8);
    OperatePictureRange(1, 1, kSpeed, 100, 0, 0, 0);
    // Six updates at normal speed are 100 ms.
    Frames(6);
    EXPECT_NEAR(FindPicture(1)->GetProperty(21), position + 100, 1);
}

TEST_F(PictureMovie, CellsShowPartsOfTheCurrentFrame) {
    WriteMovie("s.ogv", true);
    PictureShowArgs halves = Image("s.ogv");
    halves.columns = 2;
    Game_Picture& p = Show(1, halves);
    ASSERT_EQ(p.subImages.size(), 2u);
    Frames(36);  // 0.6 seconds: frame 6
    EXPECT_EQ(FrameIn(p.subImages[0]), 6);
    EXPECT_EQ(FrameIn(p.subImages[1]), 13);
    // Patterns count from 1, so 2 draws subImages[1], the right half.
    FindPicture(1)->patternTarget = 2;
    EXPECT_EQ(FrameDrawn(8, 8), 13);
}

TEST_F(PictureMovie, DamagedMoviesAndOtherFormatsAreReported) {
    WriteMovie("m.ogv");
    const std::string good = ReadFileText(g_DataPath + "m.ogv");
    WriteFileText(g_DataPath + "cut.ogv", good.substr(0, 120));
    std::string scrambled = good;
    // XOR with a nonzero value changes each byte it touches, so the file keeps its length while
    // every third byte of its first 400 is wrong.
    for (size_t i = 0; i < 400 && i < scrambled.size(); i += 3) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x33);
    WriteFileText(g_DataPath + "bad.ogv", scrambled);
    // The length of 12 is given because the text begins with zero bytes, where a plain C string
    // would end. The literal is split because \x18 would otherwise take the f of ftyp as another
    // hex digit.
    WriteFileText(g_DataPath + "other.mp4", std::string("\0\0\0\x18"
                                                        "ftypmp42",
                                                        12) +
                                                std::string(200, 'x'));
    for (const char* name : {"cut.ogv", "bad.ogv", "other.mp4"}) {
        EXPECT_EQ(Show(1, Image(name)).GetProperty(9), 0) << name;
        Frames(1);
    }
    // A refused movie must give back whatever its loading took: neither an image handle nor a
    // movie may be left over.
    EXPECT_EQ(CountImageHandles(), baseHandles_);
    EXPECT_EQ(CountMovies(), 0);
}

}  // namespace
