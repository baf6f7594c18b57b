#pragma once
// A voice's window over a sound kept compressed: its frames are decoded a little ahead in the
// order they will play, going back to the loop start at the loop end, so memory does not grow
// with the sound's length. One filler decodes at a time (the sound thread while a device
// plays; with frame-driven output the game thread before each block, so every run sounds the
// same); the mixer reads behind it. Members marked "locked" need g_MixLock held.
#include <cstdint>
#include <memory>
#include <mutex>

#include "decode/sound_decode.h"

class SoundData;

// Where a voice turns and where it goes back to: the loop end when it lies inside the data,
// else the end of the data; a start not below the end counts as 0.
struct LoopBounds {
    int64_t start = 0;
    int64_t end = 0;
};
LoopBounds LoopBoundsFor(int64_t loopStart, int64_t loopEnd, int64_t total);

class SoundStream {
public:
    static constexpr int64_t kFrames = int64_t{1} << 15;  // about 0.7 s at 48 kHz

    // Throws std::bad_alloc when there is no room for the window.
    SoundStream(std::shared_ptr<SoundData> data, std::unique_ptr<SoundDecoder> decoder);
    // Decodes up to `frames` more into the free room; false when there is nothing to do (full
    // or ended).
    bool Fill(int64_t frames);
    // Fills until full or ended.
    void FillUp();

    // locked: frames decoded from the current one on; the current one is frame 0.
    int64_t buffered() const { return written_ - read_; }
    // locked: nothing more will come (the data cannot be decoded further).
    bool ended() const { return ended_ && written_ == read_; }
    // locked: frame `ahead` (below buffered()); frames up to contiguous() lie one after another.
    const int16_t* Frame(int64_t ahead) const { return ring_.get() + ((read_ + ahead) & (kFrames - 1)) * channels_; }
    int64_t contiguous() const { return kFrames - (read_ & (kFrames - 1)); }
    // locked: the voice moved on by `frames` in playing order.
    void Advance(int64_t frames) { read_ += frames; }
    // locked: the voice now plays from `frame`; what was decoded is dropped.
    void Restart(int64_t frame);
    // locked: new loop points while the voice is at `current`; what was decoded is kept as far
    // as it still holds.
    void SetLoop(int64_t current, int64_t loopStart, int64_t loopEnd);

private:
    void TurnAtEnd();  // locked

    std::shared_ptr<SoundData> data_;
    int channels_;
    std::mutex filling_;
    std::unique_ptr<SoundDecoder> decoder_;  // the filler's
    int64_t decoderAt_ = 0;                  // the filler's: where the next Read starts; -1 lost
    // kFrames + 1 frames: the last repeats the first, so a frame and its next are always adjacent.
    std::unique_ptr<int16_t[]> ring_;
    // locked: counts in playing order, the source frame the next decoded one comes from, the
    // playing-order count at the last turn to the loop start.
    uint64_t generation_ = 0;
    int64_t read_ = 0;
    int64_t written_ = 0;
    int64_t cursor_ = 0;
    int64_t lastTurn_ = -1;
    int64_t loopStart_ = 0;
    int64_t loopEnd_ = 0;
    bool ended_ = false;
};
