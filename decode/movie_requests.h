#pragma once
// The decoder's answers to the requests about movies (kinds FirstMovie to LastMovie). The player
// names each movie by a number of its own; the decoder holds the movies it was given until they
// are closed, and knows none after it was started again.
//
// kMovieOpen (the file's descriptor riding on it): ImageSize with the picture's size and a
// MovieOpened body, or Refused (a MovieRefusal body; TooLarge with the coded frame's size as
// width and height when that was why, OutOfMemory when this decoder has no room for it).
// kMovieFrame (`limit`: the frame the player shows): the
// frame asked for is decoded towards, and the last one decoded, when it is not the one shown, is
// written at the arena's start; ImageReady with a MovieFrameDone body. kMovieTrack: the sound track's pages at the arena's
// start, ImageReady. kMovieClose: no answer.
#include <cstdint>

#include "decode/decoder_protocol.h"

constexpr DecoderRequestKind kMovieOpen = DecoderRequestKind::FirstMovie;
constexpr DecoderRequestKind kMovieFrame =
    static_cast<DecoderRequestKind>(uint32_t(DecoderRequestKind::FirstMovie) + 1);
constexpr DecoderRequestKind kMovieTrack =
    static_cast<DecoderRequestKind>(uint32_t(DecoderRequestKind::FirstMovie) + 2);
constexpr DecoderRequestKind kMovieClose =
    static_cast<DecoderRequestKind>(uint32_t(DecoderRequestKind::FirstMovie) + 3);

// The body of every movie request.
struct MovieRequest {
    uint32_t movie = 0;
    int64_t frame = 0;  // kMovieFrame: the frame to decode towards
};

struct MovieOpened {
    uint32_t frameWidth = 0, frameHeight = 0;
    uint32_t rateNumerator = 0, rateDenominator = 0;
    int64_t frames = 0;
    uint64_t trackBytes = 0;  // the sound track's pages, 0 when there is none
};

struct MovieFrameDone {
    int64_t decoded = -1;  // the frame reached
    uint32_t known = 1;    // 0: the decoder holds no such movie (it was started again)
    uint32_t ended = 0;    // the stream ended, or is damaged, before the frame asked for
    uint32_t written = 0;  // the frame reached is at the arena's start
};

// Why a movie was refused, for the player's log.
struct MovieRefusal {
    char reason[kDecoderBodyBytes] = {};
};

static_assert(sizeof(MovieRequest) <= kDecoderBodyBytes && sizeof(MovieOpened) <= kDecoderBodyBytes &&
              sizeof(MovieFrameDone) <= kDecoderBodyBytes);

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerMovieRequest(const DecoderRequest& request, int fd);
