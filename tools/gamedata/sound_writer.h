#pragma once
// Our own sound files for tests and the demo: tones, 16-bit PCM WAV, Ogg Vorbis and Ogg Opus
// (with comment tags such as "LOOPSTART="), MP3 and standard MIDI files.
#include <cstdint>
#include <string>
#include <vector>

// A sine of `hertz` at `amplitude` (0..1) as 16-bit samples, `channels` interleaved.
std::vector<int16_t> SineTone(double hertz, int rate, int64_t frames, double amplitude, int channels = 1);
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int rate, int channels);
// Encoded with libvorbisenc at the given quality (-0.1 .. 1); `comments` are "NAME=value".
std::vector<uint8_t> OggVorbisBytes(const std::vector<int16_t>& samples, int rate, int channels,
                                    const std::vector<std::string>& comments, float quality = 0.5f);
// The setup header (the third header packet, with the codebooks) libvorbisenc writes.
std::vector<uint8_t> VorbisSetupHeader(int rate, int channels, float quality = 0.5f);
// As OggVorbisBytes at quality 0.5, with `setup` sent in place of the encoder's setup header, as a
// forged file would.
std::vector<uint8_t> OggVorbisBytesWithSetup(const std::vector<int16_t>& samples, int rate, int channels,
                                             const std::vector<uint8_t>& setup);
// One link of a chained Ogg Vorbis file: its own rate and channels, and optionally a setup header
// sent in place of the encoder's.
struct VorbisLinkDescription {
    std::vector<int16_t> samples;
    int rate = 48000;
    int channels = 1;
    std::vector<std::string> comments;
    std::vector<uint8_t> setup;
};
// The links one after another, each a whole stream of its own serial number (as `cat` joins files).
std::vector<uint8_t> ChainedOggVorbisBytes(const std::vector<VorbisLinkDescription>& links);
// Encoded with libopus at 48 kHz (the rate Opus always decodes to), 20 ms packets; `serial` tells
// the links of a chain apart.
std::vector<uint8_t> OggOpusBytes(const std::vector<int16_t>& samples, int channels,
                                  const std::vector<std::string>& comments, int bitsPerSecond = 96000, int serial = 1);
// Encoded with LAME at a constant bit rate, without an information frame.
std::vector<uint8_t> Mp3Bytes(const std::vector<int16_t>& samples, int rate, int channels, int kilobitsPerSecond = 128);

// One event of a MIDI track at an absolute tick: status byte and data, or a meta event
// (0xFF, type, data).
struct MidiEvent {
    uint32_t tick = 0;
    std::vector<uint8_t> bytes;
};
struct MidiTrack {
    std::vector<MidiEvent> events;  // in tick order
};
MidiEvent MidiNoteOn(uint32_t tick, int channel, int key, int velocity);
MidiEvent MidiNoteOff(uint32_t tick, int channel, int key);
MidiEvent MidiController(uint32_t tick, int channel, int controller, int value);
MidiEvent MidiProgram(uint32_t tick, int channel, int program);
MidiEvent MidiTempo(uint32_t tick, uint32_t microsecondsPerQuarter);
// A format-1 file (format 0 for one track) with `division` ticks per quarter note; each track
// ends with its end-of-track event one tick after its last event.
std::vector<uint8_t> MidiFileBytes(int division, const std::vector<MidiTrack>& tracks);
