#pragma once
// The player's side of the decoder process (decode/decoder_protocol.h): what a game ships is
// decoded there, under limits the kernel holds, and the player ends it whenever it must. The
// decoder is started at the first request and again after one it did not answer.
//
// A wait on it is one wait on its socket and the window's close: a close (the window's, or
// SIGTERM) ends the decoder at once and the request with ImageLoadFault::Closed; a request past
// its wall-clock budget, a decoder that dies (a crash, a sanitizer's abort, the kernel's limits)
// or one whose resident memory passes its bound costs that one file (Unreadable, or OutOfMemory
// for the memory), and the next request starts a new decoder.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "decode/decoder_protocol.h"
#include "decode/image_decode.h"

// The decoder's processor time one picture may take: the costliest file the bounds admit (a PNG
// of 16384 x 4096) takes a few seconds of it in the sanitized build, however busy the machine;
// the close is answered at once whatever the budget.
constexpr int kImageDecodeBudgetMs = 60000;

struct ApartImageRequest {
    const void* bytes = nullptr;
    size_t size = 0;
    int64_t maxPixels = kMaxImagePixels;
    // Asked with the decoded size before any pixel is handed over; false refuses the picture
    // (ImageLoadFault::TooLarge) and nothing is copied.
    std::function<bool(int width, int height)> accept;
};

// Decodes PNG, JPEG, TIFF or BMP bytes in the decoder process, as DecodeImageBytes does in this
// one: false with `out.fault` telling why.
bool DecodeImageApart(const ApartImageRequest& request, DecodedImage& out);

// Tests: the fault kinds are sent from now on (as kDecoderTestFaultsVariable does for a player).
void AllowDecoderTestFaultsForTests(bool allowed);
// Tests: sends a test fault kind as a request of its own: what a picture's request would have
// been told, and the decoder's reply when it gave one.
ImageLoadFault SendDecoderFaultForTests(DecoderRequestKind kind, DecoderReply* reply = nullptr);
// Tests: the wall-clock budget of the requests from now on (0: kImageDecodeBudgetMs).
void SetDecoderBudgetForTests(int milliseconds);
// Tests: the decoder's process id, -1 while none runs.
int DecoderProcessForTests();
