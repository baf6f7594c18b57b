#pragma once
// Work that may hold the game thread past a frame (a frame of millions of commands, a command
// over huge texts) asks here now and then, so that closing the window or SIGTERM still ends
// the game within a fraction of a second instead of after the work.
#include <cstdint>

// Handles the window's events when a tenth of a second passed since they last were; between
// times it costs a clock read, so a loop may ask at every step. True once the window was asked
// to close: the game then ends (scene -1) and the caller stops its work.
bool LongWorkMustStop();

// For a loop whose steps may take a few nanoseconds each, where even the clock read would be a
// large part of a step: asks LongWorkMustStop after every step while steps are slow, and only
// after every few steps (64 at most) while a run of them takes less than a tick of the coarse
// clock, so the answer comes as soon as with a look after every step.
class LongWorkCheck {
public:
    bool MustStop() {
        if (--untilLook_ > 0) return false;
        const Look look = LookAt(stride_, lastLookMs_);
        if (look.mustStop) return true;  // asked again, it looks again at once
        stride_ = look.stride;
        untilLook_ = look.stride;
        lastLookMs_ = look.lastLookMs;
        return false;
    }

private:
    static constexpr int32_t kLongestStride = 64;
    // Handed back by value: the check's address never leaves its loop, whose counters so stay in
    // registers across the calls the loop makes.
    struct Look {
        bool mustStop;
        int32_t stride;
        int64_t lastLookMs;
    };
    static Look LookAt(int32_t stride, int64_t lastLookMs);

    int32_t untilLook_ = 1;
    int32_t stride_ = 1;
    int64_t lastLookMs_ = -1;
};
