/*
 * Feeds made-up keyboard, mouse, touch and pad events to the platform and checks what the
 * game-side calls then report. An injected event counts only after ProcessMessages has run, so the
 * tests inject, step, then read. Held keys, buttons and touches last until released, while wheel
 * turns and pad taps are used up when taken. The fixture starts the platform with a 640 x 480
 * window for each of its tests; one test goes without it to see what the calls give when nothing
 * is started.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "tests/support/test_window.h"

namespace {

class HeadlessInput : public testing::Test {
protected:
    void SetUp() override {
        // The settings are shared and outlive a test, so they go back to their defaults before the
        // size is set, and all of it before the platform starts.
        PlatformScreenSettings() = ScreenModeSettings{};
        PlatformScreenSettings().width = 640;
        PlatformScreenSettings().height = 480;
        ASSERT_EQ(StartPlatform(), 0);
    }
    void TearDown() override {
        ShutdownPlatform();
        // One test closes the window, and that state must not reach the next test in the same
        // process.
        ForgetClosedWindow();
    }

    // The indexes come out in rising order whatever order the keys were pressed in, so expected
    // lists must be sorted.
    static std::vector<int> HeldKeys() {
        uint8_t keys[kKeyIndexCount];
        TakeKeyboardState(keys);
        std::vector<int> held;
        for (int i = 0; i < kKeyIndexCount; ++i)
            if (keys[i]) held.push_back(i);
        return held;
    }
};

TEST_F(HeadlessInput, PhysicalKeysGetTheKitKeyIndex) {
    struct Case {
        const char* keyName;
        int keyIndex;
    };
    // clang-format off
    const Case cases[] = {
        {"Escape", 1},      {"1", 2},           {"0", 11},           {"Backspace", 14},
        {"Tab", 15},        {"Q", 16},          {"Return", 28},      {"Left Ctrl", 29},
        {"A", 30},          {"Left Shift", 42}, {"Z", 44},           {"X", 45},
        {"C", 46},          {"Right Shift", 54}, {"Left Alt", 56},   {"Space", 57},
        {"F1", 59},         {"F10", 68},        {"ScrollLock", 70},  {"Keypad 8", 72},
        {"Keypad 2", 80},   {"Keypad 0", 82},   {"F11", 87},         {"F12", 88},
        {"Keypad Enter", 156}, {"Right Ctrl", 157}, {"PrintScreen", 183}, {"Right Alt", 184},
        {"Pause", 197},     {"Home", 199},      {"Up", 200},         {"Left", 203},
        {"Right", 205},     {"Down", 208},      {"Insert", 210},     {"Delete", 211},
        {"Left GUI", 219},  {"Right GUI", 220},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyName);
        ASSERT_TRUE(InjectNamedKeyEvent(c.keyName, true));
        EXPECT_EQ(ProcessMessages(), 0);
        // Comparing the whole list also shows that no other key went down. The release below keeps
        // this key out of the next case's list.
        EXPECT_EQ(HeldKeys(), std::vector<int>{c.keyIndex});
        EXPECT_TRUE(IsKeyHeld(c.keyIndex));
        ASSERT_TRUE(InjectNamedKeyEvent(c.keyName, false));
        ProcessMessages();
        EXPECT_TRUE(HeldKeys().empty());
    }
}

TEST_F(HeadlessInput, KeysByIndexAndFocus) {
    EXPECT_TRUE(InjectKeyEvent(200, true));
    EXPECT_TRUE(InjectKeyEvent(44, true));
    EXPECT_FALSE(InjectKeyEvent(0, true));  // no key has index 0
    EXPECT_FALSE(InjectKeyEvent(300, true));
    EXPECT_FALSE(IsKeyHeld(200));  // nothing before the message step
    ProcessMessages();
    // 200 was pressed first but is listed last, as HeldKeys goes by index.
    EXPECT_EQ(HeldKeys(), (std::vector<int>{44, 200}));
    // Indexes just outside 0 to 255 read as not held.
    EXPECT_FALSE(IsKeyHeld(-1));
    EXPECT_FALSE(IsKeyHeld(256));

    // Losing the focus drops every held key: their release goes to another window.
    EXPECT_TRUE(IsWindowActive());
    InjectFocusEvent(false);
    ProcessMessages();
    EXPECT_FALSE(IsWindowActive());
    EXPECT_TRUE(HeldKeys().empty());
    InjectFocusEvent(true);
    ProcessMessages();
    EXPECT_TRUE(IsWindowActive());
}

TEST_F(HeadlessInput, ClosingTheWindowEndsTheMessageStep) {
    EXPECT_FALSE(IsWindowClosing());
    ASSERT_TRUE(InjectWindowCloseEvent());
    // A non-zero result is the sign to stop; the other tests see 0 while the window is open.
    EXPECT_NE(ProcessMessages(), 0);
    EXPECT_TRUE(IsWindowClosing());
    EXPECT_NE(ProcessMessages(), 0);  // and keeps saying so
}

TEST_F(HeadlessInput, MouseMapsThroughThePresentationRect) {
    // A 320 x 120 screen in the 640 x 480 window: doubled, with 120-pixel bars above and below.
    std::vector<uint32_t> screen(320 * 120, 0xFF000000u);
    // The mapping depends on the size of the screen last presented, so this comes before any mouse
    // move. The last argument is the row length in bytes.
    ASSERT_EQ(PresentPixels(screen.data(), 320, 120, 320 * 4), 0);
    struct Case {
        int windowX, windowY, gameX, gameY;
    };
    // The game point is (x / 2, (y - 120) / 2), rounded down: window row 119 gives -1, where
    // cutting towards zero would give 0 and put the bar on the screen's first row. Points in the
    // bars are not held to the screen, so row 479 gives 179 though the last screen row is 119.
    const Case cases[] = {
        {0, 120, 0, 0},    {639, 359, 319, 119}, {1, 121, 0, 0},    {320, 240, 160, 60},
        {10, 100, 5, -10}, {10, 119, 5, -1},     {10, 360, 5, 120}, {639, 479, 319, 179},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.windowX << "," << c.windowY);
        ASSERT_TRUE(InjectMouseMove(c.windowX, c.windowY));
        ProcessMessages();
        // No case expects -99, so a call that left the values unwritten would fail.
        int x = -99, y = -99;
        GetMousePosition(x, y);
        EXPECT_EQ(x, c.gameX);
        EXPECT_EQ(y, c.gameY);
    }
}

TEST_F(HeadlessInput, MouseButtonsAndWheel) {
    EXPECT_EQ(TakeMouseButtons(), 0);
    InjectMouseButton(0, true);
    InjectMouseButton(2, true);
    EXPECT_FALSE(InjectMouseButton(3, true));
    ProcessMessages();
    // Button n is bit 1 << n. Button 2 stays down through both reads, so its 4 is in the second
    // result too.
    EXPECT_EQ(TakeMouseButtons(), 1 | 4);
    InjectMouseButton(0, false);
    InjectMouseButton(1, true);
    ProcessMessages();
    EXPECT_EQ(TakeMouseButtons(), 2 | 4);

    InjectMouseWheel(1);
    InjectMouseWheel(2);
    InjectMouseWheel(-1);
    ProcessMessages();
    // Turns within one step add up: 1 + 2 - 1 = 2.
    EXPECT_EQ(TakeMouseWheel(), 2);
    EXPECT_EQ(TakeMouseWheel(), 0);  // taken once
}

// Fingers are listed in the order they touched, at their game-screen point, until lifted; a
// cursor placed by the game is where the mouse reads.
TEST_F(HeadlessInput, TouchesAndThePlacedCursor) {
    EXPECT_EQ(GetTouchCount(), 0);
    // Touch positions are fractions of the 640 x 480 area: 0.5 and 0.25 give 320 and 120. A
    // fraction of 1.0 gives 480, one past the last row, and is not held back.
    ASSERT_TRUE(InjectTouch(7, 0.5, 0.25, true));
    ASSERT_TRUE(InjectTouch(-9, 0.1, 1.0, true));
    ProcessMessages();
    ASSERT_EQ(GetTouchCount(), 2);
    TouchPoint touch;
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.id, 7);
    EXPECT_EQ(touch.x, 320);
    EXPECT_EQ(touch.y, 120);
    ASSERT_TRUE(GetTouch(1, touch));
    EXPECT_EQ(touch.id, -9);
    EXPECT_EQ(touch.x, 64);
    EXPECT_EQ(touch.y, 480);
    // Lifting the first finger moves the other from place 1 to place 0, so a finger is followed by
    // its id and not by its place in the list.
    InjectTouch(7, 0.5, 0.25, false);
    ProcessMessages();
    ASSERT_EQ(GetTouchCount(), 1);
    ASSERT_TRUE(GetTouch(0, touch));
    EXPECT_EQ(touch.id, -9);
    EXPECT_FALSE(GetTouch(1, touch));
    EXPECT_FALSE(GetTouch(-1, touch));

    SetMousePosition(100, 50);
    ProcessMessages();
    int x = -1, y = -1;
    GetMousePosition(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

// Needs the platform to be stopped, which the fixture's TearDown sees to when its tests run
// earlier in the process.
TEST(InputWithoutWindow, InjectionNeedsAStartedPlatform) {
    EXPECT_FALSE(InjectKeyEvent(28, true));
    EXPECT_FALSE(InjectMouseMove(1, 1));
    EXPECT_EQ(AttachVirtualPad(kPadXbox360), -1);
    EXPECT_EQ(GetPadCount(), 0);
    PadState state;
    // Set so that the check below proves a failed read still resets the state. A hat at rest is
    // -1, since 0 would mean up.
    state.x = 5;
    EXPECT_FALSE(GetPadState(0, state));
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.hats[0], -1);
    EXPECT_EQ(GetPadType(0), -1);
    EXPECT_EQ(GetPadBits(0), 0u);
}

TEST_F(HeadlessInput, XboxStylePadButtonsSticksAndHat) {
    // This id is for the calls that drive the virtual pad; the calls that read pads take a place
    // in the pad list, here 0.
    const int id = AttachVirtualPad(kPadXbox360);
    ASSERT_GE(id, 0);
    ProcessMessages();
    ASSERT_EQ(GetPadCount(), 1);
    EXPECT_EQ(GetPadType(0), kPadXbox360);
    EXPECT_FALSE(GetPadName(0).empty());

    SetVirtualPadButton(id, kVPadSouth, true);
    SetVirtualPadButton(id, kVPadStart, true);
    // The d-pad shows up as the hat, in hundredths of a degree clockwise from up: up with right is
    // 4500.
    SetVirtualPadButton(id, kVPadUp, true);
    SetVirtualPadButton(id, kVPadRight, true);
    SetVirtualPadAxis(id, kVPadLeftX, -32768);
    SetVirtualPadAxis(id, kVPadLeftY, 3000);  // inside the dead zone
    SetVirtualPadAxis(id, kVPadRightTrigger, 32767);
    ProcessMessages();

    PadState state;
    ASSERT_TRUE(GetPadState(0, state));
    EXPECT_EQ(state.buttons[0], 128);  // button 1: the lower face button
    EXPECT_EQ(state.buttons[7], 128);  // button 8: start
    EXPECT_EQ(state.buttons[1], 0);
    // The axis is scaled to -1000 to 1000, while leftStickX below keeps the raw value.
    EXPECT_EQ(state.x, -1000);
    EXPECT_EQ(state.y, 0);
    EXPECT_EQ(state.hats[0], 4500);
    EXPECT_TRUE(state.hasControllerLayout);
    EXPECT_EQ(state.controllerButtons[0], 1);   // d-pad up
    EXPECT_EQ(state.controllerButtons[12], 1);  // south
    EXPECT_EQ(state.rightTrigger, 255);
    EXPECT_EQ(state.leftTrigger, 0);
    EXPECT_EQ(state.leftStickX, -32768);

    const uint32_t bits = GetPadBits(0);
    // Left comes from the stick, right and up from the d-pad; opposite directions do not cancel
    // out. PadButtonBit counts buttons from 1, the buttons array from 0. The pulled right trigger
    // adds no bit on this pad.
    EXPECT_EQ(bits, kPadBitLeft | kPadBitRight | kPadBitUp | PadButtonBit(1) | PadButtonBit(8));

    SetPadDeadZone(0, 0.0);
    ASSERT_TRUE(GetPadState(0, state));
    // 3000 * 1000 / 32767 is 91 in whole numbers. No message step comes between, so the dead zone
    // is applied when the state is read.
    EXPECT_EQ(state.y, 3000 * 1000 / 32767);

    DetachVirtualPad(id);
    ProcessMessages();
    EXPECT_EQ(GetPadCount(), 0);
}

TEST_F(HeadlessInput, PadLayoutFollowsThePadKind) {
    struct Case {
        int padType;
        int faceButton;  // pressed
        int expectedButton;
        bool controllerLayout;
    };
    const Case cases[] = {
        {kPadDualShock4, kVPadWest, 1, false},   // square comes first
        {kPadDualShock4, kVPadSouth, 2, false},  // cross second
        {kPadSwitchPro, kVPadSouth, 1, false},
        {kPadSwitchPro, kVPadNorth, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.padType << " " << c.faceButton);
        const int id = AttachVirtualPad(c.padType);
        ASSERT_GE(id, 0);
        ProcessMessages();
        SetVirtualPadButton(id, c.faceButton, true);
        // Pulled in each case, to show that on these pads the trigger is also a numbered button.
        SetVirtualPadAxis(id, kVPadLeftTrigger, 32767);
        ProcessMessages();
        ASSERT_EQ(GetPadCount(), 1);
        EXPECT_EQ(GetPadType(0), c.padType);
        PadState state;
        ASSERT_TRUE(GetPadState(0, state));
        EXPECT_EQ(state.hasControllerLayout, c.controllerLayout);
        EXPECT_EQ(state.buttons[c.expectedButton - 1], 128);
        EXPECT_EQ(state.buttons[6], 128);  // the left trigger is button 7 on these pads
        EXPECT_EQ(GetPadBits(0), PadButtonBit(c.expectedButton) | PadButtonBit(7));
        // Each case expects its pad to be the only one and at place 0, so this one has to be gone
        // before the next is attached.
        DetachVirtualPad(id);
        ProcessMessages();
    }
}

// A button pressed and let go between two updates reads as held until the update takes it, as
// a key or a mouse button does; one held across the take and let go after it reads up. It was
// lost: only whether a button was down at the read counted.
TEST_F(HeadlessInput, APadTapBetweenTwoUpdatesReadsHeldOnce) {
    const int id = AttachVirtualPad(kPadXbox360);
    ASSERT_GE(id, 0);
    ProcessMessages();
    PadState state;
    SetVirtualPadButton(id, kVPadSouth, true);
    ProcessMessages();
    // The release gets its own message step, so by the time of the read the button is already up
    // and only the kept tap can report it.
    SetVirtualPadButton(id, kVPadSouth, false);
    ProcessMessages();
    ASSERT_TRUE(GetPadState(0, state));
    EXPECT_EQ(state.buttons[0], 128);
    EXPECT_EQ(state.controllerButtons[12], 1);
    EXPECT_EQ(GetPadBits(0), PadButtonBit(1)) << "every read of one update sees the tap";
    // Ends the update as far as pads go: reads before it agree with each other, and reads after it
    // see only what is still down.
    TakePadTaps();
    ASSERT_TRUE(GetPadState(0, state));
    EXPECT_EQ(state.buttons[0], 0) << "taken once";

    SetVirtualPadButton(id, kVPadSouth, true);
    ProcessMessages();
    // This take uses up the press while the button is still down, so the release that follows
    // leaves no tap to report.
    TakePadTaps();
    SetVirtualPadButton(id, kVPadSouth, false);
    ProcessMessages();
    ASSERT_TRUE(GetPadState(0, state));
    EXPECT_EQ(state.buttons[0], 0) << "held across the take, then let go";
    DetachVirtualPad(id);
    ProcessMessages();
}

}  // namespace
