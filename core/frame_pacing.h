#pragma once
// Paces the frame loop to 60 passes per second (or the game's own rate) and decides which passes
// are drawn. The clock is passed in, so the pacing runs the same against the platform's clock and
// against a scripted one.
#include <cstdint>
#include <functional>

struct PacingClock {
    std::function<int()> milliseconds;      // millisecond clock
    std::function<int64_t()> microseconds;  // high-resolution counter in µs
    std::function<void(int)> wait;          // sleeps that many ms
    std::function<int()> messageStep;       // window messages; non-zero: the program must end
    // Sleeps that many µs or until a window message arrives; without it the pacing spins.
    std::function<void(int64_t)> waitForEvents = nullptr;
};

// The platform's clock, waits and message step.
PacingClock PlatformPacingClock();

struct FramePacing {
    bool drawThisFrame = false;
    float speedCredit = 0.0f;  // game-speed factor added per pass; a drawn frame resets it
    int lastFrameStart = 0;    // ms
    int framePeriod = 16;
    int basePeriod = 16;
    int threePeriods = 49;
    int durations[3] = {16, 16, 16};    // newest first
    int64_t lastFrameStartCounter = 0;  // µs
    bool presentPending = false;        // the last pass drew: this pass presents it
    int skipCount = 0;
    int lateness = 0;

    // The loop's set-up: periods from the frame divider, credit 0, clock noted.
    void Begin(int updateDivider, int nowMs);
    // One pass's pacing before the frame runs: adds the credit, waits (exact mode when the
    // measured rate is 54 or more: asleep until shortly before the frame's time, then a short
    // spin; coarse mode below) and decides drawThisFrame. `waitDebt`
    // is the record's never-positive sum of the coarse mode's extra waits.
    void Pace(float speedFactor, int measuredFrameRate, int& waitDebt, const PacingClock& clock);

private:
    void ShiftDurations(int newest);
};

// Period in ms of the next pass: fast replay (decide held 5 ms, with sub 1 ms) or the base period.
int NextFramePeriod(int basePeriod, bool replayPlaying, bool decideHeld, bool subHeld);

// Frames counted in two half-second windows and the play time in whole seconds.
struct FrameRateCounter {
    bool started = false;
    int windowStart = 0;
    int secondStart = 0;
    int frames = 0;
    int slots[2] = {0, 0};
    int slot = 0;
};

struct FrameRateResult {
    int addedSeconds = 0;
    int secondStart = 0;
    int secondFraction = 0;     // ms into the current second
    int measuredFrameRate = 0;  // frames in the last two half-second windows
};

// The counter of CountFrameRate: it runs from process start, and a reset keeps it.
extern FrameRateCounter g_FrameRateCounter;

FrameRateResult CountFrameRateAt(FrameRateCounter& counter, bool count, int nowMs);
// Once per pass: counts a frame when `count` is set and brings the play seconds, the second
// fraction and the measured frame rate of the state records up to date.
void CountFrameRate(bool count);
// The same at a given time of the millisecond clock.
void CountFrameRate(bool count, int nowMs);
