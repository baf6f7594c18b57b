// Timed changes: the value now at the edges of the int range and of the clock, and a change
// taken over by the next.
#include "core/tween.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace {

TEST(TweenTest, ValueNowIsCutTowardTheTargetWithoutOverflow) {
    struct Case {
        int target, start, remaining, total, now;
    };
    const Case cases[] = {
        {100, 0, 5, 10, 50},
        {10, 0, 1, 3, 7},  // 10 - 3.33: cut toward the target, not down
        {-10, 0, 1, 3, -7},
        {100, 0, -1, 10, 100},  // ended
        {100, 0, 0, 0, 100},
        {100, 0, 1, 0, 0},  // a total of 0 counts as 1
        {INT_MAX, INT_MIN, INT_MAX - 1, INT_MAX, INT_MIN + 3},
        {INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TweenNow(c.target, c.start, c.remaining, c.total), c.now)
            << c.target << " " << c.start << " " << c.remaining << "/" << c.total;
    }
    // Distances past 64 bits times a long change.
    const int64_t far = INT64_C(4000000000000000000);
    EXPECT_EQ(TweenNow(far, -far, INT_MAX, INT_MAX), -far);
    EXPECT_EQ(TweenNow(far, -far, INT_MAX / 2, INT_MAX - 1), 0);
    EXPECT_DOUBLE_EQ(TweenExactNow(10, 0, 1, 3), 10 - 10.0 / 3);
    EXPECT_DOUBLE_EQ(TweenExactNow(10, 0, 7, 0), -60);
}

TEST(TweenTest, RetargetStartsWhereTheChangeIsAndStepSettlesAtTheEnd) {
    Tween<int, 2> t{{100, -100}, {0, 0}, 5, 10};
    t.Retarget({0, 0}, 4);
    EXPECT_EQ(t.start[0], 50);
    EXPECT_EQ(t.start[1], -50);
    EXPECT_EQ(t.remaining, 4);
    EXPECT_EQ(t.total, 4);
    for (int frame = 1; frame <= 3; ++frame) t.Step();
    EXPECT_EQ(t.Now(0), 12);
    EXPECT_EQ(t.start[0], 50);
    t.Step();
    EXPECT_EQ(t.start[0], 0) << "the end settles the start";
    t.Step();
    EXPECT_EQ(t.remaining, 0);

    Tween<int> kept{{100}, {0}, 1, 1};
    EXPECT_TRUE(kept.CountDown());
    EXPECT_FALSE(kept.CountDown());
    EXPECT_EQ(kept.start[0], 0) << "a count down alone keeps the start";
    EXPECT_EQ(kept.Now(), 100);
}

}  // namespace
