#pragma once
// An Ogg Theora movie held as bytes, decoded frame by frame with libtheora over libogg, its frames
// converted to the player's opaque 0xFFRRGGBB pixels. The decoder process holds these for the
// player (decode/movie_requests.h); the fuzz target reads through them as well.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decode/movie_bounds.h"

// What the headers declare.
struct MovieHeader {
    uint32_t frameWidth = 0, frameHeight = 0;  // the coded frame
    uint32_t width = 0, height = 0;            // the picture shown of it
    uint32_t rateNumerator = 0, rateDenominator = 0;
    int64_t frames = 0;  // from the last granule position a page reaches
};

// Where a decode towards a frame ended.
struct MovieStep {
    int64_t decoded = -1;  // the frame number reached, -1 before the first
    bool ended = false;    // the stream ended early or is damaged there: its last good frame is its end
};

class TheoraMovie {
public:
    // `bytes` outlive the movie.
    TheoraMovie(const uint8_t* bytes, size_t size);
    ~TheoraMovie();
    TheoraMovie(const TheoraMovie&) = delete;
    TheoraMovie& operator=(const TheoraMovie&) = delete;

    // Reads the headers and counts the frames; false with `error` set when there is no movie
    // within the bounds (FrameTooLarge then tells whether the coded frame was why), or no memory
    // for its decoder (NoMemory).
    bool Open(std::string& error);
    const MovieHeader& Header() const { return header_; }
    bool FrameTooLarge() const;
    bool NoMemory() const;
    // Decodes towards `frame`, from the start again when it lies behind: at most
    // kMaxMovieFramesAtOnce frames of the largest size, each charged as 256 x 256 at least.
    MovieStep DecodeTowards(int64_t frame);
    // The frame last decoded, written to `out` (a row of `width` pixels each) from row `first`
    // on, `rows` rows; false when there is none.
    bool ConvertRows(uint32_t first, uint32_t rows, uint32_t* out);

private:
    struct Reader;
    const uint8_t* bytes_;
    size_t size_;
    MovieHeader header_;
    std::unique_ptr<Reader> reader_;
    int64_t decoded_ = -1;
};

// The pages of the file's Vorbis or Opus stream, which make an Ogg file of their own; empty when
// the movie has no sound.
std::vector<uint8_t> MovieSoundTrack(const uint8_t* bytes, size_t size);
