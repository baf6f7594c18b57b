#include "platform/sound_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/sound_mixer.h"
#include "platform/window.h"

LoopBounds LoopBoundsFor(int64_t loopStart, int64_t loopEnd, int64_t total) {
    LoopBounds bounds;
    bounds.end = loopEnd > 0 && loopEnd <= total ? loopEnd : total;
    bounds.start = loopStart < bounds.end ? loopStart : 0;
    return bounds;
}

SoundStream::SoundStream(std::shared_ptr<SoundData> data, std::unique_ptr<SoundDecoder> decoder)
    : data_(std::move(data)),
      channels_(data_->channels()),
      decoder_(std::move(decoder)),
      ring_(std::make_unique<int16_t[]>((kFrames + 1) * channels_)) {}

bool SoundStream::Fill(int64_t frames) {
    std::lock_guard<std::mutex> filling(filling_);
    uint64_t generation = 0;
    int64_t at = 0, cursor = 0, room = 0, end = 0;
    {
        std::lock_guard<std::mutex> guard(g_MixLock);
        TurnAtEnd();  // another voice of the data may have found it shorter
        if (ended_) return false;
        generation = generation_;
        at = written_;
        cursor = cursor_;
        room = kFrames - (written_ - read_);
        end = LoopBoundsFor(loopStart_, loopEnd_, data_->totalFrames()).end;
    }
    const int64_t slot = at & (kFrames - 1);
    const int want = static_cast<int>(std::min({frames, room, end - cursor, kFrames - slot}));
    if (want <= 0) return false;
    const bool placed = decoderAt_ == cursor || (decoder_ && decoder_->Seek(cursor));
    int got = 0;
    if (placed) {
        got = decoder_->Read(ring_.get() + slot * channels_, want);
        decoderAt_ = cursor + got;
        if (slot == 0 && got > 0)
            std::memcpy(ring_.get() + kFrames * channels_, ring_.get(), channels_ * sizeof(int16_t));
    } else {
        decoderAt_ = -1;
    }
    std::lock_guard<std::mutex> guard(g_MixLock);
    if (generation != generation_) return true;  // the voice moved meanwhile: decode again
    if (!placed) {
        ended_ = true;
        return false;
    }
    written_ += got;
    cursor_ += got;
    // The data ends before its declared length: it ends here for every voice, and a looping
    // one turns back, until a loop that yields nothing leaves nothing to play.
    if (got < want) data_->NoteEnd(cursor_);
    TurnAtEnd();
    return true;
}

void SoundStream::FillUp() {
    // A short looping chain turns many times in one window, each turn building its links' books
    // again: a close is not kept waiting for the rest.
    while (Fill(kFrames) && !IsWindowClosing()) {}
}

void SoundStream::TurnAtEnd() {
    const LoopBounds loop = LoopBoundsFor(loopStart_, loopEnd_, data_->totalFrames());
    if (cursor_ < loop.end) return;
    if (loop.end - loop.start <= 0) {
        ended_ = true;
        return;
    }
    // Decoded frames run on past the end as a looping voice would play them; one that does
    // not loop stops at the end and never reads them.
    cursor_ = loop.start + (cursor_ - loop.end) % (loop.end - loop.start);
    lastTurn_ = written_;
}

void SoundStream::Restart(int64_t frame) {
    ++generation_;
    read_ = written_ = 0;
    cursor_ = frame;
    lastTurn_ = -1;
    ended_ = false;
    TurnAtEnd();
}

void SoundStream::SetLoop(int64_t current, int64_t loopStart, int64_t loopEnd) {
    if (loopStart == loopStart_ && loopEnd == loopEnd_) return;
    loopStart_ = loopStart;
    loopEnd_ = loopEnd;
    const int64_t end = LoopBoundsFor(loopStart_, loopEnd_, data_->totalFrames()).end;
    // What was decoded holds while it runs on from the current frame without a turn and stays
    // before the new end (a turn at the current frame itself: the voice may not have made it yet).
    int64_t linear = (lastTurn_ > read_ ? lastTurn_ : written_) - read_;
    if (lastTurn_ == read_) linear = 0;
    const int64_t valid = std::clamp<int64_t>(end - current, 0, linear);
    if (!ended_ && valid == buffered() && lastTurn_ != written_) {
        TurnAtEnd();
        return;
    }
    ++generation_;
    written_ = read_ + valid;
    cursor_ = current + valid;
    lastTurn_ = -1;
    ended_ = false;
    TurnAtEnd();
}
