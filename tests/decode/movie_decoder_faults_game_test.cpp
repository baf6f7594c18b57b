// Whole games whose movies plant a fault in the decoder process at their second frame (the tests'
// leave given in the player's environment): that movie ends at the frame it shows, another movie
// playing beside it and the game go on as without the fault, and a close while the decoder spins
// in a movie's frame is answered at once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gamedata/movie_writer.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "decode/decoder_protocol.h"

namespace {

namespace fs = std::filesystem;
using picture_test::kShow, picture_test::PictureCommand, picture_test::ReadPicture;

// Picture properties: the movie's position and its length, in milliseconds.
constexpr int kMoviePosition = 21, kMovieLength = 22;

// A movie of 20 frames at 10 a second, with a test fault after its last page when `fault` is
// not empty.
void WriteMovie(const fs::path& file, const std::string& fault) {
    MovieDescription movie;
    movie.pixel = [](int f, int, int) { return MovieFrameColor(f); };
    const std::vector<uint8_t> bytes = TheoraMovieBytes(movie);
    WriteFileText(file, std::string(bytes.begin(), bytes.end()) + (fault.empty() ? "" : kTestFaultPrefix + fault));
}

// Shows "first.ogv" and "second.ogv" as pictures 1 and 2, waits half a second and writes each
// one's position and length.
std::string PlayTwoMovies(const std::string& firstFault, PlayerRun& run) {
    TempFolder folder;
    std::vector<EventCommand> c = {PictureCommand(kShow, 1, {}, "first.ogv"),
                                   PictureCommand(kShow, 2, {}, "second.ogv"), Wait(30)};
    for (int n = 1; n <= 2; ++n) {
        c.push_back(ReadPicture(2 * n - 1, n, kMoviePosition));
        c.push_back(ReadPicture(2 * n, n, kMovieLength));
    }
    EXPECT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), "\\v[1] \\v[2] \\v[3] \\v[4]")));
    WriteMovie(folder.path() / "Data" / "first.ogv", firstFault);
    WriteMovie(folder.path() / "Data" / "second.ogv", "");
    PlayerOptions options;
    options.environment = {{kDecoderTestFaultsVariable, "1"}};
    run = RunPlayer(folder.path(), options);
    return ReadResult(folder.path());
}

// The first movie's decoder crashes, or takes memory without end, at its second frame: that
// movie ends at its first frame (a length of one frame, 100 ms), and the second movie plays on as
// in a game without the fault.
TEST(MovieDecoderFaultsGame, AMovieWhoseDecoderFailsEndsAndTheOtherPlaysOn) {
    PlayerRun plain;
    std::istringstream in(PlayTwoMovies("", plain));
    ASSERT_EQ(plain.exitCode, 0) << plain.standardError.substr(0, 4000);
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0], v[2]);
    EXPECT_EQ(v[1], 2000);
    EXPECT_EQ(v[3], 2000);
    const std::string second = " " + std::to_string(v[2]) + " " + std::to_string(v[3]);
    for (const char* fault : {"crash", "allocate"}) {
        SCOPED_TRACE(fault);
        PlayerRun run;
        const std::string result = PlayTwoMovies(fault, run);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.standardError.find("runtime error:"), std::string::npos) << run.standardError.substr(0, 4000);
        EXPECT_EQ(result, "100 100" + second);
    }
}

// SIGTERM while the decoder spins in a movie's frame: the player ends the decoder and closes. The
// spinning decoder's processor time counts in the player's once the player reaps it, so a close
// that waited for the request's budget would show as seconds here; the wall-clock guard only
// catches a hang.
TEST(MovieDecoderFaultsGame, TheCloseIsAnsweredWhileTheDecoderSpinsInAMovie) {
    TempFolder folder;
    std::vector<EventCommand> c = {PictureCommand(kShow, 1, {}, "spin.ogv"), SetStringVariable(2, "busy"),
                                   WriteStringToFile(2, "busy.txt"), Wait(100000)};
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), "unreached")));
    WriteMovie(folder.path() / "Data" / "spin.ogv", "spin");

    PlayerOptions options;
    options.environment = {{kDecoderTestFaultsVariable, "1"}};
    // Closed a while after the movie started, so that the decoder is spinning then.
    const double afterClose = CloseWhenBusy(folder.path(), options, std::chrono::milliseconds(500));
    RecordProperty("cpuSecondsAfterClose", std::to_string(afterClose));
    EXPECT_LT(afterClose, 2.0);
}

}  // namespace
