#include <gtest/gtest.h>

#include <vector>

#include "core/input_state.h"

namespace {

// Feeds held directions frame by frame, with the pressed edges as UpdateInput computes them.
class Directions {
public:
    Directions(int delay, int interval, int divider) : delay_(delay), interval_(interval), divider_(divider) {}
    const InputStateRecord& Step(bool up, bool down, bool left, bool right, bool decide = false) {
        s_.upPressed = up && !s_.upHeld;
        s_.downPressed = down && !s_.downHeld;
        s_.leftPressed = left && !s_.leftHeld;
        s_.rightPressed = right && !s_.rightHeld;
        s_.upHeld = up, s_.downHeld = down, s_.leftHeld = left, s_.rightHeld = right;
        s_.recordedDecide = decide;
        UpdateInputDirections(s_, delay_, interval_, divider_);
        return s_;
    }

private:
    InputStateRecord s_;
    int delay_, interval_, divider_;
};

TEST(InputDirections, LaterPressedKeyOfAPairWins) {
    Directions d(16, 5, 1);
    EXPECT_EQ(d.Step(false, false, true, false).direction8, 4);
    const InputStateRecord& both = d.Step(false, false, true, true);
    EXPECT_EQ(both.direction8, 6);
    EXPECT_EQ(both.horizontalDirection, 6);
    EXPECT_EQ(both.horizontalPressed, 6);
    const InputStateRecord& back = d.Step(false, false, true, false);
    EXPECT_EQ(back.direction8, 4);
    EXPECT_EQ(back.direction4, 4);  // the winner was let go; left is the next held
    EXPECT_EQ(back.change8, 4);
    EXPECT_EQ(d.Step(false, false, false, false).direction8, 0);
}

TEST(InputDirections, DiagonalsAndTheFourWayWinner) {
    Directions d(16, 5, 1);
    d.Step(true, false, false, false);
    const InputStateRecord& s = d.Step(true, false, false, true);
    EXPECT_EQ(s.direction8, 9);
    EXPECT_EQ(s.direction4, 6);  // the one pressed last
    EXPECT_EQ(s.pressedDirection, 6);
    EXPECT_EQ(s.fourWayUp + s.fourWayDown + s.fourWayLeft + s.fourWayRight, 1);
    // Let go of right: up takes over (after right the order is left, up, down).
    EXPECT_EQ(d.Step(true, false, false, false).direction4, 8);
    d.Step(false, true, true, false);  // both newly pressed: the later in order (left) wins
    const InputStateRecord& t = d.Step(false, true, true, false);
    EXPECT_EQ(t.direction4, 4);
    EXPECT_EQ(t.direction8, 1);
    // Up and down pressed in one frame: down is the later pressed.
    Directions e(16, 5, 1);
    EXPECT_EQ(e.Step(true, true, false, false).direction8, 2);
}

// Frames on which the held direction or decide key repeats, for a press on frame `pressFrame`.
std::vector<int> RepeatFrames(int delay, int interval, int divider, bool decideKey, int pressFrame) {
    Directions d(delay, interval, divider);
    std::vector<int> frames;
    for (int frame = 0; frame <= 40; ++frame) {
        const bool held = frame >= pressFrame;
        const InputStateRecord& s = decideKey ? d.Step(false, false, false, false, held)
                                              : d.Step(false, held, false, false);
        if (decideKey ? s.decideRepeat : (s.repeat8 != 0 && frame != pressFrame)) frames.push_back(frame);
        if (!decideKey && frame > pressFrame) {
            const bool repeat = s.repeat8 != 0;
            EXPECT_EQ(s.repeat4, repeat ? 2 : 0) << frame;
            EXPECT_EQ(s.verticalRepeat, repeat ? 2 : 0) << frame;
        }
    }
    return frames;
}

TEST(InputDirections, RepeatFramesFollowDelayIntervalAndDivider) {
    struct Case {
        int delay, interval, divider;
        bool decide;
        int pressFrame;
        std::vector<int> expected;
    } cases[] = {
        {16, 5, 1, false, 0, {16, 21, 26, 31, 36}},
        {16, 5, 2, false, 0, {8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40}},
        {16, 5, 1, true, 1, {16, 21, 26, 31, 36}},
        {1, 1, 4, false, 0,
         [] {
             std::vector<int> all;
             for (int f = 1; f <= 40; ++f) all.push_back(f);
             return all;
         }()},  // both at least 1 after the division
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepeatFrames(c.delay, c.interval, c.divider, c.decide, c.pressFrame), c.expected)
            << c.delay << "/" << c.interval << "/" << c.divider << (c.decide ? " decide" : "");
    }
}

TEST(InputDirections, ChangingDirectionRestartsTheRepeat) {
    Directions d(4, 2, 1);
    for (int frame = 0; frame < 3; ++frame) d.Step(false, true, false, false);
    const InputStateRecord& turn = d.Step(false, true, true, false);  // 2 -> 1
    EXPECT_EQ(turn.change8, 1);
    EXPECT_EQ(turn.repeat8, 1);
    EXPECT_EQ(turn.repeatCounter, 0);
    for (int frame = 1; frame < 4; ++frame) EXPECT_EQ(d.Step(false, true, true, false).repeat8, 0) << frame;
    EXPECT_EQ(d.Step(false, true, true, false).repeat8, 1);
    // Releasing decide resets its held count.
    Directions e(16, 5, 1);
    e.Step(false, false, false, false, true);
    EXPECT_EQ(e.Step(false, false, false, false, true).decideHeldFrames, 2);
    EXPECT_EQ(e.Step(false, false, false, false, false).decideHeldFrames, 0);
}

}  // namespace
