/*
 * Times the passes of the frame loop, grants drawing from accumulated speed credit, and counts the
 * frame rate and play time. The counter's measured rate is handed back to `Pace`, which picks its
 * exact or coarse branch by it. `Begin` must run first, since the coarse branch relies on its
 * periods and start time. Resetting the credit and setting `presentPending` are left to the loop.
 */
#include "core/frame_pacing.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"

namespace {

// The exact mode holds a frame to 16.65 ms. It sleeps until this much before that time and spins
// the rest, since a sleep may end a little late.
constexpr int64_t kExactFrameMicroseconds = 16650;
constexpr int64_t kSpinMicroseconds = 300;
constexpr int kExactModeRate = 54;

int64_t PlatformMicroseconds() {
    int64_t frequency = GetHighResFrequency();
    // Whole seconds and remainder are scaled apart, because `counter * 1000000` would overflow 64
    // bits on a long-running machine. At 10 MHz, 25000000 ticks give 2000000 + 500000 µs.
    if (frequency <= 0) return static_cast<int64_t>(GetMilliseconds()) * 1000;
    int64_t counter = GetHighResCounter();
    return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

}  // namespace

FrameRateCounter g_FrameRateCounter;

PacingClock PlatformPacingClock() {
    return PacingClock{GetMilliseconds, PlatformMicroseconds, WaitMilliseconds, ProcessMessages, WaitForWindowEvents};
}

void FramePacing::Begin(int updateDivider, int nowMs) {
    speedCredit = 0.0f;
    lastFrameStart = nowMs;
    // The periods are positive, where adding a half rounds to nearest.
    basePeriod = framePeriod = static_cast<int>(updateDivider * 16.6 + 0.5);  // NOLINT(bugprone-incorrect-roundings)
    // Rounded on its own, not as three base periods: divider 1 gives 17 and 50, not 51.
    threePeriods = static_cast<int>(updateDivider * 16.6 * 3 + 0.5);          // NOLINT(bugprone-incorrect-roundings)
    std::fill(durations, durations + 3, basePeriod);
    skipCount = 0;
    lateness = 0;
}

void FramePacing::ShiftDurations(int newest) {
    durations[2] = durations[1];
    durations[1] = durations[0];
    durations[0] = newest;
}

void FramePacing::Pace(float speedFactor, int measuredFrameRate, int& waitDebt, const PacingClock& clock) {
    drawThisFrame = false;
    speedCredit += speedFactor;
    if (measuredFrameRate >= kExactModeRate) {
        ShiftDurations(clock.milliseconds() - lastFrameStart);
        const int64_t sleepEnd = kExactFrameMicroseconds - kSpinMicroseconds;
        const int64_t sleepFor = sleepEnd - (clock.microseconds() - lastFrameStartCounter);
        // Negative `waitDebt` shortens this sleep: with 4000 µs used, 12350 remain, so a debt of
        // -3 sleeps 9 ms instead of 12. The clamp keeps a late pass from asking for a negative
        // wait.
        clock.wait(static_cast<int>(std::clamp<int64_t>(waitDebt + sleepFor / 1000, 0, 16)));
        // Messages are still handled while waiting, and a non-zero step leaves at once so that the
        // program can end.
        while (clock.messageStep() == 0) {
            const int64_t elapsed = clock.microseconds() - lastFrameStartCounter;
            if (elapsed > kExactFrameMicroseconds) break;
            if (elapsed < sleepEnd && clock.waitForEvents) clock.waitForEvents(sleepEnd - elapsed);
        }
        waitDebt = 0;
        lateness = 0;
        if (speedCredit >= 1.0f) drawThisFrame = true;
    } else {
        int now = clock.milliseconds();
        int late = now - framePeriod - lastFrameStart;
        // While drawn passes follow each other only delays add up, so an early pass cannot cancel
        // an earlier late one; a pass after an undrawn one starts the sum afresh.
        lateness += std::max(0, late);
        if (!presentPending) lateness = late;
        ShiftDurations(now - lastFrameStart);
        if (lateness > 0) {
            // Behind: leave this frame undrawn, but never two in a row.
            ++skipCount;
            if (skipCount >= 2) {
                drawThisFrame = speedCredit >= 1.0f;
                skipCount = 0;
                lateness = 0;
            }
        } else {
            if (presentPending) {
                // Evens out the last three passes together: 10 + 17 + 17 ms against 50 waits 6.
                // The wait is then added to the newest duration so that the next sum includes it.
                int w = std::max(0, threePeriods - (durations[0] + durations[1] + durations[2]));
                clock.wait(w);
                durations[0] += w;
                waitDebt -= w;
            }
            skipCount = 0;
            if (speedCredit >= 1.0f) drawThisFrame = true;
        }
    }
    lastFrameStart = clock.milliseconds();
    lastFrameStartCounter = clock.microseconds();
}

int NextFramePeriod(int basePeriod, bool replayPlaying, bool decideHeld, bool subHeld) {
    if (replayPlaying && decideHeld) return subHeld ? 1 : 5;
    return basePeriod;
}

FrameRateResult CountFrameRateAt(FrameRateCounter& counter, bool count, int nowMs) {
    if (!counter.started) {
        counter.started = true;
        counter.windowStart = nowMs;
        counter.secondStart = nowMs;
    }
    if (count) {
        ++counter.frames;
        if (nowMs - counter.windowStart >= 500) {
            counter.slots[counter.slot] = counter.frames;
            // The two slots alternate, so their sum spans about one second, such as 30 + 30 = 60.
            // Until both have been filled the sum stays low, which normally keeps `Pace` in its
            // coarse branch at first.
            counter.slot ^= 1;
            counter.frames = 0;
            counter.windowStart = nowMs;
        }
    }
    FrameRateResult result;
    if (nowMs - counter.secondStart >= 1000) {
        result.addedSeconds = (nowMs - counter.secondStart) / 1000;
        // Advances by whole seconds, not to `nowMs`, so the remainder is not lost: 2350 ms adds 2
        // seconds and leaves a fraction of 350.
        counter.secondStart += result.addedSeconds * 1000;
    }
    result.secondStart = counter.secondStart;
    result.secondFraction = nowMs - counter.secondStart;
    result.measuredFrameRate = counter.slots[0] + counter.slots[1];
    return result;
}

void CountFrameRate(bool count) { CountFrameRate(count, GetMilliseconds()); }

void CountFrameRate(bool count, int nowMs) {
    FrameRateResult r = CountFrameRateAt(g_FrameRateCounter, count, nowMs);
    g_CoreState.systemState.playSeconds += r.addedSeconds;
    g_CoreState.runtime.timing.secondStart = r.secondStart;
    g_CoreState.systemState.secondFraction = r.secondFraction;
    g_CoreState.systemState.measuredFrameRate = r.measuredFrameRate;
}
