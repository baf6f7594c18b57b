#pragma once
// The MIDI synthesiser in the decoder process (kinds FirstMidi to LastMidi). The player keeps the
// sequencer; the decoder holds FluidSynth with one sound font and renders what the player asks.
//
// LoadFont: the font's descriptor rides on it, its shown name lies at the arena's start; the
// decoder starts a synthesiser with it (replacing any other) and answers kMidiAnswered, `refused`
// when FluidSynth could not load it.
// Render: MidiSynthEvent records lie at the arena's start; each is applied just before the first
// frame at or after its own, those at `frames` or later after the last, and the frames come back
// at the arena's start as interleaved left and right floats. Every kMidiAnswered reply carries
// FluidSynth's messages since the last, as text after the frames.
#include <cstdint>

#include "decode/decoder_protocol.h"

constexpr DecoderRequestKind kMidiLoadFont = static_cast<DecoderRequestKind>(32);
constexpr DecoderRequestKind kMidiRender = static_cast<DecoderRequestKind>(33);
constexpr DecoderReplyKind kMidiAnswered = static_cast<DecoderReplyKind>(32);

// The synthesiser renders in steps of this many frames, and events fall on their starts.
constexpr int kMidiStepFrames = 64;
// At most this many frames and events a request; more go in further requests.
constexpr uint32_t kMostMidiRenderFrames = 4096;
constexpr uint32_t kMostMidiEvents = 16384;
// FluidSynth's messages a reply carries at most; those past it are dropped.
constexpr uint32_t kMostMidiLogBytes = 16384;

// What the synthesiser is made with.
struct MidiFontLoad {
    uint32_t nameBytes = 0;
    int32_t sampleRate = 0;
    int32_t voices = 0;
    float gain = 0;
};

struct MidiRenderRequest {
    uint32_t events = 0;
    uint32_t frames = 0;  // a whole number of steps
};

struct MidiAnswer {
    uint32_t frames = 0;
    uint32_t logBytes = 0;
    uint32_t refused = 0;  // the font did not load
};

// One call of the synthesiser: a channel message (status 0x80 to 0xEF, `value` its second data
// byte, or the bend's 14 bits), or one of the two below.
struct MidiSynthEvent {
    uint32_t frame = 0;
    uint8_t status = 0;
    uint8_t data = 0;
    uint16_t value = 0;
};
// Every voice ends at once and the channels start over.
constexpr uint8_t kMidiEventSilence = 0xF0;
// The rate set again, which rebuilds the reverb and chorus, and a step rendered unheard.
constexpr uint8_t kMidiEventStartOver = 0xF1;

// Answers `request`; `fd` (-1: none) is the descriptor that rode on it, closed here.
void AnswerMidiRequest(const DecoderRequest& request, int fd);
