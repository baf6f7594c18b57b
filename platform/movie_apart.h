#pragma once
// The player's side of the movies in the decoder process (decode/movie_requests.h), on decoders
// of their own: a slow or damaged movie never holds pictures or sounds back. A movie goes to the
// first of them with room for it (a decoder's address space holds two of the largest). Each movie
// is named by a number and handed over as a descriptor that the player keeps, so that a movie
// its decoder forgot (it was ended for another movie, or died between requests) is opened again
// from it.
//
// Every wait is on the game thread and answers the window: a close ends the decoder at once. A
// request past its wall-clock budget, or a decoder that dies or passes its memory bound, ends that
// decoder and costs the movie whose request it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode/decoder_protocol.h"
#include "decode/image_decode.h"
#include "decode/movie_requests.h"

// The decoder's processor time one movie request may take: a header walk of the whole file, or
// the most frames one request decodes, of the largest size, in the sanitized build, many times
// over; the close is answered at once whatever the budget.
constexpr int kMovieRequestBudgetMs = 30000;

struct MovieOpenAnswer {
    ImageLoadFault fault = ImageLoadFault::None;
    int width = 0, height = 0;  // the picture's size; the coded frame's when refused TooLarge
    MovieOpened opened;         // when opened
    std::string why;            // when refused
};

// Hands the movie in `fd` (kept by the caller) to the decoder as number `movie`.
MovieOpenAnswer OpenMovieApart(uint32_t movie, int fd);

struct MovieFrameAnswer {
    ImageLoadFault fault = ImageLoadFault::None;  // the decoder failed: the movie can go no further
    MovieFrameDone done;
};

// Decodes movie `movie` towards `frame`, the player showing `shown`. A frame reached is copied
// into the pixels `target` gives (called only then; they hold width x height pixels).
struct MovieFrameWanted {
    uint32_t movie = 0;
    int fd = -1;  // to open the movie again in a decoder that does not know it
    int64_t frame = 0;
    int64_t shown = -1;
    int width = 0, height = 0;
    // Tests: a fault kind to send in place of the request.
    DecoderRequestKind plantedFault = DecoderRequestKind::DecodeImage;
    std::function<std::vector<uint32_t>&()> target;
};
MovieFrameAnswer DecodeMovieFrameApart(const MovieFrameWanted& wanted);

// The sound track's `bytes` of movie `movie` as an Ogg file; false when it cannot be had.
bool MovieTrackApart(uint32_t movie, uint64_t bytes, std::vector<uint8_t>& track);
// The decoder lets the movie go; a decoder not running is not started for it.
void CloseMovieApart(uint32_t movie);
// A new number for a movie.
uint32_t NextMovieNumber();
// Tests: the fault kinds are sent from now on, and the wall-clock budget of a request (0: the
// usual one).
void AllowMovieDecoderTestFaultsForTests(bool allowed);
void SetMovieDecoderBudgetForTests(int milliseconds);
// Tests and benches: the process id of the movies' first decoder, -1 while none runs.
int MovieDecoderProcessForTests();
// The fault kind the bytes name when test faults are on: a movie ending with kTestFaultPrefix and
// "crash", "spin" or "allocate" sends it at its second frame; DecodeImage when none.
DecoderRequestKind MovieFaultPlantedForTests(const void* bytes, size_t size);
