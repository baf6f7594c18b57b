/*
 * Drives the frame pacing with a scripted clock, so that waits, spins and skipped frames come out
 * the same on every run. A test calls Begin with the frame divider and the time in milliseconds,
 * moves the clock to stand for the frame's work, and calls Pace, which waits and sets
 * drawThisFrame. Rates of 54 and above take the exact mode, which sleeps and then spins; lower
 * ones take the coarse mode. The wait debt is kept by the caller and passed between calls.
 */
#include "core/frame_pacing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A scripted clock: time moves only when the pacing waits or spins, or when the test says so.
struct FakeClock {
    int64_t us = 1000000;
    int spinStepUs = 50;
    std::vector<int> waits;
    int messageSteps = 0;
    int quitAfterSteps = -1;

    // The functions capture this, so the FakeClock must stay in place for as long as the returned
    // clock is used.
    PacingClock Make() {
        return PacingClock{[this] { return static_cast<int>(us / 1000); }, [this] { return us; },
                           [this](int ms) {
                               waits.push_back(ms);
                               us += static_cast<int64_t>(ms) * 1000;
                           },
                           [this] {
                               // Each message step costs spinStepUs, so a spin ends in time. With
                               // quitAfterSteps at 0 the first step already reports a quit; at -1
                               // none does.
                               ++messageSteps;
                               us += spinStepUs;
                               return quitAfterSteps >= 0 && messageSteps > quitAfterSteps ? 1 : 0;
                           }};
    }
    void Advance(int ms) { us += static_cast<int64_t>(ms) * 1000; }
};

TEST(FramePacing, PeriodsFollowTheFrameDivider) {
    FramePacing pacing;
    pacing.Begin(1, 0);
    EXPECT_EQ(pacing.basePeriod, 17);
    EXPECT_EQ(pacing.framePeriod, 17);
    // Taken from the exact period and not from the rounded one: three times 16.67 ms is 50, while
    // three times 17 would be 51.
    EXPECT_EQ(pacing.threePeriods, 50);
    EXPECT_EQ(pacing.durations[2], 17);
    pacing.Begin(2, 0);
    EXPECT_EQ(pacing.basePeriod, 33);
    EXPECT_EQ(pacing.threePeriods, 100);
}

TEST(FramePacing, RateOf54SpinsAndRateOf53DoesNot) {
    for (int rate : {53, 54}) {
        FakeClock clock;
        PacingClock c = clock.Make();
        FramePacing pacing;
        pacing.Begin(1, c.milliseconds());
        // Begin is given milliseconds only, so the microsecond start of the frame is set by hand.
        pacing.lastFrameStartCounter = clock.us;
        clock.Advance(5);
        int debt = 0;
        pacing.Pace(1.0f, rate, debt, c);
        if (rate == 54) {
            EXPECT_GT(clock.messageSteps, 0);
            ASSERT_EQ(clock.waits.size(), 1u);
            EXPECT_EQ(clock.waits[0], 11);  // 16 - 5 ms already spent
            // The wait ends at 16 ms and the spin covers the rest in steps of 50 µs, so the first
            // value above 16650 is 16700.
            EXPECT_GT(pacing.lastFrameStartCounter - (1000000), 16650);
        } else {
            EXPECT_EQ(clock.messageSteps, 0);
        }
        EXPECT_TRUE(pacing.drawThisFrame);
    }
}

TEST(FramePacing, ExactModeSpendsTheWaitDebtAndClearsIt) {
    FakeClock clock;
    PacingClock c = clock.Make();
    FramePacing pacing;
    pacing.Begin(1, c.milliseconds());
    pacing.lastFrameStartCounter = clock.us;
    clock.Advance(2);
    int debt = -10;
    pacing.Pace(1.0f, 60, debt, c);
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0], 4);  // -10 - 2 + 16
    EXPECT_EQ(debt, 0);
    // A closing window ends the spin at once.
    FakeClock closing;
    closing.quitAfterSteps = 0;
    PacingClock cc = closing.Make();
    pacing.Begin(1, cc.milliseconds());
    pacing.lastFrameStartCounter = closing.us;
    pacing.Pace(1.0f, 60, debt, cc);
    EXPECT_EQ(closing.messageSteps, 1);
}

// With a wait on window events the exact mode sleeps until 0.3 ms before the frame's time and
// spins only the rest; a frame that took longer than its time neither sleeps nor spins.
TEST(FramePacing, ExactModeSleepsUntilShortlyBeforeTheFrameAndSpinsOnlyTheRest) {
    const struct {
        int workMs;
        size_t sleeps;
        int maxSteps;  // message steps of 50 µs each
    } cases[] = {{0, 1, 8}, {5, 1, 8}, {11, 1, 8}, {20, 0, 1}};
    // The 0.3 ms left to spin are six steps of 50 µs, and the limit of 8 leaves room for the step
    // that passes the mark. After 20 ms of work the frame is already late, yet one message step
    // still runs, which gives 20050 µs.
    for (const auto& c : cases) {
        FakeClock clock;
        PacingClock paced = clock.Make();
        std::vector<int64_t> sleeps;
        // Make leaves this function unset, so the other tests take the wait in whole milliseconds.
        paced.waitForEvents = [&](int64_t us) {
            sleeps.push_back(us);
            clock.us += us;
        };
        FramePacing pacing;
        pacing.Begin(1, paced.milliseconds());
        const int64_t start = clock.us;
        pacing.lastFrameStartCounter = start;
        clock.Advance(c.workMs);
        int debt = 0;
        pacing.Pace(1.0f, 60, debt, paced);
        EXPECT_EQ(sleeps.size(), c.sleeps) << c.workMs;
        EXPECT_LE(clock.messageSteps, c.maxSteps) << c.workMs;
        const int64_t frame = pacing.lastFrameStartCounter - start;
        if (c.workMs < 16) {
            EXPECT_GT(frame, 16650) << c.workMs;
            EXPECT_LE(frame, 16700) << c.workMs;
        } else {
            EXPECT_EQ(frame, c.workMs * 1000 + 50) << c.workMs;
        }
    }
}

TEST(FramePacing, CoarseModeNeverSkipsTwoFramesInARow) {
    FakeClock clock;
    PacingClock c = clock.Make();
    FramePacing pacing;
    pacing.Begin(1, c.milliseconds());
    pacing.presentPending = true;
    int debt = 0;
    std::vector<bool> drawn;
    for (int pass = 0; pass < 4; ++pass) {
        clock.Advance(40);  // every pass far too slow
        // At 40 ms a pass is late against its 17 ms period and gets skipped, but the pass after a
        // skip is drawn however late it is. The draw also sets skipCount back to 0.
        pacing.Pace(1.0f, 30, debt, c);
        drawn.push_back(pacing.drawThisFrame);
        if (pacing.drawThisFrame) pacing.speedCredit = 0.0f;
    }
    EXPECT_EQ(drawn, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(pacing.skipCount, 0);
    EXPECT_TRUE(clock.waits.empty());
}

TEST(FramePacing, CoarseModeOnTimeEvensOutOverThreePeriods) {
    FakeClock clock;
    PacingClock c = clock.Make();
    FramePacing pacing;
    pacing.Begin(1, c.milliseconds());
    pacing.presentPending = true;
    int debt = 0;
    clock.Advance(10);
    pacing.Pace(1.0f, 40, debt, c);
    // Durations 10, 17, 17 leave 6 ms of the three periods (50 ms).
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0], 6);
    // The wait counts towards the frame, 10 + 6 ms, and is also noted as a debt of -6, which an
    // exact frame would take off its own wait.
    EXPECT_EQ(pacing.durations[0], 16);
    EXPECT_EQ(debt, -6);
    EXPECT_TRUE(pacing.drawThisFrame);
    // Without a pending present the lateness is taken as it is and nothing is waited.
    pacing.presentPending = false;
    clock.Advance(3);
    pacing.Pace(1.0f, 40, debt, c);
    EXPECT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(pacing.lateness, 3 - 17);
}

// Each pass adds the factor to the credit, and a frame is drawn once it reaches 1: 0.25, 0.5,
// 0.75, 1.0. Quarters are exact in floating point, so the fourth pass does not fall short.
TEST(FramePacing, SpeedFactorQuarterDrawsEveryFourthPass) {
    FakeClock clock;
    PacingClock c = clock.Make();
    FramePacing pacing;
    pacing.Begin(1, c.milliseconds());
    int debt = 0;
    std::vector<bool> drawn;
    for (int pass = 0; pass < 8; ++pass) {
        pacing.lastFrameStartCounter = clock.us;
        pacing.Pace(0.25f, 60, debt, c);
        drawn.push_back(pacing.drawThisFrame);
        if (pacing.drawThisFrame) pacing.speedCredit = 0.0f;  // the draw pass resets the credit
    }
    EXPECT_EQ(drawn, (std::vector<bool>{false, false, false, true, false, false, false, true}));
}

TEST(FramePacing, FastReplayPeriods) {
    struct Case {
        bool replay, decide, sub;
        int period;
    };
    // The period is shortened only when replay and decide are both set; sub then makes it 1
    // instead of 5, and has no effect without them.
    const Case cases[] = {{true, true, false, 5},
                          {true, true, true, 1},
                          {true, false, true, 17},
                          {false, true, true, 17}};
    for (const Case& c : cases) EXPECT_EQ(NextFramePeriod(17, c.replay, c.decide, c.sub), c.period);
}

TEST(FrameRateCounter, CountsTwoHalfSecondWindows) {
    FrameRateCounter counter;
    FrameRateResult r;
    int now = 5000;
    CountFrameRateAt(counter, false, now);  // the clocks start on first use
    // Integer division puts pass 60 at 500 ms and pass 120 at 1000 ms, so each half-second window
    // gets 60 passes and the rate is their sum. The last pass also completes a second.
    for (int i = 1; i <= 120; ++i) r = CountFrameRateAt(counter, true, now + i * 500 / 60);
    EXPECT_EQ(r.measuredFrameRate, 120);
    EXPECT_EQ(r.addedSeconds, 1);
    // Passes that are not counted leave the rate alone.
    r = CountFrameRateAt(counter, false, now + 1600);
    EXPECT_EQ(r.measuredFrameRate, 120);
}

TEST(FrameRateCounter, StallAddsWholeSecondsAndKeepsTheFraction) {
    FrameRateCounter counter;
    CountFrameRateAt(counter, true, 1000);
    // 2500 ms have passed since the clock started at 1000: two whole seconds are added, the
    // second's start moves to 3000, and 500 ms remain. At 3600 the fraction is therefore 600.
    FrameRateResult r = CountFrameRateAt(counter, true, 3500);
    EXPECT_EQ(r.addedSeconds, 2);
    EXPECT_EQ(r.secondFraction, 500);
    EXPECT_EQ(r.secondStart, 3000);
    r = CountFrameRateAt(counter, true, 3600);
    EXPECT_EQ(r.addedSeconds, 0);
    EXPECT_EQ(r.secondFraction, 600);
}

}  // namespace
