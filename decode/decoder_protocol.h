#pragma once
// What the player and its decoder process say to each other. One socket of sequenced packets
// (each message one packet, a file's descriptor riding on its request), and one arena: a memfd
// the player made and sizes, through which what is decoded comes back without passing the socket.
//
// A picture: the player sends DecodeImage with the file's descriptor (a game file opened beneath
// the folder handle, or a sealed memfd of bytes it holds); the decoder answers ImageSize (or
// Refused) before any pixel crosses; the player then sends HandOver with the arena sized for the
// pixels, or Drop; the decoder writes the pixels at the arena's start and answers ImageReady.
//
// Other kinds (sounds, MIDI) carry a record of their own in `body`, copied in and out with
// memcpy, and their bulk through the arena; each range of kinds is answered by its own file in
// the decoder (decode/sound_requests.h, decode/midi_requests.h, decode/movie_requests.h,
// decode/font_requests.h).
#include <cstddef>
#include <cstdint>

// Where the decoder finds its ends: the socket, and the arena it writes into.
constexpr int kDecoderSocketFd = 3;
constexpr int kDecoderArenaFd = 4;

enum class DecoderRequestKind : uint32_t {
    DecodeImage = 1,  // a file's descriptor rides with it; `limit` holds the most pixels admitted
    HandOver = 2,     // the pixels of the last ImageSize, into an arena of `arenaBytes`
    Drop = 3,         // the last ImageSize's pixels are not wanted
    FirstSound = 16,  // 16 to 31: sound streams (decode/sound_requests.h)
    LastSound = 31,
    FirstMidi = 32,  // 32 to 47: the MIDI synthesiser (decode/midi_requests.h)
    LastMidi = 47,
    FirstMovie = 48,  // 48 to 63: movies (decode/movie_requests.h)
    LastMovie = 63,
    FirstFont = 64,  // 64 to 79: the faces a game's font files hold (decode/font_requests.h)
    LastFont = 79,
    // Test faults, accepted only when the decoder's environment names kDecoderTestFaultsVariable:
    // a decoder that dies, spins, allocates without end, or reports what its filter lets it do.
    CrashForTests = 100,
    SpinForTests = 101,
    AllocateForTests = 102,
    ProbeForTests = 103,
};

// Room for the record a kind of request or reply carries of its own.
constexpr size_t kDecoderBodyBytes = 64;

struct DecoderRequest {
    DecoderRequestKind kind = DecoderRequestKind::DecodeImage;
    uint32_t serial = 0;  // answered in the reply, so a late answer is never taken for another's
    int64_t limit = 0;
    uint64_t arenaBytes = 0;
    alignas(8) unsigned char body[kDecoderBodyBytes] = {};
};

enum class DecoderReplyKind : uint32_t {
    ImageSize = 1,   // width and height: the pixels are ready to be handed over
    ImageReady = 2,  // the pixels are in the arena
    Refused = 3,     // `fault` tells why (an ImageLoadFault)
    Probe = 4,       // `probe` holds what the filter answered: errno of each call tried, 0 if it was let through
    FontFaces = 64,  // a font file's faces are in the arena (decode/font_requests.h)
};

// What ProbeForTests tries, in the order of DecoderReply::probe.
enum DecoderProbe { kProbeOpen, kProbeOpenAt, kProbeSocket, kProbeFork, kProbeCount };

struct DecoderReply {
    DecoderReplyKind kind = DecoderReplyKind::Refused;
    uint32_t serial = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t fault = 0;
    int32_t probe[kProbeCount] = {};
    alignas(8) unsigned char body[kDecoderBodyBytes] = {};
};

// Set in the player's environment by tests only: the test fault kinds are then sent and answered.
constexpr const char* kDecoderTestFaultsVariable = "ZANT_DECODER_TEST_FAULTS";
// Bytes beginning so, given as a picture while test faults are on, are sent as the fault named
// after it ("crash", "spin", "allocate", "probe"), so a whole game can meet each.
constexpr const char* kTestFaultPrefix = "ZANT-DECODER-TEST:";
