#pragma once
// The per-frame input record: keyboard, first game pad and mouse folded into the game's basic
// keys, directions with key repeat, the full keyboard table, and the one-frame simulated inputs
// and enable switches that event commands set.
#include <cstdint>

#include "platform/input.h"

// Slots of InputStateRecord::basicEnabled. The first seven are read by UpdateInput, the second
// seven by the player's movement.
enum BasicKeySwitch {
    kSwitchDecide,
    kSwitchCancel,
    kSwitchSub,
    kSwitchUp,
    kSwitchDown,
    kSwitchLeft,
    kSwitchRight,
    kSwitchDecide2,
    kSwitchCancel2,
    kSwitchSub2,
    kSwitchUp2,
    kSwitchDown2,
    kSwitchLeft2,
    kSwitchRight2,
    kSwitchMouse,
    kSwitchPad,
    kBasicSwitchCount
};

// Pad bits of the triggers (bit 14, bit 15), added when the pad has a controller layout.
constexpr uint32_t kPadBitLeftTrigger = 0x4000;
constexpr uint32_t kPadBitRightTrigger = 0x8000;
// A simulated mouse position or wheel that is not given.
constexpr int kNoSimulatedValue = -1000;

// "held" = down in this frame; "pressed" = down in this frame and not in the previous one.
struct InputStateRecord {
    // Final mouse buttons of the frame.
    uint8_t mouseLeftHeld = 0, mouseRightHeld = 0, mouseMiddleHeld = 0;
    uint8_t upHeld = 0, downHeld = 0, leftHeld = 0, rightHeld = 0;
    uint8_t ctrlHeld = 0, shiftHeld = 0, ctrlPressed = 0, shiftPressed = 0, altHeld = 0;
    uint8_t upPressed = 0, downPressed = 0, leftPressed = 0, rightPressed = 0;
    // The later-pressed key of each pair.
    uint8_t upLatest = 0, downLatest = 0, leftLatest = 0, rightLatest = 0;
    // At most one set: the direction that currently wins among the four.
    uint8_t fourWayUp = 0, fourWayDown = 0, fourWayLeft = 0, fourWayRight = 0;
    uint8_t mouseLeftHeldNow = 0, mouseRightHeldNow = 0, mouseMiddleHeldNow = 0;
    uint8_t mouseLeftPressed = 0, mouseRightPressed = 0, mouseMiddlePressed = 0;
    int32_t mouseX = 0, mouseY = 0;  // game pixels, clamped to the screen
    // Directions in keypad notation: 8 up, 2 down, 4 left, 6 right, 7 9 1 3 diagonals, 0 none.
    int32_t direction8 = 0;
    int32_t direction4 = 0;
    int32_t pressedDirection = 0;  // the last newly pressed direction of this frame
    int32_t repeat4 = 0;           // pressedDirection, or direction4 on a repeat frame
    int32_t change8 = 0;           // direction8 when it changed this frame
    int32_t repeat8 = 0;           // change8, or direction8 on a repeat frame
    int32_t wheel = 0;
    int32_t mouseDX = 0, mouseDY = 0;
    int32_t verticalDirection = 0, verticalPressed = 0, verticalRepeat = 0;
    int32_t horizontalDirection = 0, horizontalPressed = 0, horizontalRepeat = 0;
    uint8_t decideHeld = 0, cancelHeld = 0, subHeld = 0, button4Held = 0;
    uint8_t decidePressed = 0, cancelPressed = 0, subPressed = 0, button4Pressed = 0;
    // Copies of the four above, or the replayed values during a replay.
    uint8_t recordedDecide = 0, recordedCancel = 0, recordedSub = 0, recordedButton4 = 0;
    uint8_t recordedDecidePressed = 0, recordedCancelPressed = 0, recordedSubPressed = 0, recordedButton4Pressed = 0;
    uint8_t f2Held = 0, f3Held = 0, f4Held = 0, f5Held = 0, f6Held = 0, f7Held = 0, f8Held = 0, f9Held = 0, f10Held = 0,
            f11Held = 0, f12Held = 0;
    uint8_t f2Pressed = 0, f3Pressed = 0, f4Pressed = 0, f5Pressed = 0, f6Pressed = 0, f7Pressed = 0, f8Pressed = 0,
            f9Pressed = 0, f10Pressed = 0, f11Pressed = 0, f12Pressed = 0;
    uint8_t f10Released = 0;
    uint8_t printScreenHeld = 0, printScreenPressed = 0;
    int32_t previousMouseX = 0, previousMouseY = 0;
    int32_t rawMouseX = 0, rawMouseY = 0;      // before clamping and scaling
    uint8_t keyboard[kKeyIndexCount] = {};     // after the enable switches and simulation
    uint8_t rawKeyboard[kKeyIndexCount] = {};  // read even while the window is inactive
    uint8_t previousKeyboard[kKeyIndexCount] = {};
    int32_t decideRepeat = 0, cancelRepeat = 0;
    int32_t decideHeldFrames = 0, cancelHeldFrames = 0;
    uint8_t enterHeld = 0, enterPressed = 0;
    uint32_t padBits = 0;  // 0 when the pad is not read
    // Simulated inputs live for one update: set by the simulate-key command, cleared at the end
    // of the next UpdateInput.
    uint8_t simulatedDecide = 0, simulatedCancel = 0, simulatedSub = 0, simulatedUp = 0, simulatedDown = 0,
            simulatedLeft = 0, simulatedRight = 0;
    uint8_t simulatedKeys[kKeyIndexCount] = {};
    uint8_t simulatedMouseLeft = 0, simulatedMouseMiddle = 0, simulatedMouseRight = 0, simulatedWheelSet = 0;
    int32_t simulatedMouseX = kNoSimulatedValue, simulatedMouseY = kNoSimulatedValue,
            simulatedWheel = kNoSimulatedValue;
    // 1: the key may be held.
    uint8_t keyEnabled[kKeyIndexCount];
    uint8_t basicEnabled[kBasicSwitchCount];
    uint8_t escapeHeld = 0, escapePressed = 0;
    uint8_t hatTrusted = 1;  // 1 once the hat switch has been seen centred
    uint8_t windowsKeyHeld = 0, windowsKeyPressed = 0;
    PadState pad;  // both layouts of the first pad, as read
    // Enter's simulated state as the update found it (the update clears it at its end).
    uint8_t simulatedEnterKept = 0;
    int32_t rawHat = -1, lastCardinalHat = -1, hat4Way = -1;  // hundredths of a degree, -1 centred
    int32_t leftStickX = 0, leftStickY = 0;                   // -1000..1000
    int32_t rightStickX = 0, rightStickY = 0;
    int32_t leftTrigger = -1, rightTrigger = -1;  // 0..1000, -1 when not read
    int32_t axisZ = 0, rawX = 0, rawY = 0, rawRx = 0, rawRy = 0, rawRz = 0;

    // Frames since the 8-way direction last changed (key repeat), and what it was.
    int32_t repeatCounter = 0;
    int32_t previousDirection8 = 0;
    uint8_t wasActive = 0;    // the window had the focus at the previous update
    uint8_t cursorShown = 1;  // as last set by the update

    // Everything at rest: flags, directions, positions and counters 0, hats -1, simulated inputs
    // none, every enable switch on, as every start and reset of the core's state builds it.
    InputStateRecord();
    bool operator==(const InputStateRecord&) const = default;
};

// Reads the devices into InputState; called once per frame and by modal wait loops.
void UpdateInput();
// Directions of a left stick position (-1000..1000, Y down) as bits 1 up, 2 down, 4 left,
// 8 right: by sector of its angle, from a magnitude of 50 on; neighbouring sectors overlap.
uint8_t StickDirectionBits(int x, int y);
// Folds this update's direction holds into the latest flags, the 8- and 4-way directions and
// the repeat values; part of UpdateInput.
void UpdateInputDirections(InputStateRecord& state, int repeatDelay, int repeatInterval, int divider);
