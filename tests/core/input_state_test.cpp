/*
 * Drives UpdateInput through a real platform window with injected keyboard, mouse and virtual pad
 * events, then checks the fields of g_CoreState.inputState. A test injects events, Frame passes
 * them on and runs one update, and the update derives held states, one-frame edges, directions and
 * pointer values from them. Simulated inputs and replays enter the same update without a device.
 * Injected keys and buttons stay down until they are released, so later steps of a test often
 * depend on what an earlier step left held.
 */
#include "core/input_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_key_config.h"
#include "core/input_replay.h"
#include "core/process_settings.h"

namespace {

// Owns the platform for each test. The screen and replay settings are globals outside the core
// state, so they are set by hand beside the reset.
class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetThroughCore();
        g_ScreenWidth = 640, g_ScreenHeight = 480, g_ScreenScale = 1, g_UpdateDivider = 1;
        g_ReplayPlaying = 0, g_ReplayStopRequested = 0;
        PlatformScreenSettings() = ScreenModeSettings{};
        ASSERT_EQ(StartPlatform(), 0);
        // One idle frame first, so that the edges a test checks are measured from a settled state
        // with nothing held.
        Frame();
    }
    void TearDown() override {
        // pad_ is -1 unless AttachPad ran, so tests without a pad detach nothing.
        if (pad_ != -1) DetachVirtualPad(pad_);
        ResetThroughCore();
        ShutdownPlatform();
        ShutdownGraphics();
        // The mouse test leaves the scale at 2, and the core reset is not relied on to undo it.
        g_ScreenScale = 1;
    }
    // Messages are handled before the update; the other way round an injected event would show up
    // one frame late.
    void Frame() {
        ProcessMessages();
        UpdateInput();
    }
    // The button events carry the position the platform knows, so the move is applied first.
    void MoveMouse(int x, int y) {
        // A failed ASSERT leaves this helper only; the test that called it goes on.
        ASSERT_TRUE(InjectMouseMove(x, y));
        ProcessMessages();
    }
    void Key(int index, bool down) { ASSERT_TRUE(InjectKeyEvent(index, down)); }
    void AttachPad(int type) {
        pad_ = AttachVirtualPad(type);
        ASSERT_NE(pad_, -1);
        // Runs a frame with the pad attached and at rest before a test moves anything on it.
        Frame();
    }
    int pad_ = -1;
};

TEST_F(InputStateTest, DecideAndMouseEdgesAndFunctionKeys) {
    EXPECT_EQ(g_CoreState.inputState.recordedDecide, 0);

    Key(28, true);  // Enter
    Frame();
    EXPECT_EQ(g_CoreState.inputState.recordedDecide, 1);
    EXPECT_EQ(g_CoreState.inputState.recordedDecidePressed, 1);
    EXPECT_EQ(g_CoreState.inputState.enterHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.enterPressed, 1);
    // No new event arrives, so the key is still held, but the press edge has passed.
    Frame();
    EXPECT_EQ(g_CoreState.inputState.recordedDecide, 1);
    EXPECT_EQ(g_CoreState.inputState.recordedDecidePressed, 0);
    Key(28, false);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.recordedDecide, 0);

    MoveMouse(10, 10);
    InjectMouseButton(0, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.mouseLeftHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.mouseLeftPressed, 1);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.mouseLeftPressed, 0);
    // No frame follows at once; this release is handled together with the function keys below,
    // which is why the left button is checked as up there.
    InjectMouseButton(0, false);

    Key(87, true);
    Key(88, true);
    Key(68, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.f11Held, 1);
    EXPECT_EQ(g_CoreState.inputState.f12Held, 1);
    EXPECT_EQ(g_CoreState.inputState.f10Pressed, 1);
    EXPECT_EQ(g_CoreState.inputState.mouseLeftHeld, 0);
    // F10 alone is let go. Its release edge lasts one frame, while F11, still down, must not give
    // a second press.
    Key(68, false);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.f10Held, 0);
    EXPECT_EQ(g_CoreState.inputState.f10Released, 1);
    EXPECT_EQ(g_CoreState.inputState.f11Pressed, 0);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.f10Released, 0);
}

// The physical keys as a real keyboard names them reach the game's key numbering and the
// default decide (Z), cancel (X) and sub (C) keys.
TEST_F(InputStateTest, NamedKeysGiveTheBasicKeysAndDirections) {
    // clang-format off
    struct Case {
        // The name is what the platform calls the key, keyIndex the game's number for it, and
        // field the basic input it should turn on. Several keys share one field, as Z, Space and
        // Keypad Enter do for decide.
        const char* name;
        int keyIndex;
        uint8_t InputStateRecord::*field;
    } cases[] = {
        {"Z", 44, &InputStateRecord::decideHeld},      {"Space", 57, &InputStateRecord::decideHeld},
        {"Keypad Enter", 156, &InputStateRecord::decideHeld},
        {"X", 45, &InputStateRecord::cancelHeld},      {"Escape", 1, &InputStateRecord::cancelHeld},
        {"Backspace", 14, &InputStateRecord::cancelHeld}, {"Insert", 210, &InputStateRecord::cancelHeld},
        {"Keypad 0", 82, &InputStateRecord::cancelHeld},
        {"C", 46, &InputStateRecord::subHeld},         {"Left Shift", 42, &InputStateRecord::subHeld},
        {"Right Shift", 54, &InputStateRecord::subHeld},
        {"Up", 200, &InputStateRecord::upHeld},        {"Keypad 8", 72, &InputStateRecord::upHeld},
        {"Down", 208, &InputStateRecord::downHeld},    {"Left", 203, &InputStateRecord::leftHeld},
        {"Right", 205, &InputStateRecord::rightHeld},  {"Keypad 6", 77, &InputStateRecord::rightHeld},
        {"Left Ctrl", 29, &InputStateRecord::ctrlHeld}, {"Right Alt", 184, &InputStateRecord::altHeld},
        {"PrintScreen", 183, &InputStateRecord::printScreenHeld},
        {"Pause", 197, &InputStateRecord::printScreenHeld},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(InjectNamedKeyEvent(c.name, true));
        Frame();
        EXPECT_EQ(g_CoreState.inputState.keyboard[c.keyIndex], 1);
        EXPECT_EQ(g_CoreState.inputState.*c.field, 1);
        // Let go before the next case, or a key sharing the field would pass on the strength of
        // the earlier one.
        ASSERT_TRUE(InjectNamedKeyEvent(c.name, false));
        Frame();
        EXPECT_EQ(g_CoreState.inputState.*c.field, 0);
    }
}

TEST_F(InputStateTest, ConfiguredKeysReplaceTheDefaults) {
    SetKeyConfig(100 + 30, 0, true, nullptr);  // A decides
    // Z is pressed first and stays down, so the later decide can only come from A.
    Key(44, true);                             // Z no longer does
    Frame();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
    Key(30, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.decidePressed, 1);
    // Both releases and the next press of A are handled in a single frame further down.
    Key(30, false);
    Key(44, false);

    // Setting cancel to the decide key swaps them.
    SetKeyConfig(130, 1, true, nullptr);
    // Decide held 130 and cancel 145, so decide gets X and the A key now cancels.
    EXPECT_EQ(g_CoreState.systemState.decideKey, 145);
    Key(30, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.cancelHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
}

TEST_F(InputStateTest, SimulatedInputsLastOneUpdate) {
    // Nothing is injected here; the fields are written straight into the state, so UpdateInput is
    // called without handling messages.
    g_CoreState.inputState.simulatedDecide = 1;
    g_CoreState.inputState.simulatedLeft = 1;
    g_CoreState.inputState.simulatedKeys[30] = 1;
    g_CoreState.inputState.simulatedKeys[28] = 1;
    g_CoreState.inputState.simulatedMouseX = 100;
    g_CoreState.inputState.simulatedMouseY = 50;
    g_CoreState.inputState.simulatedMouseLeft = 1;
    // The wheel has a flag beside its value, and both are set here to have -3 taken up.
    g_CoreState.inputState.simulatedWheelSet = 1;
    g_CoreState.inputState.simulatedWheel = -3;
    UpdateInput();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.leftHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.direction8, 4);
    EXPECT_EQ(g_CoreState.inputState.keyboard[30], 1);
    // A simulated Enter is also noted separately, and the note is gone again after the next
    // update.
    EXPECT_EQ(g_CoreState.inputState.simulatedEnterKept, 1);
    EXPECT_EQ(g_CoreState.inputState.enterHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.mouseX, 100);
    EXPECT_EQ(g_CoreState.inputState.mouseY, 50);
    EXPECT_EQ(g_CoreState.inputState.mouseLeftHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.wheel, -3);
    // All consumed.
    EXPECT_EQ(g_CoreState.inputState.simulatedDecide, 0);
    EXPECT_EQ(g_CoreState.inputState.simulatedKeys[30], 0);
    // The pointer goes back to a marker value instead of 0, because 0 is a valid coordinate.
    EXPECT_EQ(g_CoreState.inputState.simulatedMouseX, kNoSimulatedValue);
    EXPECT_EQ(g_CoreState.inputState.simulatedWheelSet, 0);
    // With the simulated fields used up and no device touched, a second update must find
    // everything released.
    UpdateInput();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.leftHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.keyboard[30], 0);
    EXPECT_EQ(g_CoreState.inputState.simulatedEnterKept, 0);
    EXPECT_EQ(g_CoreState.inputState.mouseLeftHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.wheel, 0);
}

TEST_F(InputStateTest, EnableSwitchesBlockDevicesButNotSimulation) {
    // Two kinds of switch are tried: a basic one blocks an input such as decide whatever key feeds
    // it, and a key switch blocks a single key.
    g_CoreState.inputState.basicEnabled[kSwitchDecide] = 0;
    g_CoreState.inputState.basicEnabled[kSwitchUp] = 0;
    g_CoreState.inputState.keyEnabled[30] = 0;
    Key(28, true);
    Key(200, true);
    Key(30, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.upHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.keyboard[30], 0);
    // The raw table still shows A as down, while the filtered one does not. Enter passes its own
    // key switch, so it stays visible in the keyboard table even though decide is blocked.
    EXPECT_EQ(g_CoreState.inputState.rawKeyboard[30], 1);
    EXPECT_EQ(g_CoreState.inputState.keyboard[28], 1);

    // The switches are still off, yet simulated inputs get through, for basic inputs and single
    // keys alike.
    g_CoreState.inputState.simulatedDecide = 1;
    g_CoreState.inputState.simulatedUp = 1;
    g_CoreState.inputState.simulatedKeys[30] = 1;
    UpdateInput();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.upHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.keyboard[30], 1);

    // A switched-off key also stops the basic keys it feeds.
    g_CoreState.inputState.basicEnabled[kSwitchDecide] = 1;
    // Enter is still physically down from above, and with the decide switch on again only its own
    // key switch holds it back.
    g_CoreState.inputState.keyEnabled[28] = 0;
    Frame();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
}

TEST_F(InputStateTest, ResetRestoresTheRestState) {
    // Fields of different kinds are spoiled first, switches, pending simulation, directions,
    // pointer and hat, so that a reset that skipped one of them would show.
    g_CoreState.inputState.basicEnabled[kSwitchMouse] = 0;
    g_CoreState.inputState.keyEnabled[5] = 0;
    g_CoreState.inputState.simulatedKeys[5] = 1;
    g_CoreState.inputState.direction8 = 8;
    g_CoreState.inputState.mouseX = 7;
    g_CoreState.inputState.rawHat = 9000;
    g_CoreState.inputState.hatTrusted = 0;
    ResetThroughCore();
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchMouse], 1);
    EXPECT_EQ(g_CoreState.inputState.keyEnabled[5], 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedKeys[5], 0);
    EXPECT_EQ(g_CoreState.inputState.direction8, 0);
    EXPECT_EQ(g_CoreState.inputState.mouseX, 0);
    // The hat rests at -1, since 0 already means up.
    EXPECT_EQ(g_CoreState.inputState.rawHat, -1);
    EXPECT_EQ(g_CoreState.inputState.lastCardinalHat, -1);
    EXPECT_EQ(g_CoreState.inputState.hat4Way, -1);
    EXPECT_EQ(g_CoreState.inputState.hatTrusted, 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedMouseX, kNoSimulatedValue);
    EXPECT_EQ(g_CoreState.inputState.simulatedWheel, kNoSimulatedValue);
    for (uint8_t on : g_CoreState.inputState.basicEnabled) EXPECT_EQ(on, 1);
}

TEST_F(InputStateTest, ArrowKeysLaterPressedWins) {
    // Directions are numbered as on a numeric keypad: 4 left, 6 right, 8 up, 2 down, and 7 for up
    // and left together.
    Key(203, true);  // left
    Frame();
    EXPECT_EQ(g_CoreState.inputState.direction8, 4);
    EXPECT_EQ(g_CoreState.inputState.pressedDirection, 4);
    EXPECT_EQ(g_CoreState.inputState.change8, 4);
    Key(205, true);  // right while left is held
    Frame();
    EXPECT_EQ(g_CoreState.inputState.direction8, 6);
    // Left was never let go, so it takes over again without a new press.
    Key(205, false);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.direction8, 4);
    Key(200, true);  // up
    Frame();
    EXPECT_EQ(g_CoreState.inputState.direction8, 7);
    // The eight-way value joins both axes into 7, while the four-way value has to choose and takes
    // up, the key pressed last.
    EXPECT_EQ(g_CoreState.inputState.direction4, 8);
    EXPECT_EQ(g_CoreState.inputState.verticalDirection, 8);
    EXPECT_EQ(g_CoreState.inputState.horizontalDirection, 4);
}

TEST_F(InputStateTest, MouseButtonsCountOnlyWhenPressedInsideTheScreen) {
    MoveMouse(700, 100);  // right of the 640-pixel screen
    InjectMouseButton(0, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.mouseLeftHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.rawMouseX, 700);
    // The position is clamped to the width itself, so 640 and not 639 is the largest value; the
    // raw position keeps 700.
    EXPECT_EQ(g_CoreState.inputState.mouseX, 640);
    InjectMouseButton(0, false);
    Frame();

    MoveMouse(300, 200);
    InjectMouseButton(2, true);  // middle
    Frame();
    EXPECT_EQ(g_CoreState.inputState.mouseMiddleHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.mouseMiddlePressed, 1);
    // Whether a button counts is decided where it was pressed, so a drag that leaves the screen
    // does not end it.
    MoveMouse(-30, 600);  // dragged out: still held, position clamped
    Frame();
    EXPECT_EQ(g_CoreState.inputState.mouseMiddleHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.mouseX, 0);
    EXPECT_EQ(g_CoreState.inputState.mouseY, 480);
    // The movement is measured between clamped positions: 0 - 300 = -300 and 480 - 200 = 280, not
    // the raw -330 and 400.
    EXPECT_EQ(g_CoreState.inputState.mouseDX, -300);
    EXPECT_EQ(g_CoreState.inputState.mouseDY, 280);
    InjectMouseButton(2, false);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.mouseMiddleHeld, 0);

    InjectMouseWheel(2);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.wheel, 2);
    // The wheel reports the turn since the last update, so a frame without an event brings it back
    // to 0.
    Frame();
    EXPECT_EQ(g_CoreState.inputState.wheel, 0);

    // A doubled 320 x 240 game: positions in game pixels.
    g_ScreenScale = 2;
    MoveMouse(300, 200);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.mouseX, 150);
    EXPECT_EQ(g_CoreState.inputState.mouseY, 100);
}

// A key tapped or a button clicked between two updates (a touchpad's tap, a quick click) is held
// for one update, so "pressed" sees it; a press already seen is not seen again at its release.
TEST_F(InputStateTest, TapsBetweenTwoUpdatesCountForOneUpdate) {
    const InputStateRecord& in = g_CoreState.inputState;
    // The pointer has to be inside the screen, or the clicks below would not count at all.
    MoveMouse(100, 100);
    struct Tap {
        // Each tap is a function pointer, so keys and mouse buttons run through the same steps;
        // the lambdas capture nothing, which lets them convert to one.
        const char* name;
        void (*press)(bool down);
        uint8_t InputStateRecord::*held;
        uint8_t InputStateRecord::*pressed;
    };
    const Tap taps[] = {
        {"Enter", [](bool down) { InjectKeyEvent(28, down); }, &InputStateRecord::decideHeld,
         &InputStateRecord::decidePressed},
        {"Escape", [](bool down) { InjectKeyEvent(1, down); }, &InputStateRecord::cancelHeld,
         &InputStateRecord::cancelPressed},
        {"F4", [](bool down) { InjectKeyEvent(62, down); }, &InputStateRecord::f4Held, &InputStateRecord::f4Pressed},
        {"left click", [](bool down) { InjectMouseButton(0, down); }, &InputStateRecord::mouseLeftHeld,
         &InputStateRecord::mouseLeftPressed},
        {"right click", [](bool down) { InjectMouseButton(1, down); }, &InputStateRecord::mouseRightHeld,
         &InputStateRecord::mouseRightPressed},
    };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.name);
        // Press and release both arrive before the update, so the key is already up when it runs
        // and the press has to have been remembered.
        tap.press(true);
        tap.press(false);
        Frame();
        EXPECT_EQ(in.*tap.held, 1);
        EXPECT_EQ(in.*tap.pressed, 1);
        Frame();
        EXPECT_EQ(in.*tap.held, 0);
        EXPECT_EQ(in.*tap.pressed, 0);

        // Held over an update, then let go: held once, never again.
        tap.press(true);
        // This press has been seen by an update. If it stayed remembered, the release would
        // wrongly produce a second held frame.
        Frame();
        EXPECT_EQ(in.*tap.pressed, 1);
        tap.press(false);
        Frame();
        EXPECT_EQ(in.*tap.held, 0);
        EXPECT_EQ(in.*tap.pressed, 0);
    }

    // A click while the game does not read the mouse is not seen once it does again.
    g_CoreState.inputState.basicEnabled[kSwitchMouse] = 0;
    InjectMouseButton(0, true);
    InjectMouseButton(0, false);
    Frame();
    g_CoreState.inputState.basicEnabled[kSwitchMouse] = 1;
    Frame();
    EXPECT_EQ(in.mouseLeftHeld, 0);
    EXPECT_EQ(in.mouseLeftPressed, 0);
}

TEST_F(InputStateTest, InactiveWindowReadsNothingButTheWindowsKey) {
    // The focus change gets a frame of its own, so the window is already inactive when the keys go
    // down.
    ASSERT_TRUE(InjectFocusEvent(false));
    Frame();
    ASSERT_FALSE(IsWindowActive());
    Key(28, true);
    Key(200, true);
    Key(219, true);  // left Windows key
    MoveMouse(100, 100);
    InjectMouseButton(0, true);
    Frame();
    // The raw table is filled even without focus; it is the filtered table, and what is built from
    // it, that stays empty.
    EXPECT_EQ(g_CoreState.inputState.rawKeyboard[28], 1);
    EXPECT_EQ(g_CoreState.inputState.keyboard[28], 0);
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.enterHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.upHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.mouseLeftHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.windowsKeyHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.windowsKeyPressed, 1);
    EXPECT_EQ(g_CoreState.inputState.padBits, 0u);
    // A trigger reads -1 when no pad is read, which differs from 0, a trigger at rest.
    EXPECT_EQ(g_CoreState.inputState.leftTrigger, -1);

    // Nothing was released meanwhile, so keys and buttons pressed while the window was inactive
    // count as held once it has focus again.
    ASSERT_TRUE(InjectFocusEvent(true));
    Frame();
    EXPECT_EQ(g_CoreState.inputState.keyboard[219], 1);
    EXPECT_EQ(g_CoreState.inputState.mouseLeftHeld, 1);
}

TEST_F(InputStateTest, ReplayStopUnderWayLeavesTheRecordAlone) {
    Key(28, true);
    // With both flags set the update leaves the input fields as they were, so the Enter pressed
    // just before does not appear.
    g_ReplayPlaying = 1;
    g_ReplayStopRequested = 1;
    Frame();
    EXPECT_EQ(g_CoreState.inputState.keyboard[28], 0);
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
    g_ReplayPlaying = 0;
    g_ReplayStopRequested = 0;
    // Enter is still down, and the first update after the flags are cleared picks it up.
    Frame();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 1);
}

// Pad buttons are bits of the pad: button n is bit n + 3 (301-315 name buttons 1-15).
TEST_F(InputStateTest, PadButtonsDriveTheConfiguredSlots) {
    AttachPad(kPadXbox360);
    SetVirtualPadButton(pad_, kVPadSouth, true);  // button 1: decide by default
    Frame();
    // Masked before comparing, so another bit set by the pad would not matter. Button 1 is bit 4,
    // the value 16.
    EXPECT_EQ(g_CoreState.inputState.padBits & PadButtonBit(1), PadButtonBit(1));
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 1);
    SetVirtualPadButton(pad_, kVPadSouth, false);
    // One button goes up and the other down within the same frame, and both changes show after the
    // one update.
    SetVirtualPadButton(pad_, kVPadEast, true);  // button 2: cancel
    Frame();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
    EXPECT_EQ(g_CoreState.inputState.cancelHeld, 1);
    SetVirtualPadButton(pad_, kVPadEast, false);

    // Button 4 (north) made the decide button; button 1 moves to where 4 was (nowhere).
    SetKeyConfig(304, 0, false, nullptr);
    // Button 4 is bit 7, and 1 << 7 = 128.
    EXPECT_EQ(g_CoreState.systemState.decidePad, 128);
    SetVirtualPadButton(pad_, kVPadNorth, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 1);
    int last = 0;
    EXPECT_EQ(TestPadButton(false, false, last, 304), 304);
    // A code far above the button range scans for a held button, as 0 does.
    EXPECT_EQ(TestPadButton(false, false, last, 999), 304);
    SetVirtualPadButton(pad_, kVPadNorth, false);

    // The pad switch off: nothing of the pad is read.
    g_CoreState.inputState.basicEnabled[kSwitchPad] = 0;
    // The button that drives decide is pressed again, so a pad that was still being read would
    // show in both checks.
    SetVirtualPadButton(pad_, kVPadNorth, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.padBits, 0u);
    EXPECT_EQ(g_CoreState.inputState.decideHeld, 0);
}

TEST_F(InputStateTest, PadTriggersGiveButtonFourAndTheirRange) {
    AttachPad(kPadXbox360);
    // Full travel of the axis, 32767, is scaled to 1000; a trigger at rest on an attached pad
    // reads 0.
    SetVirtualPadAxis(pad_, kVPadLeftTrigger, 32767);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.leftTrigger, 1000);
    EXPECT_EQ(g_CoreState.inputState.rightTrigger, 0);
    EXPECT_NE(g_CoreState.inputState.padBits & kPadBitLeftTrigger, 0u);
    EXPECT_EQ(g_CoreState.inputState.button4Held, 1);
    EXPECT_EQ(g_CoreState.inputState.button4Pressed, 1);
    EXPECT_EQ(g_CoreState.inputState.recordedButton4, 1);
    SetVirtualPadAxis(pad_, kVPadLeftTrigger, 0);
    // The right trigger sets its own pad bit but does not act as button 4, so button 4 goes off
    // although a trigger is fully pulled.
    SetVirtualPadAxis(pad_, kVPadRightTrigger, 32767);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.button4Held, 0);
    EXPECT_NE(g_CoreState.inputState.padBits & kPadBitRightTrigger, 0u);
}

TEST_F(InputStateTest, StickAndHatGiveDirections) {
    AttachPad(kPadXbox360);
    // Stick values are scaled to the range from -1000 to 1000, and a negative y is up.
    SetVirtualPadAxis(pad_, kVPadLeftY, -32768);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.leftStickY, -1000);
    EXPECT_EQ(g_CoreState.inputState.upHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.direction8, 8);

    // The stick is still pushed fully up here; its switch alone takes the direction away.
    g_CoreState.systemState.stickSwitchOn = 0;
    Frame();
    EXPECT_EQ(g_CoreState.inputState.upHeld, 0);
    SetVirtualPadAxis(pad_, kVPadLeftY, 0);

    // Hat (d-pad): up, then up and right gives right after up; from right, up-right gives up.
    SetVirtualPadButton(pad_, kVPadUp, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.rawHat, 0);
    EXPECT_EQ(g_CoreState.inputState.upHeld, 1);
    SetVirtualPadButton(pad_, kVPadRight, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.rawHat, 4500);
    // On a diagonal the eight-way inputs hold both directions, but hat4Way picks the one just
    // added: right when coming from up.
    EXPECT_EQ(g_CoreState.inputState.hat4Way, 9000);
    EXPECT_EQ(g_CoreState.inputState.upHeld, 1);
    EXPECT_EQ(g_CoreState.inputState.rightHeld, 1);
    SetVirtualPadButton(pad_, kVPadUp, false);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.hat4Way, 9000);
    // The same diagonal of 4500 as before, now reached from right, gives up. The result depends on
    // the direction before it, not on the angle alone.
    SetVirtualPadButton(pad_, kVPadUp, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.hat4Way, 0);

    // A hat not trusted (stuck off centre at the start) gives no direction until centred.
    g_CoreState.systemState.hatSwitchOn = 1;
    // Up and right are both still held, so the hat is off centre and must be ignored.
    g_CoreState.inputState.hatTrusted = 0;
    Frame();
    EXPECT_EQ(g_CoreState.inputState.upHeld, 0);
    // Letting both go centres the hat, and the update that sees it makes the hat trusted again
    // without outside help.
    SetVirtualPadButton(pad_, kVPadUp, false);
    SetVirtualPadButton(pad_, kVPadRight, false);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.hatTrusted, 1);
    EXPECT_EQ(g_CoreState.inputState.hat4Way, -1);
    SetVirtualPadButton(pad_, kVPadDown, true);
    Frame();
    EXPECT_EQ(g_CoreState.inputState.downHeld, 1);

    // Down stays held, so the lost direction is due to the hat switch.
    g_CoreState.systemState.hatSwitchOn = 0;
    Frame();
    EXPECT_EQ(g_CoreState.inputState.downHeld, 0);
}

TEST(StickDirectionBits, SectorsAndMagnitude) {
    // The bits are 1 up, 2 down, 4 left and 8 right. Angles run from right through down, so left
    // is 180 degrees and up 270; up's sector begins 67.5 degrees before that, at 202.5. A
    // magnitude of exactly 50 counts.
    struct Case {
        int x, y;
        uint8_t bits;
    } cases[] = {
        {0, -49, 0},  // below the magnitude of 50
        {0, -50, 1},  // straight up
        {0, 1000, 2},         {-1000, 0, 4},
        {1000, 0, 8},         {-1000, -415, 1 | 4},  // 202.5 degrees: the first of up's sector, still left's
        {-1000, -410, 4},                            // 202.3 degrees: left only
        {1000, 1000, 2 | 8},                         // 45 degrees: down and right overlap
        {1000, -1000, 1 | 8}, {36, 35, 2 | 8},       // magnitude 50.2
    };
    for (const Case& c : cases) EXPECT_EQ(StickDirectionBits(c.x, c.y), c.bits) << c.x << "," << c.y;
}

}  // namespace

// What the player did in each frame is recorded by the input update itself, and a replay of that
// record drives the same directions and recorded keys frame by frame with no device touched.
TEST_F(InputStateTest, RecordedFramesDriveTheSameInputsWhenPlayedBack) {
    // Each inner list names the keys held during one frame. The script has a repeated frame,
    // combined inputs, empty frames and a direct change from left to right, so runs of different
    // lengths arise.
    const std::vector<std::vector<const char*>> script = {
        {"Up"}, {"Up"}, {"Up", "Z"}, {}, {"Left", "X"}, {"Left", "X"}, {"Right"}, {"C"}, {}, {"Down", "Z"}, {}};
    // Takes the fields that playback must reproduce. Press edges are among them, so a match in the
    // held states alone is not enough.
    auto state = [] {
        const InputStateRecord& s = g_CoreState.inputState;
        return std::vector<int>{s.upHeld,      s.downHeld,        s.leftHeld,
                                s.rightHeld,   s.recordedDecide,  s.recordedCancel,
                                s.recordedSub, s.recordedButton4, s.recordedDecidePressed,
                                s.upPressed,   s.direction8};
    };
    // A new recorder drops what earlier updates may have recorded, so that the first played frame
    // is the first of the script.
    g_CoreState.inputReplay = InputReplay();
    std::vector<std::vector<int>> recorded;
    std::vector<const char*> held;
    for (const std::vector<const char*>& keys : script) {
        // A key kept from the step before is released and pressed again ahead of the same update.
        // It must not count as a new press, since playback sees an unbroken input there.
        for (const char* name : held) ASSERT_TRUE(InjectNamedKeyEvent(name, false));
        for (const char* name : keys) ASSERT_TRUE(InjectNamedKeyEvent(name, true));
        held = keys;
        Frame();
        recorded.push_back(state());
    }
    for (const char* name : held) ASSERT_TRUE(InjectNamedKeyEvent(name, false));
    // The last run is still pending and would be missing from the entries. The eleven frames make
    // nine runs, as two of the steps are repeated once.
    g_CoreState.inputReplay.FlushRun();
    ASSERT_GT(g_CoreState.inputReplay.entryCodes.size(), 5u) << "the frames were recorded as runs";

    InputReplay replay = g_CoreState.inputReplay;
    // Clears the held fields and edges left by the recording, so playback starts from rest, as the
    // script did.
    g_CoreState.inputState = InputStateRecord();
    g_CoreState.inputReplay = replay;
    // From here the update takes its inputs from the replay; no key is injected any more.
    g_ReplayPlaying = 1;
    for (size_t frame = 0; frame < script.size(); ++frame) {
        Frame();
        EXPECT_EQ(state(), recorded[frame]) << "frame " << frame;
    }
    // As many frames were played as recorded, so the end has not been reached; one more step would
    // ask for the stop.
    EXPECT_EQ(g_ReplayStopRequested, 0);
    EXPECT_EQ(g_CoreState.inputReplay.playedFrames, static_cast<int32_t>(script.size()));
    g_ReplayPlaying = 0;
    // The played replay has its run lengths counted down, so it is replaced and not left in the
    // core state.
    g_CoreState.inputReplay = InputReplay(InputReplay::Empty{});
}
