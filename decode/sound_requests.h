#pragma once
// The decoder's side of sound streams (kinds FirstSound to LastSound). The player opens a stream
// with its file's descriptor and a number of its choosing, is told the stream's rate, channels
// and declared frames before any sample crosses, then asks for blocks, which the decoder writes at
// the arena's start, for seeks, and closes it. A decoder that started after the stream was opened
// does not know its number and says so (kSoundUnknownStream): the player opens it again there.
#include <cstdint>

#include "decode/decoder_protocol.h"

constexpr DecoderRequestKind kSoundOpen = DecoderRequestKind::FirstSound;
constexpr DecoderRequestKind kSoundRead = static_cast<DecoderRequestKind>(17);
constexpr DecoderRequestKind kSoundSeek = static_cast<DecoderRequestKind>(18);
// Not answered: the player never waits for a close.
constexpr DecoderRequestKind kSoundClose = static_cast<DecoderRequestKind>(19);

// Open, read and seek answered (else Refused).
constexpr DecoderReplyKind kSoundAnswered = static_cast<DecoderReplyKind>(16);
// The stream's number is not one this decoder opened.
constexpr DecoderReplyKind kSoundUnknownStream = static_cast<DecoderReplyKind>(17);

// The most frames one read hands over, and the most streams open at once.
constexpr int kMaxSoundBlockFrames = 65536;
constexpr int kMaxOpenSoundStreams = 1024;

// A request's body: the stream, and a read's frames or a seek's frame; an open's test fault
// (tests only: the stream's first block then does what the kind does).
struct SoundRequestBody {
    uint32_t stream = 0;
    int32_t frames = 0;
    int64_t frame = 0;
    DecoderRequestKind testFault = DecoderRequestKind::DecodeImage;  // none
};

// A reply's body: an open's format, a read's frames made.
struct SoundReplyBody {
    int32_t rate = 0;
    int32_t channels = 0;
    int64_t declaredFrames = -1;
    int32_t frames = 0;
};

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerSoundRequest(const DecoderRequest& request, int fd);
