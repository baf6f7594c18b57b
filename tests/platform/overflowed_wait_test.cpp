// What the user does during a long wait inside a command (a save flush on a slow disk): far more
// events than a wait keeps in order, and still no key or button stays held after it.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "platform/window.h"
#include "tests/support/test_window.h"

namespace {

constexpr int kKeyA = 30, kKeyDown = 208, kKeyLeft = 203;
constexpr int kLeftButton = 0, kRightButton = 1;
constexpr int kLeftButtonBit = 1, kRightButtonBit = 2;
// Well past what a wait keeps in order.
constexpr int kTaps = 2100;

class OverflowedWait : public testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartTestWindow()); }
    void TearDown() override { EndTestWindow(); }

    // The wait takes what SDL has every so often, as one waiting on the disk does.
    static void WaitStep() { ASSERT_EQ(ProcessMessagesIfDue(0), 0); }
    static void TapKeys(int key, int times) {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(InjectKeyEvent(key, true));
            ASSERT_TRUE(InjectKeyEvent(key, false));
            if (i % 256 == 0) WaitStep();
        }
        WaitStep();
    }
    static bool Held(int key) {
        uint8_t keys[kKeyIndexCount];
        TakeKeyboardState(keys);
        return keys[key] != 0;
    }
};

// Left held before the wait, `a` tapped 2,100 times, Left let go last: the hero must stop. A key
// pressed late in the wait and still down stays held.
TEST_F(OverflowedWait, KeysLetGoDuringTheWaitAreNotHeldAfterIt) {
    ASSERT_TRUE(InjectKeyEvent(kKeyLeft, true));
    ASSERT_EQ(ProcessMessages(), 0);
    ASSERT_TRUE(Held(kKeyLeft));

    ASSERT_NO_FATAL_FAILURE(TapKeys(kKeyA, kTaps));
    ASSERT_TRUE(InjectKeyEvent(kKeyLeft, false));
    ASSERT_TRUE(InjectKeyEvent(kKeyA, true));
    ASSERT_TRUE(InjectKeyEvent(kKeyDown, true));
    ASSERT_TRUE(InjectKeyEvent(kKeyA, false));
    WaitStep();
    ASSERT_EQ(ProcessMessages(), 0);

    EXPECT_FALSE(IsKeyHeld(kKeyLeft)) << "Left was let go during the wait";
    EXPECT_FALSE(IsKeyHeld(kKeyA)) << "a was let go during the wait";
    EXPECT_TRUE(IsKeyHeld(kKeyDown)) << "Down is still down";
    ASSERT_TRUE(InjectKeyEvent(kKeyDown, false));
    ASSERT_EQ(ProcessMessages(), 0);
    EXPECT_FALSE(IsKeyHeld(kKeyDown));
}

// The left button held while the wheel turns 4,200 clicks and let go: not held after the wait, and
// the wheel's turns all counted; the right button pressed in the wait stays held.
TEST_F(OverflowedWait, ButtonsLetGoDuringTheWaitAreNotHeldAndTheWheelKeepsItsTurns) {
    ASSERT_TRUE(InjectMouseMove(100, 100));
    ASSERT_TRUE(InjectMouseButton(kLeftButton, true));
    ASSERT_EQ(ProcessMessages(), 0);
    ASSERT_EQ(TakeMouseButtons(), kLeftButtonBit);

    for (int i = 0; i < 2 * kTaps; ++i) {
        ASSERT_TRUE(InjectMouseWheel(1));
        if (i % 512 == 0) WaitStep();
    }
    ASSERT_TRUE(InjectMouseButton(kLeftButton, false));
    ASSERT_TRUE(InjectMouseButton(kRightButton, true));
    WaitStep();
    ASSERT_EQ(ProcessMessages(), 0);

    EXPECT_EQ(TakeMouseButtons(), kRightButtonBit);
    EXPECT_EQ(TakeMouseWheel(), 2 * kTaps);
}

}  // namespace
