// Key input (123), simulated key input (125) and key enable (126).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/input.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_key_config.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/scene_request.h"
#include "interpreter/event_interpreter.h"
#include "commands/command_handlers.h"

namespace {

// Turns the current input state into values for event variables, and lets events simulate input or
// switch it on and off. A read takes its device from bits 8 to 11 of the option word and passes
// the low bits to the reader for that device. A waiting read spans frames: the first call stores
// its state in the context's keyInput fields, and later calls evaluate the same command again
// until a value other than 0 turns up. The simulate and enable commands fill no variable; they
// write flags into the shared g_CoreState.inputState.
constexpr int kDeviceBasic = 0, kDeviceKeyboard = 1, kDevicePad = 2, kDeviceMouse = 3, kDeviceSticks = 4,
              kDeviceHat = 5, kDeviceTouch = 6;

// Gives the direction in tenths of a degree, 0 to 3599. Positive x gives 0, positive y 900,
// negative x 1800 and negative y 2700. For x = 0, y = -5, atan2 yields 0, so t is 0 and the result
// is 2700. A centred stick also gives 0, so only the length tells it from one pushed along
// positive x.
int StickAngle(int x, int y) {
    if (x == 0 && y == 0) return 0;
    int t = static_cast<int>(std::atan2(static_cast<double>(x), static_cast<double>(-y)) / -3.1415926535 * 1800);
    // The first remainder can be negative in C++, so 3600 is added and the remainder taken again
    // to stay within 0 to 3599.
    return ((2700 - t) % 3600 + 3600) % 3600;
}

int StickLength(int x, int y) {
    // The casts come before the products, so large axis values cannot overflow an int. The root is
    // cut, not rounded: (1, 1) gives 1.
    return static_cast<int>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
}

int StickValue(int mode) {
    const InputStateRecord& s = g_CoreState.inputState;
    switch (mode) {
        case 1: return s.leftStickY;
        case 2: return s.leftStickX;
        case 3: return StickAngle(s.leftStickX, s.leftStickY);
        case 4: return StickLength(s.leftStickX, s.leftStickY);
        case 5: return s.rightStickY;
        case 6: return s.rightStickX;
        case 7: return StickAngle(s.rightStickX, s.rightStickY);
        case 8: return StickLength(s.rightStickX, s.rightStickY);
        // The analog values that follow the sticks in the input record.
        case 9: return s.leftTrigger;
        case 10: return s.rightTrigger;
        case 11: return s.axisZ;
        case 12: return s.rawX;
        case 13: return s.rawY;
        case 14: return s.rawRx;
        default: return 0;
    }
}

int HatValue(int mode) {
    const int h = g_CoreState.inputState.rawHat;
    // -1 has to be sorted out first, because the up test below accepts everything up to 4500 and
    // would take it for up.
    if (h == -1) return 0;
    // Angles are hundredths of a degree, clockwise from up, and results are number pad digits. The
    // ranges share their end points, so a diagonal satisfies two tests: 4500 is both up (8) and
    // right (6).
    auto up = [h]() { return h <= 4500 || h >= 31500 ? 8 : 0; };
    auto down = [h]() { return h >= 13500 && h <= 22500 ? 2 : 0; };
    auto left = [h]() { return h >= 22500 && h <= 31500 ? 4 : 0; };
    auto right = [h]() { return h >= 4500 && h <= 13500 ? 6 : 0; };
    switch (mode) {
        case 1:
            switch (g_CoreState.inputState.hat4Way) {
                case 0: return 8;
                case 9000: return 6;
                case 18000: return 2;
                case 27000: return 4;
                default: return 0;
            }
        case 2:
            // Matches exact angles only; 4600 gives 0 here although the range tests of modes 3 to
            // 8 would still accept it.
            switch (h) {
                case 0: return 8;
                case 4500: return 9;
                case 9000: return 6;
                case 13500: return 3;
                case 18000: return 2;
                case 22500: return 1;
                case 27000: return 4;
                case 31500: return 7;
                default: return 0;
            }
        case 3: return up();
        case 4: return down();
        case 5: return left();
        case 6: return right();
        // Folds a diagonal onto the vertical axis, as mode 8 does onto the horizontal one: 13500
        // gives 2 here and 6 there.
        case 7: return down() != 0 ? down() : up();
        case 8: return left() != 0 ? left() : right();
        default: return 0;
    }
}

// Buttons are tried in the order decide (10), cancel (11), sub (12), and the first hit hides the
// later ones and the directions. Without waiting, a held key counts. With waiting, a key has to be
// newly pressed, or to repeat where its option is 1.
int BasicKeys(int options, bool waiting) {
    const InputStateRecord& s = g_CoreState.inputState;
    const int mode = options & 0xf;
    int v = 0;
    bool directionsAllowed = true;
    if ((options & 0x10) != 0 && v == 0) {
        if (!waiting) {
            if (s.decideHeld) v = 10;
        } else if (g_CoreState.systemState.keyInputOption1 == 1) {
            if (s.decidePressed || s.decideRepeat) v = 10;
        } else if (s.decidePressed) {
            v = 10;
        }
        // With this option on, a held decide key mutes repeated directions in a waiting input even
        // in frames where it yields no value itself. The cancel key does the same through its own
        // option.
        if (g_CoreState.systemState.keyInputOption1 != 0 && s.decideHeld != 0) directionsAllowed = false;
    }
    if ((options & 0x20) != 0 && v == 0) {
        if (!waiting) {
            if (s.cancelHeld) v = 11;
        } else if (g_CoreState.systemState.keyInputOption2 == 1) {
            if (s.cancelPressed || s.cancelRepeat) v = 11;
        } else if (s.cancelPressed) {
            v = 11;
        }
        if (g_CoreState.systemState.keyInputOption2 != 0 && s.cancelHeld != 0) directionsAllowed = false;
    }
    // The sub key has neither a repeat nor an option, and holding it never mutes the directions.
    if ((options & 0x40) != 0 && v == 0) {
        if (waiting ? s.subPressed != 0 : s.subHeld != 0) v = 12;
    }
    if (v != 0) return v;
    auto repeating = [&](int plain, int repeat) { return !waiting ? plain : directionsAllowed ? repeat : 0; };
    auto oneKey = [&](uint8_t held, uint8_t pressed, int value) {
        if (!waiting) return held ? value : 0;
        // A fresh press is returned before directionsAllowed is looked at, so the mute only stops
        // the repeats of a held direction.
        if (pressed) return value;
        return held && s.repeat4 != 0 && directionsAllowed ? value : 0;
    };
    switch (mode) {
        case 1: return repeating(s.direction4, s.repeat4);
        case 2: return repeating(s.direction8, s.repeat8);
        case 3: return oneKey(s.upHeld, s.upPressed, 8);
        case 4: return oneKey(s.downHeld, s.downPressed, 2);
        case 5: return oneKey(s.leftHeld, s.leftPressed, 4);
        case 6: return oneKey(s.rightHeld, s.rightPressed, 6);
        case 7: return repeating(s.verticalDirection, s.verticalRepeat);
        case 8: return repeating(s.horizontalDirection, s.horizontalRepeat);
        default: return 0;
    }
}

int MouseValue(int options, bool waiting) {
    const InputStateRecord& s = g_CoreState.inputState;
    switch (options & 0xf) {
        case 0: {
            const uint8_t held[3] = {s.mouseLeftHeld, s.mouseRightHeld, s.mouseMiddleHeld};
            const uint8_t pressed[3] = {s.mouseLeftPressed, s.mouseRightPressed, s.mouseMiddlePressed};
            for (int i = 0; i < 3; ++i) {
                // Bits 0x10, 0x20 and 0x40 select left, right and middle, reported as 20, 21 and
                // 22. With options 0x30 and both buttons down the result is 20, since the lowest
                // index wins.
                if ((options & (0x10 << i)) != 0 && (waiting ? pressed[i] : held[i]) != 0) return 20 + i;
            }
            return 0;
        }
        case 1: return s.mouseX;
        case 2: return s.mouseY;
        case 3: return s.wheel;
        default: return 0;
    }
}

int LowestPadButton() {
    for (int button = 1; button <= 15; ++button) {
        // Button 1 sits at bit 4, so padBits 0x40 is button 3 and gives 303. Counting upwards
        // makes the lowest button win when several are down.
        if ((g_CoreState.inputState.padBits & (0x10u << (button - 1))) != 0) return 300 + button;
    }
    return 0;
}

// Finger n of the touch screen: 1 its X, 2 its Y in game pixels, 3 its ID; -1 without finger n.
int TouchValue(int32_t n, int mode) {
    TouchPoint touch;
    if (!GetTouch(n, touch)) return -1;
    // At least 1, because the scale divides the coordinates below.
    const int scale = std::max(1, g_ScreenScale);
    switch (mode) {
        case 1: return std::clamp(touch.x / scale, 0, g_ScreenWidth / scale);
        case 2: return std::clamp(touch.y / scale, 0, g_ScreenHeight / scale);
        case 3: {
            // Negating after the conversion to unsigned is defined even for the lowest 64-bit
            // value. An ID of -5 becomes 5, and anything too large for the variable is capped at
            // INT32_MAX.
            const uint64_t magnitude = touch.id < 0 ? 0 - static_cast<uint64_t>(touch.id)
                                                    : static_cast<uint64_t>(touch.id);
            return static_cast<int>(std::min<uint64_t>(magnitude, INT32_MAX));
        }
        default: return 0;
    }
}

// Callers subtract 100 to index the key arrays, so the clamp keeps that index within 0 to 255;
// code 400 ends up at 255.
int ClampKeyCode(int32_t code) { return std::clamp(code, 100, 355); }

}  // namespace

// Reads the key input's device into its variable; a waiting input ends once a key is found.
void EvaluateKeyInput(EventInterpreter& context);

// The run loop calls it again each frame while its wait is held.
uint8_t CmdKeyInput(EventInterpreter& context) {
    // A held wait must skip the setup below, which would read the code again and overwrite the
    // results stored at the start.
    if (context.keyInputWait != 0) {
        EvaluateKeyInput(context);
        return kCommandFinished;
    }
    const EventCommand& command = *context.currentCommand;
    const int32_t options = CommandArg(command, 2);
    // Read once when the input starts, so a later change of the variable behind the argument does
    // not alter a running wait. -- The value is 0 unless the option bit is set and the argument
    // exists.
    context.keyInputCode = (options & 0x1000) != 0 && command.args.size() >= 4 ? context.ReadValue(command.args[3]) : 0;
    if ((options & 0x80) == 0) {
        EvaluateKeyInput(context);
        return 1;
    }
    // The starting call only sets up the wait and evaluates nothing; the first evaluation comes
    // with the next call.
    context.keyInputWait = 1;
    const int device = (options >> 8) & 0xf;
    if (device == kDeviceKeyboard) {
        TestKeyboardKey(true, false, context.keyInputResult1, -1);
    } else if (device == kDevicePad) {
        // Keeps the button that is already down when the wait starts, for the TestPadButton calls
        // that follow.
        context.keyInputResult2 = LowestPadButton();
    }
    return 1;
}

void EvaluateKeyInput(EventInterpreter& context) {
    // Leaves both the variable and the wait as they are, so a waiting input simply tries again on
    // a later call.
    if (context.Request().LoadedThisFrame() || g_CoreState.systemState.stringInputActive == 1) return;
    if (context.list == nullptr) return;
    const bool waiting = context.keyInputWait != 0;
    const int32_t line = waiting ? context.line - 1 : context.line;
    if (line < 0 || line >= static_cast<int32_t>(context.list->size())) {
        // Without a command to evaluate the wait could never find a key, so it is dropped.
        context.keyInputWait = 0;
        return;
    }
    const EventCommand& command = (*context.list)[static_cast<size_t>(line)];
    const int32_t options = CommandArg(command, 2);
    const int device = (options >> 8) & 0xf;
    const int mode = options & 0xf;
    int v = 0;
    switch (device) {
        case kDeviceKeyboard: v = TestKeyboardKey(false, waiting, context.keyInputResult1, context.keyInputCode); break;
        case kDevicePad: v = TestPadButton(false, waiting, context.keyInputResult2, context.keyInputCode); break;
        case kDeviceMouse: v = MouseValue(options, waiting); break;
        case kDeviceSticks: v = StickValue(mode); break;
        case kDeviceHat: v = HatValue(mode); break;
        // The finger number is read at each evaluation, unlike keyInputCode, so it may change
        // during a wait.
        case kDeviceTouch: v = TouchValue(context.ReadValue(CommandArg(command, 3)), mode); break;
        case kDeviceBasic: v = BasicKeys(options, waiting); break;
        default: break;
    }
    // An immediate read stores 0 too, which clears an old value. A waiting read takes 0 as nothing
    // found yet and leaves the variable untouched.
    if (!waiting) {
        context.SetVariable(CommandArg(command, 1), v);
    } else if (v != 0) {
        context.SetVariable(CommandArg(command, 1), v);
        context.keyInputWait = 0;
    }
}

// The top four bits choose basic keys, keyboard or mouse, and the low bits choose what to
// simulate: options 0x11 set decide and down. Flags are only ever set here, so repeated commands
// add up.
uint8_t CmdSimulateKeyInput(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const int32_t options = CommandArg(command, 1);
    InputStateRecord& s = g_CoreState.inputState;
    switch ((static_cast<uint32_t>(options) >> 28) & 0xf) {
        case 0:
            if (options & 0x1) s.simulatedDecide = 1;
            if (options & 0x2) s.simulatedCancel = 1;
            if (options & 0x4) s.simulatedSub = 1;
            if (options & 0x10) s.simulatedDown = 1;
            if (options & 0x20) s.simulatedLeft = 1;
            if (options & 0x40) s.simulatedRight = 1;
            if (options & 0x80) s.simulatedUp = 1;
            break;
        case 1: s.simulatedKeys[ClampKeyCode(context.ReadValue(CommandArg(command, 2))) - 100] = 1; break;
        case 2:
            if (options & 0x1) s.simulatedMouseLeft = 1;
            if (options & 0x2) s.simulatedMouseRight = 1;
            if (options & 0x4) s.simulatedMouseMiddle = 1;
            if (options & 0x8) {
                s.simulatedMouseX = context.ReadValue(CommandArg(command, 2));
                s.simulatedMouseY = context.ReadValue(CommandArg(command, 3));
            }
            if (options & 0x10) {
                s.simulatedWheel = context.ReadValue(CommandArg(command, 2));
                // Marks the wheel as simulated even when the value is 0. Position and wheel both
                // start at argument 2, so setting both bits uses that value twice.
                s.simulatedWheelSet = 1;
            }
            break;
        default: break;
    }
    return kCommandContinue;
}

uint8_t CmdSetKeyEnabled(EventInterpreter& context) {
    const EventCommand& command = *context.currentCommand;
    const int32_t options = CommandArg(command, 1);
    InputStateRecord& s = g_CoreState.inputState;
    switch ((static_cast<uint32_t>(options) >> 28) & 0xf) {
        case 0: {
            // Option bit -> the first and the second switch of that key.
            static const int kKeys[7][3] = {{0x1, kSwitchDecide, kSwitchDecide2}, {0x2, kSwitchCancel, kSwitchCancel2},
                                            {0x4, kSwitchSub, kSwitchSub2},       {0x10, kSwitchDown, kSwitchDown2},
                                            {0x20, kSwitchLeft, kSwitchLeft2},    {0x40, kSwitchRight, kSwitchRight2},
                                            {0x80, kSwitchUp, kSwitchUp2}};
            // Neither bit turns both switches of a key on, 0x100 leaves only the first on, and
            // 0x200 turns both off and overrides 0x100. Options 0x101 thus give decide 1 and 0.
            const bool off8 = (options & 0x100) != 0;
            const bool off9 = (options & 0x200) != 0;
            for (const auto& key : kKeys) {
                // Keys that are not selected keep their present switches.
                if ((options & key[0]) == 0) continue;
                s.basicEnabled[key[1]] = off9 ? 0 : 1;
                s.basicEnabled[key[2]] = !off8 && !off9 ? 1 : 0;
            }
            break;
        }
        case 1: {
            const uint8_t e = (options & 0x100) != 0 ? 0 : 1;
            switch (options & 0xf) {
                case 0: {
                    int32_t code = CommandArg(command, 2);
                    // The raw argument is compared before ReadValue, so only a literal -1 means
                    // the whole keyboard; a variable that holds -1 is clamped to code 100.
                    if (code == -1) {
                        std::fill(std::begin(s.keyEnabled), std::end(s.keyEnabled), e);
                    } else {
                        s.keyEnabled[ClampKeyCode(context.ReadValue(code)) - 100] = e;
                    }
                    break;
                }
                case 1: s.basicEnabled[kSwitchMouse] = e; break;
                case 2: s.basicEnabled[kSwitchPad] = e; break;
                case 3:
                    std::fill(std::begin(s.keyEnabled), std::end(s.keyEnabled), e);
                    s.basicEnabled[kSwitchMouse] = e;
                    s.basicEnabled[kSwitchPad] = e;
                    break;
                default: break;
            }
            break;
        }
        default: break;
    }
    return kCommandContinue;
}
