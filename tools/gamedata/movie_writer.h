#pragma once
// Our own Ogg Theora movies for tests and the demo, encoded with libtheoraenc.
#include <cstdint>
#include <functional>
#include <vector>

struct MovieDescription {
    int width = 64, height = 48;
    int framesPerSecondNumerator = 10, framesPerSecondDenominator = 1;
    int frames = 20;
    // 0xRRGGBB of pixel (x, y) of frame `frame`.
    std::function<uint32_t(int frame, int x, int y)> pixel;
    // A sound track (Ogg Vorbis bytes, as OggVorbisBytes writes them), or none when empty. Its
    // first page goes beside the video's first page and the rest follow the video.
    std::vector<uint8_t> sound;
    // When not 0: the coded frame size the stream's header claims instead of its own (multiples
    // of 16, at most 65520), as a forged file would; the frames' data stay those of the real size.
    int claimedFrameWidth = 0, claimedFrameHeight = 0;
    // When not 0: frame 0 is coded once, as a key frame, and its packet is copied to make this
    // many frames, as a file cut and pasted by hand would be: a large movie in few bytes. `frames`
    // is not looked at then.
    int copiedKeyFrames = 0;
};

std::vector<uint8_t> TheoraMovieBytes(const MovieDescription& movie);
// A flat colour that tells frame `frame` (0-24) apart from every other by at least 10 per channel.
uint32_t MovieFrameColor(int frame);
// The frame number whose colour is nearest to `rgb`.
int MovieFrameFromColor(uint32_t rgb);
