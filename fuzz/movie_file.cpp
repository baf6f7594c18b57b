// Movie bytes: the Theora reader of the decoder process must refuse them or decode them without
// touching memory outside the file. A movie that opens is decoded through in the steps the player
// asks for, every frame converted, sought back and decoded again. The seed is a small movie of our
// own writer, with and without a Vorbis track, and one of 2,000 frames at the fastest rate, so
// mutations start from data that reach the decoders and the clock's bounds.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gamedata/movie_writer.h"
#include "tools/gamedata/sound_writer.h"
#include "fuzz/writer_seeds.h"
#include "decode/theora_movie.h"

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
    MovieSoundTrack(data, size);
    TheoraMovie movie(data, size);
    std::string why;
    if (!movie.Open(why)) return 0;
    const MovieHeader& h = movie.Header();
    std::vector<uint32_t> frame(size_t{h.width} * h.height);
    const int64_t last = std::clamp<int64_t>(h.frames - 1, 0, 200);
    for (int64_t target : {last, int64_t{1}, last}) {
        for (int step = 0; step < 60; ++step) {
            const MovieStep reached = movie.DecodeTowards(target);
            movie.ConvertRows(0, h.height, frame.data());
            if (reached.ended || reached.decoded >= target) break;
        }
    }
    return 0;
}
