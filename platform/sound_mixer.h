#pragma once
// The mixer inside the platform: decoded sound data, voices and the mixing of one block. The
// output (device callback or game frame) calls MixSoundBlock; everything else runs on the game
// thread or the sound thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/decoded_memory.h"
#include "platform/owned_fd.h"
#include "decode/decoder_protocol.h"
#include "decode/sound_decode.h"

class SoundStream;

// A sound's data. Held: decoded 16-bit frames in fixed blocks; the sound thread appends blocks
// and publishes the count, the mixer reads below it, and nothing ever moves. Streamed: the
// compressed bytes stay, and each voice decodes its own window of them (SoundStream). Every
// decoder reads the bytes in the decoder process (platform/sound_apart.h), handed over once as a
// sealed memfd.
class SoundData {
public:
    static constexpr int kBlockShift = 16;
    static constexpr int64_t kBlockFrames = int64_t{1} << kBlockShift;
    // Held sounds are small (the callers bound them); this only keeps the block table finite.
    static constexpr int64_t kMaxBlocks = 512;

    // false when the bytes do not open as a sound.
    bool Open(std::vector<uint8_t> bytes);
    // Keeps the bytes compressed for streaming instead of decoding them here.
    void KeepCompressed();
    bool streamed() const { return streamed_; }
    // A decoder at the top of the bytes of a streamed sound (the first call hands over the one
    // that opened them); null when none opens.
    std::unique_ptr<SoundDecoder> NewDecoder();
    // Decoding of a streamed sound ran out at `frames`, before the length the file declared
    // (the caller holds g_MixLock).
    void NoteEnd(int64_t frames);
    // Held data of `count` frames copied from `frames`.
    static std::shared_ptr<SoundData> FromFrames(int rate, int channels, const int16_t* frames, int64_t count);

    // Decodes up to `frames` more; returns false once everything is decoded, or once no memory
    // is left for more (outOfMemory() then tells, and the sound ends where decoding stopped).
    bool DecodeMore(int64_t frames);
    bool outOfMemory() const { return outOfMemory_; }
    // The bytes of `frames` decoded frames in whole blocks, with the file's bytes kept until the
    // decode is done: what held data of that length holds.
    size_t BytesHeldFor(int64_t frames) const;
    // This sound's share of the decoded-memory ledger, given back with the data; once taken, it
    // follows what the data holds when the decode ends.
    DecodedCharge& charge() { return charge_; }
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // The frame count the file declares; -1 when unknown.
    int64_t declaredFrames() const { return declared_; }
    int64_t decodedFrames() const { return decoded_.load(std::memory_order_acquire); }
    bool complete() const { return complete_.load(std::memory_order_acquire); }
    // The full length: the decoded count once complete, else what the file declares (streamed:
    // lowered when decoding ends early; very large while unknown).
    int64_t totalFrames() const;
    const int16_t* Frame(int64_t frame) const {
        return blocks_[frame >> kBlockShift].get() + (frame & (kBlockFrames - 1)) * channels_;
    }

private:
    std::shared_ptr<const OwnedFd> file_;  // the bytes, until the decode is done
    size_t fileBytes_ = 0;
    DecoderRequestKind testFault_ = DecoderRequestKind::DecodeImage;  // tests: the fault its bytes name
    std::unique_ptr<SoundDecoder> decoder_;
    std::vector<std::unique_ptr<int16_t[]>> blocks_;
    int rate_ = 0;
    int channels_ = 1;
    int64_t declared_ = -1;
    std::atomic<int64_t> decoded_{0};
    std::atomic<bool> complete_{false};
    bool outOfMemory_ = false;
    bool streamed_ = false;
    std::atomic<int64_t> streamTotal_{0};
    DecodedCharge charge_;
};

struct Voice {
    std::shared_ptr<SoundData> data;
    std::shared_ptr<SoundStream> stream;  // set for streamed data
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
// Has the sound thread keep `stream` filled while it lives (output by a device).
void StreamAhead(std::weak_ptr<SoundStream> stream);
// Fills the window of every streamed voice playing, before a block of frame-driven output.
void FillStreamsForBlock();
// Starts the sound thread when it is not running and wakes it.
void WakeSoundThread();
// Stops the sound thread (at close).
void StopSoundThread();
// MIDI synthesis into the block (the caller holds g_MixLock). `ahead` takes frames the sound
// thread rendered ahead; otherwise they are rendered now (game-frame output).
void MixMidi(float* out, int frames, bool ahead);
// Renders MIDI ahead on the sound thread; returns whether there was anything to do.
bool RenderMidiAhead();
