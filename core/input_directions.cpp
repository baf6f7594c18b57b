// Directions and key repeat: which of the held directions wins, in keypad notation, and on
// which frames a held direction or decide/cancel key repeats.
#include <algorithm>

#include "core/input_state.h"

namespace {

// Pairs (up, down) and (left, right): the later-pressed key wins, and the other takes over
// when the winner is let go while it is still held.
void UpdateLatestPair(uint8_t& firstLatest, uint8_t& secondLatest, bool firstHeld, bool secondHeld, bool firstPressed,
                      bool secondPressed) {
    // Two keys of a pair pressed on the same frame go to the second one, since its test runs
    // later: down beats up and right beats left.
    if (firstPressed) firstLatest = 1, secondLatest = 0;
    if (secondPressed) secondLatest = 1, firstLatest = 0;
    if (firstLatest && !firstHeld) {
        firstLatest = 0;
        if (secondHeld) secondLatest = 1;
    }
    if (secondLatest && !secondHeld) {
        secondLatest = 0;
        if (firstHeld) firstLatest = 1;
    }
}

// With delay 20 and interval 5 this is true at counters 20, 25, 30 and so on. The interval must
// not be 0, which the caller ensures.
bool IsRepeatFrame(int counter, int delay, int interval) {
    return counter == delay || (counter > delay && (counter - delay) % interval == 0);
}

}  // namespace

// Expects this frame's held and pressed flags and the recorded decide and cancel keys to be set
// already, and one call per input update, because the latest flags, previous directions and
// counters carry over between calls.
void UpdateInputDirections(InputStateRecord& s, int repeatDelay, int repeatInterval, int divider) {
    const bool held[4] = {s.upHeld != 0, s.downHeld != 0, s.leftHeld != 0, s.rightHeld != 0};
    const bool pressed[4] = {s.upPressed != 0, s.downPressed != 0, s.leftPressed != 0, s.rightPressed != 0};
    UpdateLatestPair(s.upLatest, s.downLatest, held[0], held[1], pressed[0], pressed[1]);
    UpdateLatestPair(s.leftLatest, s.rightLatest, held[2], held[3], pressed[2], pressed[3]);

    int direction8 = 0;
    if (s.upLatest) direction8 = s.leftLatest ? 7 : s.rightLatest ? 9 : 8;
    else if (s.downLatest) direction8 = s.leftLatest ? 1 : s.rightLatest ? 3 : 2;
    else if (s.leftLatest) direction8 = 4;
    else if (s.rightLatest) direction8 = 6;

    // Four-way: a newly pressed direction wins alone; when the winner is let go, the next held
    // direction in a fixed order after it takes over.
    uint8_t* four[4] = {&s.fourWayUp, &s.fourWayDown, &s.fourWayLeft, &s.fourWayRight};
    for (int d = 0; d < 4; ++d) {
        if (!pressed[d]) continue;
        for (uint8_t* f : four) *f = 0;
        *four[d] = 1;
    }
    // Row d lists the opposite direction first, then the other axis: after left (2) come right, up
    // and down.
    static const int kNextAfter[4][3] = {{1, 2, 3}, {0, 2, 3}, {3, 0, 1}, {2, 0, 1}};
    for (int d = 0; d < 4; ++d) {
        if (!*four[d] || held[d]) continue;
        *four[d] = 0;
        if (s.fourWayUp || s.fourWayDown || s.fourWayLeft || s.fourWayRight) continue;
        for (int next : kNextAfter[d]) {
            if (held[next]) {
                *four[next] = 1;
                break;
            }
        }
    }
    static const int kKeypad[4] = {8, 2, 4, 6};
    s.direction4 = 0;
    s.pressedDirection = 0;
    for (int d = 0; d < 4; ++d) {
        if (*four[d]) s.direction4 = kKeypad[d];
        if (pressed[d]) s.pressedDirection = kKeypad[d];
    }

    const int vertical = s.upLatest ? 8 : s.downLatest ? 2 : 0;
    const int horizontal = s.leftLatest ? 4 : s.rightLatest ? 6 : 0;
    // A take-over counts as a press here: with up held, pressing down gives 2, and letting down go
    // gives 8 again. A return to neutral gives 0.
    s.verticalPressed = vertical != s.verticalDirection ? vertical : 0;
    s.horizontalPressed = horizontal != s.horizontalDirection ? horizontal : 0;
    s.verticalDirection = vertical;
    s.horizontalDirection = horizontal;

    // The floors of 1 keep the modulo from dividing by zero and keep counter 0 from being a repeat
    // frame.
    const int div = std::max(1, divider);
    const int delay = std::max(1, repeatDelay / div);
    const int interval = std::max(1, repeatInterval / div);
    s.change8 = direction8 != s.previousDirection8 ? direction8 : 0;
    ++s.repeatCounter;
    // The counter restarts at 0 on a change, so this comparison has to come before
    // previousDirection8 is overwritten.
    if (direction8 == 0 || direction8 != s.previousDirection8) s.repeatCounter = 0;
    s.previousDirection8 = direction8;
    s.direction8 = direction8;
    // Between repeat frames only fresh changes come out, so a new direction shows at once and then
    // pauses until the delay has passed.
    if (IsRepeatFrame(s.repeatCounter, delay, interval)) {
        s.repeat4 = s.direction4;
        s.repeat8 = direction8;
        s.verticalRepeat = vertical;
        s.horizontalRepeat = horizontal;
    } else {
        s.repeat4 = s.pressedDirection;
        s.repeat8 = s.change8;
        s.verticalRepeat = s.verticalPressed;
        s.horizontalRepeat = s.horizontalPressed;
    }

    // The first held frame counts as 1, not 0 as for directions, so with a delay of 20 the 20th
    // held frame is the first repeat.
    s.decideHeldFrames = s.recordedDecide ? s.decideHeldFrames + 1 : 0;
    s.cancelHeldFrames = s.recordedCancel ? s.cancelHeldFrames + 1 : 0;
    s.decideRepeat = s.decideHeldFrames > 0 && IsRepeatFrame(s.decideHeldFrames, delay, interval);
    s.cancelRepeat = s.cancelHeldFrames > 0 && IsRepeatFrame(s.cancelHeldFrames, delay, interval);
}
