// Movie bytes: the Theora reader must refuse them or play them without touching memory outside
// the file. A movie that opens is played through, sought back and played again. The seed is a
// small movie of our own writer, with and without a Vorbis track, and one of 2,000 frames at the
// fastest rate, so mutations start from data that reach the decoders and the clock's bounds.
#include <cstdint>
#include <vector>

#include "platform/graphics.h"
#include "platform/movie.h"
#include "tools/gamedata/movie_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "fuzz/writer_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    MovieDescription movie;
    movie.width = 24, movie.height = 16, movie.frames = 6;
    movie.pixel = [](int f, int x, int y) { return MovieFrameColor(f) ^ static_cast<uint32_t>(x * 7 + y * 3); };
    const std::vector<uint8_t> silent = TheoraMovieBytes(movie);
    // Many frames at the fastest rate: a mutated rate or granule position asks for thousands of
    // frames at once.
    MovieDescription many = movie;
    many.framesPerSecondNumerator = kMaxMovieFramesPerSecond;
    many.copiedKeyFrames = 2000;
    const std::vector<uint8_t> manyFrames = TheoraMovieBytes(many);
    movie.sound = OggVorbisBytes(SineTone(440, 22050, 13230, 0.4), 22050, 1, {});
    AddSeedsToCorpus(*argc, *argv, {silent, manyFrames, TheoraMovieBytes(movie)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int movie = LoadMovieFromMemory(data, size);
    if (movie == -1) return 0;
    PlayMovie(movie);
    for (int i = 0; i < 30 && IsMoviePlaying(movie) == 1; ++i) AdvanceMovies(250);
    SeekMovie(movie, 100);
    AdvanceMovies(100);
    DeleteImage(movie);
    return 0;
}
