// Theora movies decoded into image handles: frame timing, clock, seeks, and damaged input.
#include "platform/movie.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/movie_apart.h"
#include "platform/sound.h"
#include "tools/gamedata/movie_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "tests/sound/forged_vorbis_books.h"
#include "decode/decoder_protocol.h"

namespace {

std::vector<uint8_t> FlatMovie(int frames = 20) {
    MovieDescription d;
    d.frames = frames;
    d.pixel = [](int f, int, int) { return MovieFrameColor(f); };
    return TheoraMovieBytes(d);
}

int FrameShown(int image) { return MovieFrameFromColor(GetImagePixel(image, 20, 20) & 0xFFFFFF); }

class Movie : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(32, 32), 0); }
    void TearDown() override {
        ShutdownGraphics();
        CloseSoundOutput();
    }
};

TEST_F(Movie, FramesFollowTheClockAndEndAtTheLastFrame) {
    std::vector<uint8_t> bytes = FlatMovie();
    int m = LoadMovieFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(m, -1);
    int w = 0, h = 0;
    GetImageSize(m, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(GetMovieFrameTime(m), 100000);  // microseconds at 10 frames a second
    EXPECT_EQ(GetMovieFrameCount(m), 20);
    // Each frame's flat colour comes back within the rounding of the colour conversion.
    uint32_t shown = GetImagePixel(m, 5, 5), want = MovieFrameColor(0);
    for (int shift : {16, 8, 0}) EXPECT_NEAR((shown >> shift) & 255, (want >> shift) & 255, 3) << shift;
    EXPECT_EQ(IsMoviePlaying(m), 0);
    AdvanceMovies(500);
    EXPECT_EQ(FrameShown(m), 0);  // a paused movie's clock stands
    EXPECT_EQ(PlayMovie(m), 1);
    AdvanceMovies(550);
    EXPECT_EQ(TellMoviePosition(m), 550);
    EXPECT_EQ(FrameShown(m), 5);
    SetMovieSpeed(m, 2);
    AdvanceMovies(100);
    EXPECT_EQ(TellMoviePosition(m), 750);
    EXPECT_EQ(FrameShown(m), 7);
    SeekMovie(m, 300);  // backwards: decoded again from the start
    EXPECT_EQ(FrameShown(m), 3);
    SeekMovie(m, 1900);
    EXPECT_EQ(FrameShown(m), 19);
    AdvanceMovies(1000);
    EXPECT_EQ(IsMoviePlaying(m), 0);
    EXPECT_EQ(TellMoviePosition(m), 2000);
    EXPECT_EQ(FrameShown(m), 19);
    // Sub-images show parts of the current frame.
    int cell = DeriveSubImage(m, 32, 0, 32, 48);
    SeekMovie(m, 800);
    EXPECT_EQ(FrameShown(cell), 8);
}

TEST_F(Movie, ImagesAreNoMoviesAndReleasedMoviesAreDropped) {
    int image = CreateImage(4, 4);
    EXPECT_EQ(PlayMovie(image), 0);
    EXPECT_EQ(PlayMovie(12345), -1);
    EXPECT_EQ(TellMoviePosition(image), -1);
    std::vector<uint8_t> bytes = FlatMovie(3);
    int m = LoadMovieFromMemory(bytes.data(), bytes.size());
    EXPECT_TRUE(IsMovieImage(m));
    EXPECT_EQ(CountMovies(), 1);
    DeleteImage(m);
    EXPECT_FALSE(IsMovieImage(m));
    EXPECT_EQ(CountMovies(), 0);
}

TEST_F(Movie, TheSoundTrackFollowsTheMovie) {
    MovieDescription d;
    d.pixel = [](int f, int, int) { return MovieFrameColor(f); };
    d.sound = OggVorbisBytes(SineTone(440, 44100, 88200, 0.3, 2), 44100, 2, {});
    const std::vector<uint8_t> bytes = TheoraMovieBytes(d);
    const int m = LoadMovieFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(m, -1);
    EXPECT_EQ(GetMovieFrameCount(m), 20);  // the sound's pages do not disturb the video
    const int sound = GetMovieSound(m);
    ASSERT_NE(sound, -1);
    EXPECT_EQ(SoundPlayingState(sound), 0);
    PlayMovie(m);
    EXPECT_EQ(SoundPlayingState(sound), 1);
    SeekMovie(m, 1200);
    EXPECT_NEAR(GetSoundPositionMs(sound), 1200, 30);
    SetMovieSpeed(m, 2);
    EXPECT_EQ(GetSoundFrequency(sound), 88200);
    SetMovieVolume(m, 5000);
    EXPECT_EQ(GetSoundVolume(sound), 127);
    PauseMovie(m);
    EXPECT_EQ(SoundPlayingState(sound), 0);
    DeleteImage(m);
    EXPECT_EQ(CountMovies(), 0);
    EXPECT_EQ(SoundPlayingState(sound), -1);  // released with the movie
}

// A sound track whose setup header holds a codebook of four million entries (libvorbis overran
// its stack on it) is refused: the movie plays silent.
TEST_F(Movie, ASoundTrackOfAForgedCodebookIsLeftOut) {
    MovieDescription d;
    d.pixel = [](int f, int, int) { return MovieFrameColor(f); };
    d.sound = OggVorbisBytesWithSetup(std::vector<int16_t>(44100, 0), 44100, 1,
                                      forged_vorbis::WithBooksAdded(VorbisSetupHeader(44100, 1), 1, 22));
    const std::vector<uint8_t> bytes = TheoraMovieBytes(d);
    const int m = LoadMovieFromMemory(bytes.data(), bytes.size());
    ASSERT_NE(m, -1);
    EXPECT_EQ(GetMovieSound(m), -1);
    PlayMovie(m);
    AdvanceMovies(1000);
    EXPECT_EQ(FrameShown(m), 10);
    DeleteImage(m);
}

TEST_F(Movie, DamagedAndTruncatedBytesAreRefusedOrEndEarly) {
    const std::vector<uint8_t> good = FlatMovie();
    std::string error;
    // Cut anywhere inside the headers: refused with a reason.
    for (size_t size : {size_t{0}, size_t{3}, size_t{30}, size_t{100}, size_t{400}}) {
        error.clear();
        EXPECT_EQ(LoadMovieFromMemory(good.data(), std::min(size, good.size()), &error), -1) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
    EXPECT_EQ(LoadMovieFromMemory("\x89PNG\r\n\x1a\n", 8, &error), -1);
    EXPECT_EQ(error, "not an Ogg file");
    // Cut after the headers: what is there plays, and the movie ends where the data end.
    for (size_t keep = good.size() / 2; keep < good.size(); keep += good.size() / 7) {
        int m = LoadMovieFromMemory(good.data(), keep);
        if (m == -1) continue;
        PlayMovie(m);
        for (int i = 0; i < 40; ++i) AdvanceMovies(100);
        EXPECT_EQ(IsMoviePlaying(m), 0);
        EXPECT_LE(GetMovieFrameCount(m), 20);
        EXPECT_LE(TellMoviePosition(m), 2000);
    }
    // Bytes flipped all through the file: never a crash.
    for (size_t at = 0; at < good.size(); at += 37) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 0x5A;
        int m = LoadMovieFromMemory(bad.data(), bad.size());
        if (m == -1) continue;
        PlayMovie(m);
        for (int i = 0; i < 25; ++i) AdvanceMovies(100);
        SeekMovie(m, 0);
        DeleteImage(m);
    }
}

// A decoder that crashes, spins past its budget or takes memory without end while it decodes a
// movie's frame costs that movie: it ends at the frame it shows. Another movie held in the same
// decoder is handed to the next one and plays on; opened again from its start, it shows no
// earlier frame on its way back to its clock (1,024 frames of this size are decoded a call).
TEST_F(Movie, ADecoderFaultEndsThatMovieOnly) {
    AllowMovieDecoderTestFaultsForTests(true);
    // Far above what a frame of 64 x 48 takes on a busy machine, so only the spin passes it.
    SetMovieDecoderBudgetForTests(5000);
    MovieDescription longer;
    longer.frames = 1600;
    longer.pixel = [](int f, int, int) { return MovieFrameColor(f % 25); };
    const std::vector<uint8_t> plain = TheoraMovieBytes(longer);
    for (const char* fault : {"crash", "spin", "allocate"}) {
        SCOPED_TRACE(fault);
        std::vector<uint8_t> planted = FlatMovie();
        const std::string trailer = std::string(kTestFaultPrefix) + fault;
        planted.insert(planted.end(), trailer.begin(), trailer.end());
        const int a = LoadMovieFromMemory(planted.data(), planted.size());
        const int b = LoadMovieFromMemory(plain.data(), plain.size());
        ASSERT_NE(a, -1);
        ASSERT_NE(b, -1);
        SeekMovie(b, 150000);
        AdvanceMovies(0);  // the seek's second call
        EXPECT_EQ(FrameShown(b), 1500 % 25);
        PlayMovie(a);
        PlayMovie(b);
        AdvanceMovies(100);  // a's second frame: the decoder fails; b is opened again
        EXPECT_EQ(FrameShown(b), 1500 % 25);
        AdvanceMovies(100);
        EXPECT_EQ(IsMoviePlaying(a), 0);
        EXPECT_EQ(FrameShown(a), 0);
        EXPECT_EQ(GetMovieFrameCount(a), 1);
        EXPECT_EQ(TellMoviePosition(a), 100);
        // b caught up with its clock, which stood meanwhile, and goes on with it.
        EXPECT_EQ(FrameShown(b), 1501 % 25);
        for (int i = 0; i < 3; ++i) AdvanceMovies(100);
        EXPECT_EQ(FrameShown(b), 1504 % 25);
        EXPECT_EQ(TellMoviePosition(b), 150400);
        EXPECT_EQ(IsMoviePlaying(b), 1);
        DeleteImage(a);
        DeleteImage(b);
    }
    SetMovieDecoderBudgetForTests(0);
    AllowMovieDecoderTestFaultsForTests(false);
}

}  // namespace
