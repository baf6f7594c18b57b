/*
 * Builds one frame's input from pad, keyboard, mouse, simulated input and replay, and keeps it in
 * the shared InputStateRecord. UpdateInput saves last frame's flags, reads the devices, merges in
 * the simulated keys and then lets the helpers derive directions, mouse, modifiers and basic keys.
 * Press flags come from comparing with the previous frame, so an old value has to be read before
 * the new one is stored. While a replay runs, the directions and the recorded keys come from its
 * record; otherwise the frame is added to the recording. Simulated input is wiped at the end.
 */
#include "core/input_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_recording.h"
#include "core/input_replay.h"
#include "core/process_settings.h"

InputStateRecord::InputStateRecord() {
    // Zero in these tables mutes a key or a group of inputs, so everything starts enabled.
    std::memset(keyEnabled, 1, sizeof keyEnabled);
    std::memset(basicEnabled, 1, sizeof basicEnabled);
}

namespace {

// Key indices.
constexpr int kKeyEscape = 1;
constexpr int kKeyBackSpace = 14;
constexpr int kKeyEnter = 28;
constexpr int kKeyLeftCtrl = 29;
constexpr int kKeyLeftShift = 42;
constexpr int kKeyRightShift = 54;
constexpr int kKeyLeftAlt = 56;
constexpr int kKeySpace = 57;
constexpr int kKeyScrollLock = 70;
constexpr int kKeyNum8 = 72, kKeyNum4 = 75, kKeyNum6 = 77, kKeyNum2 = 80, kKeyNum0 = 82;
constexpr int kKeyF11 = 87, kKeyF12 = 88;
constexpr int kKey148 = 148;
constexpr int kKeyNumEnter = 156;
constexpr int kKeyRightCtrl = 157;
constexpr int kKeySysRq = 183;
constexpr int kKeyRightAlt = 184;
constexpr int kKeyPause = 197;
constexpr int kKeyUp = 200, kKeyLeft = 203, kKeyRight = 205, kKeyDown = 208;
constexpr int kKeyInsert = 210;
constexpr int kKeyLeftWindows = 219, kKeyRightWindows = 220;

constexpr int kStickMinMagnitude = 50;
constexpr int kTriggerBitThreshold = 10;

// The bounds test also covers configured codes below 100: a code of 0 becomes index -100 and reads
// as not held.
bool Held(const uint8_t* table, int keyIndex) {
    return keyIndex >= 0 && keyIndex < kKeyIndexCount && table[keyIndex] != 0;
}

// A configured key code (100 + key index) held in the table.
bool CodeHeld(const uint8_t* table, int code) { return Held(table, code - 100); }

uint8_t Edge(bool now, uint8_t before) { return (now && !before) ? 1 : 0; }

void ReadPad(InputStateRecord& s, bool padOn) {
    if (!padOn) {
        // With the pad off, its state is reset so that no button or axis of an earlier frame
        // lingers.
        s.pad = PadState();
        s.padBits = 0;
        return;
    }
    s.padBits = GetPadBits(0);
    GetPadState(0, s.pad);
    // The analog triggers become bits as well, so that a configured pad mask or button 4 can match
    // them.
    if (s.pad.hasControllerLayout) {
        if (s.pad.leftTrigger >= kTriggerBitThreshold) s.padBits |= kPadBitLeftTrigger;
        if (s.pad.rightTrigger >= kTriggerBitThreshold) s.padBits |= kPadBitRightTrigger;
    }
    // A hat counts for directions only after it has once reported its rest value -1; a device
    // whose hat never does so cannot hold a direction down.
    if (s.pad.hats[0] == -1) s.hatTrusted = 1;
}

void ReadSticksAndTriggers(InputStateRecord& s, bool padOn) {
    const PadState& p = s.pad;
    s.axisZ = p.z, s.rawX = p.x, s.rawY = p.y, s.rawRx = p.rx, s.rawRy = p.ry, s.rawRz = p.rz;
    if (!padOn) {
        s.leftStickX = s.leftStickY = s.rightStickX = s.rightStickY = 0;
        // -1 means no trigger reading, as opposed to 0 for a trigger that is not pulled.
        s.leftTrigger = s.rightTrigger = -1;
        return;
    }
    s.leftStickX = p.x, s.leftStickY = p.y;
    s.rightStickX = p.rx, s.rightStickY = p.ry;
    if (p.hasControllerLayout) {
        // Scales 0 to 255 up to 0 to 1000, rounding down: 128 gives 501.
        s.leftTrigger = p.leftTrigger * 1000 / 255;
        s.rightTrigger = p.rightTrigger * 1000 / 255;
        return;
    }
    s.leftTrigger = s.rightTrigger = -1;
    if (g_CoreState.systemState.padSelection < 1) return;
    // Pads without the controller layout report their right stick and triggers on other axes.
    const bool leftDown = p.buttons[6] != 0, rightDown = p.buttons[7] != 0;
    const int type = GetPadType(0);
    s.rightStickX = p.z, s.rightStickY = p.rz;
    // These range tests depend on the order of the pad type constants.
    if (type >= kPadJoyConLeft && type <= kPadSwitchHori) {
        s.leftTrigger = leftDown ? 1000 : 0;
        s.rightTrigger = rightDown ? 1000 : 0;
    } else if (type >= kPadDualShock3 && type <= kPadDualSense) {
        // Maps an axis of -1000 to 1000 onto 0 to 1000, so a reading of 0 gives 500. The button
        // decides whether the axis counts at all.
        s.leftTrigger = leftDown ? (p.rx + 1000) / 2 : 0;
        s.rightTrigger = rightDown ? (p.ry + 1000) / 2 : 0;
    } else {
        // A pressed button with its axis at 0 counts as fully pulled.
        s.leftTrigger = leftDown ? (p.rx == 0 ? 1000 : p.rx) : 0;
        s.rightTrigger = rightDown ? (p.ry == 0 ? 1000 : p.ry) : 0;
    }
}

void ReadHat(InputStateRecord& s, bool padOn) {
    if (!padOn) {
        s.rawHat = s.lastCardinalHat = s.hat4Way = -1;
        return;
    }
    const int hat = s.pad.hats[0];
    s.rawHat = hat;
    if (hat < 0) {
        s.hat4Way = -1;
    } else if (hat % 9000 == 0) {
        s.lastCardinalHat = hat;
        s.hat4Way = hat;
    } else if (hat == 4500) {
        // Angles are hundredths of a degree, clockwise from up. On a diagonal the newly added
        // direction wins: up (0) then up-right gives right (9000), while right then up-right gives
        // up (0).
        s.hat4Way = s.lastCardinalHat == 0 ? 9000 : 0;
    } else if (hat == 13500) {
        s.hat4Way = s.lastCardinalHat == 18000 ? 9000 : 18000;
    } else if (hat == 22500) {
        s.hat4Way = s.lastCardinalHat == 18000 ? 27000 : 18000;
    } else if (hat == 31500) {
        s.hat4Way = s.lastCardinalHat == 0 ? 27000 : 0;
    }
}

// Directions from the simulated bytes, the left stick, the keys and the hat switch.
void ReadDirections(InputStateRecord& s, bool active) {
    const uint8_t stick = g_CoreState.systemState.stickSwitchOn ? StickDirectionBits(s.leftStickX, s.leftStickY) : 0;
    const bool hat = s.hatTrusted && g_CoreState.systemState.hatSwitchOn && s.rawHat >= 0;
    const int h = s.rawHat;
    auto direction = [&](uint8_t simulated, int enable, uint8_t stickBit, int key1, int key2,
                         bool inHatRange) -> uint8_t {
        // Simulated directions count even in an inactive window or with the direction switched
        // off.
        if (simulated) return 1;
        if (!active || !s.basicEnabled[enable]) return 0;
        return ((stick & stickBit) || Held(s.keyboard, key1) || Held(s.keyboard, key2) || (hat && inHatRange)) ? 1 : 0;
    };
    // The ranges share their ends, so 4500 holds both up and right. A centred hat of -1 would pass
    // h <= 4500, but `hat` is false then.
    s.upHeld = direction(s.simulatedUp, kSwitchUp, 1, kKeyUp, kKeyNum8, h <= 4500 || (h >= 31500 && h <= 35999));
    s.downHeld = direction(s.simulatedDown, kSwitchDown, 2, kKeyDown, kKeyNum2, h >= 13500 && h <= 22500);
    s.leftHeld = direction(s.simulatedLeft, kSwitchLeft, 4, kKeyLeft, kKeyNum4, h >= 22500 && h <= 31500);
    s.rightHeld = direction(s.simulatedRight, kSwitchRight, 8, kKeyRight, kKeyNum6, h >= 4500 && h <= 13500);
}

void ReadMouse(InputStateRecord& s, bool active) {
    const bool mouseOn = active && s.basicEnabled[kSwitchMouse];
    int x = s.rawMouseX, y = s.rawMouseY;
    if (mouseOn) GetMousePosition(x, y);
    if (s.simulatedMouseX != kNoSimulatedValue) x = s.simulatedMouseX;
    if (s.simulatedMouseY != kNoSimulatedValue) y = s.simulatedMouseY;
    const bool inside = x >= 0 && x <= g_ScreenWidth && y >= 0 && y <= g_ScreenHeight;
    // Taken even while the mouse is not read, so that no click of then is seen later.
    const int takenButtons = TakeMouseButtons();
    const int kitButtons = mouseOn ? takenButtons : 0;
    // A press that starts outside the game area does not count; one dragged out of it does.
    auto button = [&](uint8_t simulated, int bit, uint8_t before) -> uint8_t {
        if (simulated) return 1;
        return ((kitButtons & bit) && (inside || before)) ? 1 : 0;
    };
    const uint8_t left = button(s.simulatedMouseLeft, 1, s.mouseLeftHeld);
    const uint8_t right = button(s.simulatedMouseRight, 2, s.mouseRightHeld);
    const uint8_t middle = button(s.simulatedMouseMiddle, 4, s.mouseMiddleHeld);
    // The edges need last frame's held flags, so they come before the lines that overwrite them.
    s.mouseLeftPressed = Edge(left, s.mouseLeftHeld);
    s.mouseRightPressed = Edge(right, s.mouseRightHeld);
    s.mouseMiddlePressed = Edge(middle, s.mouseMiddleHeld);
    s.mouseLeftHeld = s.mouseLeftHeldNow = left;
    s.mouseRightHeld = s.mouseRightHeldNow = right;
    s.mouseMiddleHeld = s.mouseMiddleHeldNow = middle;

    // Rotation gathered while the window was inactive is dropped.
    const int kitWheel = TakeMouseWheel();
    if (s.simulatedWheelSet) s.wheel = s.simulatedWheel;
    else s.wheel = (mouseOn && s.wasActive) ? kitWheel : 0;

    // Kept before clamping, because UpdateMouseCursor needs to see positions above the screen.
    // While the mouse is not read, the next frame starts from this position.
    s.rawMouseX = x, s.rawMouseY = y;
    x = std::clamp(x, 0, std::max(0, g_ScreenWidth));
    y = std::clamp(y, 0, std::max(0, g_ScreenHeight));
    // Brings window pixels to game pixels: at scale 2, an x of 641 becomes 320.
    if (g_ScreenScale >= 2) x /= g_ScreenScale, y /= g_ScreenScale;
    s.previousMouseX = s.mouseX, s.previousMouseY = s.mouseY;
    s.mouseX = x, s.mouseY = y;
    s.mouseDX = x - s.previousMouseX;
    s.mouseDY = y - s.previousMouseY;
}

// With the game's cursor setting off, the cursor hides over the game screen and shows again
// above it (the title bar) or when the window loses the focus.
void UpdateMouseCursor(InputStateRecord& s, bool active) {
    // cursorShown limits the calls to actual changes. At a rawMouseY of -1 the cursor stays as it
    // is, a gap between hiding from 0 downwards and showing from -2 upwards.
    if (g_CoreState.systemState.mouseCursorShown != 0) return;
    if (!active) {
        if (!s.cursorShown) SetMouseCursorVisible(true);
        s.cursorShown = 1;
    } else if (s.rawMouseY >= 0 && s.cursorShown) {
        SetMouseCursorVisible(false);
        s.cursorShown = 0;
    } else if (s.rawMouseY <= -2 && !s.cursorShown) {
        SetMouseCursorVisible(true);
        s.cursorShown = 1;
    }
}

// The old ctrl and shift values come as arguments because UpdateInput has already cleared those
// fields; the print and Enter flags still hold last frame's state.
void ReadModifiers(InputStateRecord& s, bool active, uint8_t ctrlBefore, uint8_t shiftBefore) {
    const uint8_t* kb = s.keyboard;
    const bool ctrl = active && (Held(kb, kKeyLeftCtrl) || Held(kb, kKeyRightCtrl));
    const bool shift = active && (Held(kb, kKeyLeftShift) || Held(kb, kKeyRightShift));
    const bool print = active && (Held(kb, kKeySysRq) || Held(kb, kKeyScrollLock) || Held(kb, kKeyPause));
    const bool enter = active && Held(kb, kKeyEnter);
    s.ctrlPressed = Edge(ctrl, ctrlBefore);
    s.shiftPressed = Edge(shift, shiftBefore);
    s.printScreenPressed = Edge(print, s.printScreenHeld);
    s.enterPressed = Edge(enter, s.enterHeld);
    s.ctrlHeld = ctrl, s.shiftHeld = shift, s.printScreenHeld = print, s.enterHeld = enter;
    s.altHeld = active && (Held(kb, kKeyLeftAlt) || Held(kb, kKeyRightAlt));
    // The Windows key is read from the raw table, focus or not.
    const bool windows = Held(s.rawKeyboard, kKeyLeftWindows) || Held(s.rawKeyboard, kKeyRightWindows);
    s.windowsKeyPressed = Edge(windows, s.windowsKeyHeld);
    s.windowsKeyHeld = windows;
}

void ReadBasicKeys(InputStateRecord& s, bool active, bool replaying) {
    const uint8_t* kb = s.keyboard;
    const Game_SystemState& sys = g_CoreState.systemState;
    // While the window is inactive, padBits is 0 and the table holds only simulated keys, so
    // decide, cancel and sub need no test of `active`.
    const bool decideDevice = (s.padBits & static_cast<uint32_t>(sys.decidePad)) || CodeHeld(kb, sys.decideKey) ||
                              Held(kb, kKeyEnter) || Held(kb, kKeySpace);
    const bool cancelDevice = (s.padBits & static_cast<uint32_t>(sys.cancelPad)) || CodeHeld(kb, sys.cancelKey) ||
                              Held(kb, kKeyNum0) || Held(kb, kKeyInsert) || Held(kb, kKeyEscape) ||
                              Held(kb, kKeyBackSpace);
    const bool subDevice = (s.padBits & static_cast<uint32_t>(sys.subPad)) || Held(kb, kKeyLeftShift) ||
                           Held(kb, kKeyRightShift) || CodeHeld(kb, sys.subKey);
    bool decide, cancel, sub;
    if (replaying) {
        // The replay takes the devices as they are, without switches or simulation.
        decide = decideDevice;
        cancel = cancelDevice || Held(kb, kKey148);
        sub = subDevice;
    } else {
        // Simulation comes through even when the switch is off; the switch mutes only the devices.
        decide = s.simulatedDecide || (s.basicEnabled[kSwitchDecide] && (decideDevice || Held(kb, kKeyNumEnter)));
        cancel = s.simulatedCancel || (s.basicEnabled[kSwitchCancel] && cancelDevice);
        sub = s.simulatedSub || (s.basicEnabled[kSwitchSub] && subDevice);
    }
    const bool button4 = active && (s.padBits & kPadBitLeftTrigger);
    s.decidePressed = Edge(decide, s.decideHeld);
    s.cancelPressed = Edge(cancel, s.cancelHeld);
    s.subPressed = Edge(sub, s.subHeld);
    s.button4Pressed = Edge(button4, s.button4Held);
    s.decideHeld = decide, s.cancelHeld = cancel, s.subHeld = sub, s.button4Held = button4;
}

void ReadFunctionKeys(InputStateRecord& s, bool active) {
    struct Key {
        int index;
        uint8_t InputStateRecord::*held;
        uint8_t InputStateRecord::*pressed;
    };
    static const Key keys[] = {
        {60, &InputStateRecord::f2Held, &InputStateRecord::f2Pressed},
        {61, &InputStateRecord::f3Held, &InputStateRecord::f3Pressed},
        {62, &InputStateRecord::f4Held, &InputStateRecord::f4Pressed},
        {63, &InputStateRecord::f5Held, &InputStateRecord::f5Pressed},
        {64, &InputStateRecord::f6Held, &InputStateRecord::f6Pressed},
        {65, &InputStateRecord::f7Held, &InputStateRecord::f7Pressed},
        {66, &InputStateRecord::f8Held, &InputStateRecord::f8Pressed},
        {67, &InputStateRecord::f9Held, &InputStateRecord::f9Pressed},
        {68, &InputStateRecord::f10Held, &InputStateRecord::f10Pressed},
        {kKeyF11, &InputStateRecord::f11Held, &InputStateRecord::f11Pressed},
        {kKeyF12, &InputStateRecord::f12Held, &InputStateRecord::f12Pressed},
    };
    for (const Key& k : keys) {
        const bool held = active && s.keyboard[k.index];
        // Both flags require `active`, so losing the focus with F10 down does not count as
        // releasing it.
        const bool before = active && s.previousKeyboard[k.index];
        s.*k.held = held;
        s.*k.pressed = held && !before;
        if (k.index == 68) s.f10Released = !held && before;
    }
}

void ClearSimulatedInputs(InputStateRecord& s) {
    s.simulatedDecide = s.simulatedCancel = s.simulatedSub = 0;
    s.simulatedUp = s.simulatedDown = s.simulatedLeft = s.simulatedRight = 0;
    std::memset(s.simulatedKeys, 0, sizeof s.simulatedKeys);
    s.simulatedMouseLeft = s.simulatedMouseMiddle = s.simulatedMouseRight = s.simulatedWheelSet = 0;
    // A special value rather than 0 marks an unset position, since 0 is a valid coordinate.
    s.simulatedMouseX = s.simulatedMouseY = s.simulatedWheel = kNoSimulatedValue;
}

}  // namespace

uint8_t StickDirectionBits(int x, int y) {
    const double magnitude = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    // A stick at (30, 40) has a magnitude of exactly 50 and still counts.
    if (magnitude < kStickMinMagnitude) return 0;
    // Tenths of a degree: 0 right, 900 down, 1800 left, 2700 up.
    double tenths = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 1800.0 / std::numbers::pi;
    if (tenths < 0) tenths += 3600.0;
    // A tiny negative angle can round to 3600 after the addition; the modulo brings it back to 0.
    const int a = static_cast<int>(tenths) % 3600;
    uint8_t bits = 0;
    // Each direction covers 135 degrees and shares 45 with each neighbour, which makes the
    // diagonals: (100, 100) lies at 450 and gives down and right, (1000, 300) lies near 167 and
    // gives right alone.
    if (a >= 2025 && a <= 3375) bits |= 1;
    if (a >= 225 && a <= 1575) bits |= 2;
    if (a >= 1125 && a <= 2475) bits |= 4;
    if (a >= 2925 || a <= 675) bits |= 8;
    return bits;
}

void UpdateInput() {
    // A reset that ends a replay is under way.
    if (g_ReplayPlaying && g_ReplayStopRequested) return;
    InputStateRecord& s = g_CoreState.inputState;
    const bool active = IsWindowActive();
    const bool replaying = g_ReplayPlaying != 0;

    // Copied because the fields are cleared next; the press flags further down compare with these
    // copies.
    const uint8_t before[4] = {s.upHeld, s.downHeld, s.leftHeld, s.rightHeld};
    const uint8_t ctrlBefore = s.ctrlHeld, shiftBefore = s.shiftHeld, escapeBefore = s.escapeHeld;
    const uint8_t recordedBefore[4] = {s.recordedDecide, s.recordedCancel, s.recordedSub, s.recordedButton4};
    s.upHeld = s.downHeld = s.leftHeld = s.rightHeld = 0;
    s.ctrlHeld = s.shiftHeld = s.escapeHeld = 0;
    // Taken now, since the simulated keys are wiped at the end of the update.
    s.simulatedEnterKept = s.simulatedKeys[kKeyEnter];
    // The pad reports rest within 15 % of its travel.
    SetPadDeadZone(0, 0.15);

    const bool padOn = active && s.basicEnabled[kSwitchPad];
    ReadPad(s, padOn);

    // previousKeyboard thus holds last frame's table after muting and simulation, which the
    // key-input scan and the function keys compare against.
    std::memcpy(s.previousKeyboard, s.keyboard, sizeof s.keyboard);
    std::memset(s.keyboard, 0, sizeof s.keyboard);
    TakeKeyboardState(s.rawKeyboard);
    if (active) std::memcpy(s.keyboard, s.rawKeyboard, sizeof s.keyboard);

    ReadSticksAndTriggers(s, padOn);
    ReadHat(s, padOn);
    TakePadTaps();
    // keyEnabled mutes only real keys; a simulated key gets through regardless, focus or not. The
    // helpers below read this merged table, so it has to be ready first.
    for (int i = 0; i < kKeyIndexCount; ++i)
        s.keyboard[i] = ((s.keyboard[i] && s.keyEnabled[i]) || s.simulatedKeys[i]) ? 1 : 0;

    uint8_t played[8] = {};
    if (replaying) {
        // Each call uses up one frame of the record, so it must run only once per update.
        g_CoreState.inputReplay.PlayStep(played);
        // Directions and the recorded four come from the replay record.
        s.upHeld = played[0], s.downHeld = played[1], s.leftHeld = played[2], s.rightHeld = played[3];
    } else {
        ReadDirections(s, active);
    }
    ReadMouse(s, active);
    UpdateMouseCursor(s, active);
    ReadModifiers(s, active, ctrlBefore, shiftBefore);
    ReadBasicKeys(s, active, replaying);
    if (replaying) {
        // In a replay the decide, cancel, sub and button 4 held flags still follow the real
        // devices, and only these recorded four follow the record, so the two can be told apart.
        s.recordedDecide = played[4], s.recordedCancel = played[5];
        s.recordedSub = played[6], s.recordedButton4 = played[7];
    } else {
        s.recordedDecide = s.decideHeld, s.recordedCancel = s.cancelHeld;
        s.recordedSub = s.subHeld, s.recordedButton4 = s.button4Held;
        // BasicInputCode packs the held flags, so this has to follow ReadDirections and
        // ReadBasicKeys.
        RecordInputCode(BasicInputCode(s), g_CoreState.inputReplay.runCode, g_CoreState.inputReplay.runLength,
                        g_CoreState.inputReplay.entryCodes, g_CoreState.inputReplay.entryValues);
    }
    s.escapeHeld = Held(s.keyboard, kKeyEscape);
    s.escapePressed = Edge(s.escapeHeld, escapeBefore);

    s.upPressed = Edge(s.upHeld, before[0]);
    s.downPressed = Edge(s.downHeld, before[1]);
    s.leftPressed = Edge(s.leftHeld, before[2]);
    s.rightPressed = Edge(s.rightHeld, before[3]);
    // Needs the pressed flags just set and the recorded decide and cancel, whose held frames it
    // counts.
    UpdateInputDirections(s, g_CoreState.systemState.keyRepeatDelay, g_CoreState.systemState.keyRepeatInterval,
                          g_UpdateDivider);
    s.recordedDecidePressed = Edge(s.recordedDecide, recordedBefore[0]);
    s.recordedCancelPressed = Edge(s.recordedCancel, recordedBefore[1]);
    s.recordedSubPressed = Edge(s.recordedSub, recordedBefore[2]);
    s.recordedButton4Pressed = Edge(s.recordedButton4, recordedBefore[3]);
    ReadFunctionKeys(s, active);

    // Set late, because ReadMouse reads it as the previous frame's state when it drops wheel
    // rotation.
    s.wasActive = active;
    // Simulated input lasts for one update; to hold a simulated key, it has to be set again before
    // each one.
    ClearSimulatedInputs(s);
}
