#pragma once
// Decoders of sound files held in memory, run in the decoder process (the player reaches them
// through platform/sound_apart.h): content sniffing, our WAV reader, and Ogg Vorbis, Ogg Opus and
// MP3 through their libraries. Output is 16-bit PCM with
// one or two channels (more are mixed down to two by where each stands: sound_convert.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

enum class SoundFormat { Unknown, Wav, OggVorbis, OggOpus, Mp3 };
SoundFormat SniffSoundFormat(const uint8_t* bytes, size_t size);

// Where the samples of a WAV file lie. `ok` false for anything that is not plain PCM or float.
struct WavLayout {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    uint32_t speakers = 0;  // the speaker mask of an extensible format; 0 when it names none
    size_t dataOffset = 0;
    size_t dataSize = 0;  // cut to the bytes present, whole frames only
};
WavLayout ReadWavLayout(const uint8_t* bytes, size_t size);

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    // Up to `frames` frames into `out` (channels() values each); 0 at the end or on a fatal error.
    virtual int Read(int16_t* out, int frames) = 0;
    // The next Read starts at `frame` (sample-exact); false when the data cannot go there.
    virtual bool Seek(int64_t frame) = 0;
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // Frame count the file declares; -1 when unknown.
    int64_t declaredFrames() const { return declaredFrames_; }

protected:
    int rate_ = 0;
    int channels_ = 0;
    int64_t declaredFrames_ = -1;
};

// A decoder over `bytes` (kept alive by the caller for the decoder's life); null when the
// bytes are of no known kind or their header does not open.
std::unique_ptr<SoundDecoder> OpenSoundDecoder(const uint8_t* bytes, size_t size);
