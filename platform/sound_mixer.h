#pragma once
// The mixer inside the platform: decoded sound data, voices and the mixing of one block. The
// output (device callback or game frame) calls MixSoundBlock; everything else runs on the game
// thread or the sound thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sound_decode.h"

// Decoded 16-bit frames in fixed blocks: the sound thread appends blocks and publishes the count,
// the mixer reads below it, and nothing ever moves.
class SoundData {
public:
    static constexpr int kBlockShift = 16;
    static constexpr int64_t kBlockFrames = int64_t{1} << kBlockShift;
    static constexpr int64_t kMaxBlocks = 512;  // about 12 minutes at 48 kHz; longer sounds end there

    // false when the bytes do not open as a sound.
    bool Open(std::vector<uint8_t> bytes);
    // Decodes up to `frames` more; returns false once everything is decoded, or once no memory
    // is left for more (outOfMemory() then tells, and the sound ends where decoding stopped).
    bool DecodeMore(int64_t frames);
    bool outOfMemory() const { return outOfMemory_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    int64_t decodedFrames() const { return decoded_.load(std::memory_order_acquire); }
    bool complete() const { return complete_.load(std::memory_order_acquire); }
    // The full length: the decoded count once complete, else what the file declares.
    int64_t totalFrames() const;
    const int16_t* Frame(int64_t frame) const {
        return blocks_[frame >> kBlockShift].get() + (frame & (kBlockFrames - 1)) * channels_;
    }

private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<SoundDecoder> decoder_;
    std::vector<std::unique_ptr<int16_t[]>> blocks_;
    int rate_ = 0;
    int channels_ = 1;
    int64_t declared_ = -1;
    std::atomic<int64_t> decoded_{0};
    std::atomic<bool> complete_{false};
    bool outOfMemory_ = false;
};

struct Voice {
    std::shared_ptr<SoundData> data;
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;  // source frames, 32.32 fixed point
    uint64_t step = 0;      // source frames per output frame, 32.32
    int hertz = 0;          // 0: the data's own rate
    int volume = 255;
    float gain = 1.0f;
    float targetGain = 1.0f;
    float gainStep = 0.0f;
    int rampLeft = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;  // 0: the end of the data
};

// Held briefly by the game thread for each change and by the output for each block.
extern std::mutex g_MixLock;

// Adds `frames` stereo frames of every playing voice, and of the short fade of each voice just
// stopped, to `out` (float, interleaved); the caller holds g_MixLock and has cleared `out`.
// Allocates nothing.
void MixVoices(float* out, int frames);
// Drops the fades of stopped voices still sounding (at close).
void ForgetStopFades();
// Starts the sound thread's decoding of `data`.
void DecodeAhead(std::shared_ptr<SoundData> data);
// Starts the sound thread when it is not running and wakes it.
void WakeSoundThread();
// Stops the sound thread (at close).
void StopSoundThread();
// MIDI synthesis into the block (the caller holds g_MixLock). `ahead` takes frames the sound
// thread rendered ahead; otherwise they are rendered now (game-frame output).
void MixMidi(float* out, int frames, bool ahead);
// Renders MIDI ahead on the sound thread; returns whether there was anything to do.
bool RenderMidiAhead();
