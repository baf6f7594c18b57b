// Movies in a whole game through the real player: the clock follows game frames, the effect
// command steers the movie, and damaged or foreign files are reported in the error log.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/movie.h"
#include "tools/gamedata/movie_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kShow, picture_test::PictureCommand, picture_test::ReadPicture, picture_test::PictureOperation;

TEST(PictureMovieGame, MoviesPlayWithTheGameAndBadFilesAreReported) {
    TempFolder folder;
    std::vector<EventCommand> c = {
        // 1-2: half a second in, and the length of 20 frames at 10 a second.
        PictureCommand(kShow, 1, {}, "m.ogv"),
        Wait(30),
        ReadPicture(1, 1, 21),
        ReadPicture(2, 1, 22),
        // 3: at double speed another half second of game time plays a second of the movie.
        PictureOperation(18, 1, 1, 200),
        Wait(30),
        ReadPicture(3, 1, 21),
        // 4-5: another format under a movie name, and a cut movie: reported, not shown.
        PictureCommand(kShow, 2, {}, "other.mp4"),
        ReadPicture(4, 2, 9),
        PictureCommand(kShow, 3, {}, "cut.ogv"),
        ReadPicture(5, 3, 9),
        // 6: a movie whose header claims a frame past the limit: refused for that, and said so.
        PictureCommand(kShow, 4, {}, "wide.ogv"),
        ReadPicture(6, 4, 9),
    };
    ASSERT_TRUE(
        WriteGame(folder.path().string(), ResultGame(std::move(c), "\\v[1] \\v[2] \\v[3] \\v[4] \\v[5] \\v[6]")));
    const std::filesystem::path data = folder.path() / "Data";
    std::filesystem::create_directories(data);
    MovieDescription movie;
    movie.pixel = [](int f, int, int) { return MovieFrameColor(f); };
    const std::vector<uint8_t> bytes = TheoraMovieBytes(movie);
    const std::string whole(bytes.begin(), bytes.end());
    WriteFileText(data / "m.ogv", whole);
    WriteFileText(data / "cut.ogv", whole.substr(0, 100));
    movie.claimedFrameWidth = 16384;
    movie.claimedFrameHeight = 48;
    const std::vector<uint8_t> wide = TheoraMovieBytes(movie);
    WriteFileText(data / "wide.ogv", std::string(wide.begin(), wide.end()));
    WriteFileText(data / "other.mp4", std::string("\0\0\0\x18"
                                                  "ftypmp42",
                                                  12) +
                                          std::string(300, 'x'));

    PlayerRun run = RunPlayer(folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    std::istringstream in(ReadResult(folder.path()));
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 6u) << ReadResult(folder.path());
    EXPECT_NEAR(v[0], 500, 1);
    EXPECT_EQ(v[1], 2000);
    EXPECT_NEAR(v[2], 1500, 2);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(v[4], 0);
    EXPECT_EQ(v[5], 0);
    const std::string log = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    EXPECT_NE(log.find("other.mp4"), std::string::npos) << log;
    EXPECT_NE(log.find("cut.ogv was read but could not be made into image data"), std::string::npos) << log;
    EXPECT_NE(log.find("Data/wide.ogv was not loaded: its movie frame of 16384x48 pixels is past the limit of " +
                       std::to_string(kMaxMovieSide) + " pixels a side."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("wide.ogv was read but"), std::string::npos) << log;
}

}  // namespace
