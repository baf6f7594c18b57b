// The demo's crystal ball: the movie it ships plays as a looping movie in the real decoder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/graphics.h"
#include "platform/movie.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(DemoMovie, TheCrystalBallMovieDecodesAndSwirls) {
    TempFolder demo;
    const std::string command =
        std::string(ZANT_BINARY_DIR) + "/tools/make-demo " + demo.path().string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(StartGraphics(32, 32), 0);
    const int movie = LoadImageOrMovieFile(demo.file("Data/Picture/demo_orb_loop.ogv"));
    ASSERT_TRUE(IsMovieImage(movie));
    EXPECT_EQ(GetMovieFrameCount(movie), 30);
    const std::vector<uint32_t> first = GetImagePixels(movie);
    SeekMovie(movie, 1000);
    EXPECT_NE(GetImagePixels(movie), first);  // the bands have moved on
    ShutdownGraphics();
}

}  // namespace
