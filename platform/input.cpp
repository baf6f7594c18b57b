/*
 * Collects SDL's input events into one global record, g_input, and answers queries about keys,
 * mouse, touches and pads from it. HandleInputEvent feeds the record; the Take functions read a
 * state and clear what has gathered since the last take, so they belong once in an update. Pads
 * differ: their axes and held buttons are read live from SDL, and only short taps are recorded.
 * The Inject functions queue SDL events that come back through HandleInputEvent, so their effect
 * shows once the queue is handled. OpenInputDevices comes first and CloseInputDevices last;
 * nothing here locks, so all of it must stay on one thread.
 */
#include "platform/input.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "platform/sdl_window.h"
#include "platform/window.h"

namespace {

// SDL scancode (a physical key position) -> the kit's key index.
// clang-format off
constexpr std::pair<SDL_Scancode, int> kKeyMap[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54}, {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57}, {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60}, {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64}, {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68}, {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74}, {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77}, {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83}, {SDL_SCANCODE_NONUSBACKSLASH, 86}, {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_F13, 100}, {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102}, {SDL_SCANCODE_INTERNATIONAL2, 112}, {SDL_SCANCODE_INTERNATIONAL1, 115},
    {SDL_SCANCODE_INTERNATIONAL4, 121}, {SDL_SCANCODE_INTERNATIONAL5, 123},
    {SDL_SCANCODE_INTERNATIONAL3, 125}, {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_AUDIONEXT, 153}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_AUDIOMUTE, 160}, {SDL_SCANCODE_CALCULATOR, 161}, {SDL_SCANCODE_AUDIOPLAY, 162},
    {SDL_SCANCODE_AUDIOSTOP, 164}, {SDL_SCANCODE_VOLUMEDOWN, 174}, {SDL_SCANCODE_VOLUMEUP, 176},
    {SDL_SCANCODE_AC_HOME, 178}, {SDL_SCANCODE_KP_COMMA, 179}, {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183}, {SDL_SCANCODE_SYSREQ, 183}, {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197}, {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221}, {SDL_SCANCODE_POWER, 222},
    {SDL_SCANCODE_SLEEP, 223},
};
// clang-format on

int KeyIndexOfScancode(SDL_Scancode code) {
    // The first match wins. Two positions may share an index (both 43 and 183 have two), and a key
    // outside the table gives -1, which HandleInputEvent ignores.
    for (const auto& entry : kKeyMap)
        if (entry.first == code) return entry.second;
    return -1;
}

SDL_Scancode ScancodeOfKeyIndex(int index) {
    // For a shared index the table's order decides: 43 gives the backslash key and 183 gives Print
    // Screen, as each stands first.
    for (const auto& entry : kKeyMap)
        if (entry.second == index) return entry.first;
    // PushKeyEvent refuses this value, so an index without a key is reported as a failed
    // injection.
    return SDL_SCANCODE_UNKNOWN;
}

// An open device. With `controller` set, `joystick` is borrowed from it and must not be closed on
// its own; otherwise `joystick` is the handle to close.
struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
    // SDL's instance id. It stays with the device while it is connected, whereas device numbers
    // shift as others come and go.
    SDL_JoystickID id = -1;
    // As a fraction of full deflection: 0.35 silences axis values below 350 of 1000.
    double deadZone = 0.35;
    // Buttons (the controller's numbering, or the joystick's) that went down since the last
    // take, and those of them already let go, as for the keys.
    uint32_t untaken = 0, tapped = 0;
};

// A finger now on the screen; TrackFinger adds, moves and removes it by `id`.
struct Finger {
    int64_t id = 0;
    float x = 0, y = 0;  // fractions of the window
};

// Everything the events have told so far. The arrays and masks for keys and buttons hold what is
// down now; the untaken and tapped ones hold what happened since the last take.
struct InputDevices {
    std::array<uint8_t, kKeyIndexCount> keys{};
    // Keys that went down since the last take, and those of them already let go: a press and a
    // release between two updates would otherwise cancel out unseen.
    std::array<uint8_t, kKeyIndexCount> keysUntaken{}, keysTapped{};
    // In the order in which they were first seen; lifting one moves the later ones down an index.
    std::vector<Finger> fingers;
    // In window pixels. GetMousePosition converts on reading, so a changed presentation rect
    // counts at once.
    int mouseWindowX = 0, mouseWindowY = 0;
    // Bits as MouseBitOfSdlButton gives them: 1 left, 2 right, 4 middle.
    int mouseButtons = 0;
    int buttonsUntaken = 0, buttonsTapped = 0;  // as for the keys
    // Sum of the steps since the last take.
    int wheel = 0;
    std::array<Pad, kMaxPads> pads;
    // Entries of `pads` from this index on are closed and hold defaults.
    int padCount = 0;
};

InputDevices g_input;

// Closing a controller also releases the joystick borrowed from it, hence one close per pad.
// Resetting the entry keeps a second call from closing a handle twice.
void ClosePads() {
    for (int i = 0; i < g_input.padCount; ++i) {
        Pad& pad = g_input.pads[i];
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        else if (pad.joystick) SDL_JoystickClose(pad.joystick);
        pad = Pad{};
    }
    g_input.padCount = 0;
}

// Reopens the first kMaxPads devices, keeping each pad's dead zone by device.
void RebuildPads() {
    // Saved before ClosePads, which resets the entries to the default zone.
    std::array<std::pair<SDL_JoystickID, double>, kMaxPads> zones;
    const int oldCount = g_input.padCount;
    for (int i = 0; i < oldCount; ++i) zones[i] = {g_input.pads[i].id, g_input.pads[i].deadZone};
    ClosePads();
    // Without SDL's joystick support the list simply stays empty.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return;
    const int devices = SDL_NumJoysticks();
    for (int device = 0; device < devices && g_input.padCount < kMaxPads; ++device) {
        Pad pad;
        if (SDL_IsGameController(device)) {
            pad.controller = SDL_GameControllerOpen(device);
            if (pad.controller) pad.joystick = SDL_GameControllerGetJoystick(pad.controller);
        }
        // Taken for devices SDL has no controller mapping for, and also when opening one as a
        // controller failed.
        if (!pad.joystick) pad.joystick = SDL_JoystickOpen(device);
        // A device that cannot be opened uses up no place, so pad indices stay without gaps.
        if (!pad.joystick) continue;
        pad.id = SDL_JoystickInstanceID(pad.joystick);
        // Matched by instance id, since a device's place in the list may have changed. A device
        // not seen before keeps the default zone.
        for (int i = 0; i < oldCount; ++i)
            if (zones[i].first == pad.id) pad.deadZone = zones[i].second;
        g_input.pads[g_input.padCount++] = pad;
    }
}

// Null for an index without a pad. The entry is rewritten by RebuildPads, so the pointer should
// not be kept across events.
const Pad* FindPad(int pad) {
    if (pad < 0 || pad >= g_input.padCount) return nullptr;
    return &g_input.pads[pad];
}

// SDL's -32768..32767 to -1000..1000: 16384 gives 500, and -32768 gives -1000.
int ScaleAxis(int value) { return std::clamp(value * 1000 / 32767, -1000, 1000); }

// Cuts without rescaling: with a zone of 0.5, 499 becomes 0 while 500 stays 500. Even a zone of
// 1.0 lets full deflection (1000) through.
int ApplyDeadZone(int value, double zone) { return std::abs(value) < static_cast<int>(zone * 1000.0) ? 0 : value; }

// Hundredths of a degree clockwise from up, -1 when centred.
int HatAngle(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return -1;
    }
}

// A device without a controller mapping is of unknown kind. A joined pair of Joy-Cons counts as a
// Switch Pro pad, having both sticks and both sets of buttons.
int PadTypeOf(const Pad& pad) {
    if (!pad.controller) return kPadUnknown;
    switch (SDL_GameControllerGetType(pad.controller)) {
        case SDL_CONTROLLER_TYPE_XBOX360: return kPadXbox360;
        case SDL_CONTROLLER_TYPE_XBOXONE: return kPadXboxOne;
        case SDL_CONTROLLER_TYPE_PS3: return kPadDualShock3;
        case SDL_CONTROLLER_TYPE_PS4: return kPadDualShock4;
        case SDL_CONTROLLER_TYPE_PS5: return kPadDualSense;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT: return kPadJoyConLeft;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT: return kPadJoyConRight;
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
        case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return kPadSwitchPro;
        default: return kPadUnknown;
    }
}

// Fills `out` in one of three layouts chosen by the pad's kind, because axes and button numbers
// differ between them. The stick and trigger axes still lack the dead zone, which GetPadState
// applies afterwards.
void ReadController(const Pad& pad, PadState& out) {
    SDL_GameController* c = pad.controller;
    // A button also counts as down when it was pressed and released since the last TakePadTaps.
    // Bits in `tapped` use the same SDL numbering, as SetPadButton files controller events under
    // it.
    auto button = [c, &pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(c, b) != 0 || ((pad.tapped >> b) & 1) != 0;
    };
    auto axis = [c](SDL_GameControllerAxis a) { return static_cast<int>(SDL_GameControllerGetAxis(c, a)); };
    const int type = PadTypeOf(pad);
    // Both range checks rest on the order of the kPad constants: a kind placed between the bounds
    // joins that layout.
    const bool playStation = type >= kPadDualShock3 && type <= kPadDualSense;
    const bool nintendo = type >= kPadJoyConLeft && type <= kPadSwitchHori;
    // SDL reports triggers as 0..32767; the floor at 0 keeps the scalings below within their
    // ranges.
    const int leftTrigger = std::max(0, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    const int rightTrigger = std::max(0, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    // For the layouts that also report triggers as buttons: down from about a quarter of the
    // travel.
    const bool leftTriggerDown = leftTrigger > 8000, rightTriggerDown = rightTrigger > 8000;

    out.x = ScaleAxis(axis(SDL_CONTROLLER_AXIS_LEFTX));
    out.y = ScaleAxis(axis(SDL_CONTROLLER_AXIS_LEFTY));
    std::array<bool, kPadButtonCount> down{};
    // clang-format off
    if (playStation) {
        // As the pad reports itself to a generic reader: triggers as Rx/Ry, right stick Z/Rz.
        out.z = ScaleAxis(axis(SDL_CONTROLLER_AXIS_RIGHTX));
        out.rz = ScaleAxis(axis(SDL_CONTROLLER_AXIS_RIGHTY));
        // Spreads the trigger over the whole axis: released gives -1000, half pulled (16384) gives
        // 0, fully pulled gives 1000.
        out.rx = leftTrigger * 2000 / 32767 - 1000;
        out.ry = rightTrigger * 2000 / 32767 - 1000;
        // The position in the list is the button's index in `out.buttons`. SDL names face buttons
        // by their place on an Xbox pad, so X, A, B, Y here are square, cross, circle, triangle.
        down = {button(SDL_CONTROLLER_BUTTON_X), button(SDL_CONTROLLER_BUTTON_A),
                button(SDL_CONTROLLER_BUTTON_B), button(SDL_CONTROLLER_BUTTON_Y),
                button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
                leftTriggerDown, rightTriggerDown, button(SDL_CONTROLLER_BUTTON_BACK),
                button(SDL_CONTROLLER_BUTTON_START), button(SDL_CONTROLLER_BUTTON_LEFTSTICK),
                button(SDL_CONTROLLER_BUTTON_RIGHTSTICK), button(SDL_CONTROLLER_BUTTON_GUIDE),
                button(SDL_CONTROLLER_BUTTON_TOUCHPAD)};
    } else if (nintendo) {
        // Triggers get no axis in this layout; they appear just as buttons, at indices 6 and 7.
        out.z = ScaleAxis(axis(SDL_CONTROLLER_AXIS_RIGHTX));
        out.rz = ScaleAxis(axis(SDL_CONTROLLER_AXIS_RIGHTY));
        down = {button(SDL_CONTROLLER_BUTTON_A), button(SDL_CONTROLLER_BUTTON_B),
                button(SDL_CONTROLLER_BUTTON_X), button(SDL_CONTROLLER_BUTTON_Y),
                button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
                leftTriggerDown, rightTriggerDown, button(SDL_CONTROLLER_BUTTON_BACK),
                button(SDL_CONTROLLER_BUTTON_START), button(SDL_CONTROLLER_BUTTON_LEFTSTICK),
                button(SDL_CONTROLLER_BUTTON_RIGHTSTICK), button(SDL_CONTROLLER_BUTTON_GUIDE),
                button(SDL_CONTROLLER_BUTTON_MISC1)};
    } else {
        // Xbox-style: both triggers share Z, as a generic reader sees them.
        out.z = std::clamp((leftTrigger - rightTrigger) * 1000 / 32767, -1000, 1000);
        out.rx = ScaleAxis(axis(SDL_CONTROLLER_AXIS_RIGHTX));
        out.ry = ScaleAxis(axis(SDL_CONTROLLER_AXIS_RIGHTY));
        // No trigger entries here, so the indices after the shoulders are two lower than in the
        // other layouts: Back is 6 rather than 8.
        down = {button(SDL_CONTROLLER_BUTTON_A), button(SDL_CONTROLLER_BUTTON_B),
                button(SDL_CONTROLLER_BUTTON_X), button(SDL_CONTROLLER_BUTTON_Y),
                button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
                button(SDL_CONTROLLER_BUTTON_BACK), button(SDL_CONTROLLER_BUTTON_START),
                button(SDL_CONTROLLER_BUTTON_LEFTSTICK), button(SDL_CONTROLLER_BUTTON_RIGHTSTICK),
                button(SDL_CONTROLLER_BUTTON_GUIDE)};
        // Set in this branch alone, which also takes controllers of unknown kind. For the other
        // kinds the fields below keep their PadState defaults.
        out.hasControllerLayout = true;
        // The slots have fixed meanings, so the unused one at index 11 must stay to keep A, B, X
        // and Y at 12 to 15.
        const bool layout[16] = {
            button(SDL_CONTROLLER_BUTTON_DPAD_UP), button(SDL_CONTROLLER_BUTTON_DPAD_DOWN),
            button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
            button(SDL_CONTROLLER_BUTTON_START), button(SDL_CONTROLLER_BUTTON_BACK),
            button(SDL_CONTROLLER_BUTTON_LEFTSTICK), button(SDL_CONTROLLER_BUTTON_RIGHTSTICK),
            button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
            button(SDL_CONTROLLER_BUTTON_GUIDE), false,
            button(SDL_CONTROLLER_BUTTON_A), button(SDL_CONTROLLER_BUTTON_B),
            button(SDL_CONTROLLER_BUTTON_X), button(SDL_CONTROLLER_BUTTON_Y)};
        for (int i = 0; i < 16; ++i) out.controllerButtons[i] = layout[i] ? 1 : 0;
        // Kept apart here, while Z shows just their difference and reads 0 when both are pulled
        // equally. Half pulled (16384) gives 127, fully pulled 255.
        out.leftTrigger = leftTrigger * 255 / 32767;
        out.rightTrigger = rightTrigger * 255 / 32767;
        // Y up positive, as controller layouts count it.
        auto flip = [](int v) { return static_cast<int16_t>(std::clamp(-v, -32768, 32767)); };
        // Raw values: the pad's dead zone is not applied to these four.
        out.leftStickX = static_cast<int16_t>(axis(SDL_CONTROLLER_AXIS_LEFTX));
        // SDL counts down as positive. Negating -32768 gives 32768, which would not fit in 16
        // bits, so the clamp makes it 32767.
        out.leftStickY = flip(axis(SDL_CONTROLLER_AXIS_LEFTY));
        out.rightStickX = static_cast<int16_t>(axis(SDL_CONTROLLER_AXIS_RIGHTX));
        out.rightStickY = flip(axis(SDL_CONTROLLER_AXIS_RIGHTY));
    }
    // clang-format on
    for (int i = 0; i < kPadButtonCount; ++i) out.buttons[i] = down[i] ? 128 : 0;
    // The directional pad is reported as the first hat; taps count here too, since `button`
    // includes them.
    const bool up = button(SDL_CONTROLLER_BUTTON_DPAD_UP), dn = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool lf = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), rt = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    Uint8 hat = SDL_HAT_CENTERED;
    // Opposite directions cancel out. Up and right together make SDL_HAT_RIGHTUP, which HatAngle
    // turns into 4500.
    if (up && !dn) hat |= SDL_HAT_UP;
    if (dn && !up) hat |= SDL_HAT_DOWN;
    if (lf && !rt) hat |= SDL_HAT_LEFT;
    if (rt && !lf) hat |= SDL_HAT_RIGHT;
    out.hats[0] = HatAngle(hat);
}

// Reads a device by its own numbering, with no knowledge of its layout. Axes, hats and buttons it
// lacks keep their PadState defaults.
void ReadJoystick(const Pad& pad, PadState& out) {
    SDL_Joystick* j = pad.joystick;
    // SDL numbers the device's axes from 0; this order decides where each lands, so axis 3 becomes
    // rx. Axes past the eighth are ignored.
    int* axes[8] = {&out.x, &out.y, &out.z, &out.rx, &out.ry, &out.rz, &out.sliders[0], &out.sliders[1]};
    const int axisCount = std::min(SDL_JoystickNumAxes(j), 8);
    for (int i = 0; i < axisCount; ++i) *axes[i] = ScaleAxis(SDL_JoystickGetAxis(j, i));
    const int hatCount = std::min(SDL_JoystickNumHats(j), 4);
    for (int i = 0; i < hatCount; ++i) out.hats[i] = HatAngle(SDL_JoystickGetHat(j, i));
    const int buttonCount = std::min(SDL_JoystickNumButtons(j), kPadButtonCount);
    for (int i = 0; i < buttonCount; ++i)
        out.buttons[i] = SDL_JoystickGetButton(j, i) || ((pad.tapped >> i) & 1) ? 128 : 0;
}

void SetMouseFromWindow(int windowX, int windowY) {
    g_input.mouseWindowX = windowX;
    g_input.mouseWindowY = windowY;
}

// SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
// value on error; only the first counts as success.
bool PushEvent(SDL_Event& event) {
    if (!IsPlatformStarted()) return false;
    return SDL_PushEvent(&event) == 1;
}

Uint32 MainWindowId() { return MainSdlWindow() ? SDL_GetWindowID(MainSdlWindow()) : 0; }

// Other buttons give 0, which makes SetMouseButton do nothing.
int MouseBitOfSdlButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_RIGHT: return 2;
        case SDL_BUTTON_MIDDLE: return 4;
        default: return 0;
    }
}

// Virtual pads by the id AttachVirtualPad returned, null where a slot is free. These handles are
// separate from those in g_input.pads.
std::array<SDL_Joystick*, 8> g_virtualPads{};

// Forgets taps as well, so a key pressed just before is not reported by the next take.
void ReleaseAllKeys() {
    g_input.keys.fill(0);
    g_input.keysUntaken.fill(0);
    g_input.keysTapped.fill(0);
}

// A press and release before a take leave keys 0 but keysTapped 1, so that take still reports the
// key once. If the press was already taken, keysUntaken is 0 and the release adds no tap. The
// index must lie within the table.
void SetKey(int index, bool down) {
    g_input.keys[index] = down ? 1 : 0;
    if (down) g_input.keysUntaken[index] = 1;
    else if (g_input.keysUntaken[index]) g_input.keysTapped[index] = 1;
}

// A pad button's event: `controller` tells which numbering it uses, so each pad counts its
// buttons once (a controller's also arrive as joystick events).
void SetPadButton(SDL_JoystickID id, int button, bool down, bool controller) {
    // The masks have 32 bits, and a larger shift would be undefined.
    if (button < 0 || button >= 32) return;
    for (int i = 0; i < g_input.padCount; ++i) {
        Pad& pad = g_input.pads[i];
        if (pad.id != id || (pad.controller != nullptr) != controller) continue;
        const uint32_t bit = uint32_t{1} << button;
        if (down) pad.untaken |= bit;
        else pad.tapped |= pad.untaken & bit;
    }
}

// Works as SetKey does, with bits in place of array entries. A `bit` of 0 changes nothing.
void SetMouseButton(int bit, bool down) {
    if (down) {
        g_input.mouseButtons |= bit;
        g_input.buttonsUntaken |= bit;
        return;
    }
    g_input.mouseButtons &= ~bit;
    g_input.buttonsTapped |= g_input.buttonsUntaken & bit;
}

}  // namespace

void OpenInputDevices() {
    ReleaseAllKeys();
    g_input.mouseButtons = g_input.buttonsUntaken = g_input.buttonsTapped = 0;
    g_input.wheel = 0;
    int x = 0, y = 0;
    // Gives a position to read before the first motion event arrives.
    SDL_GetMouseState(&x, &y);
    SetMouseFromWindow(x, y);
    // Picks up devices connected before the start.
    RebuildPads();
}

// Needs SDL's joystick support still running, since it closes SDL handles. Virtual pads are
// detached here so that none outlives the session.
void CloseInputDevices() {
    for (size_t id = 0; id < g_virtualPads.size(); ++id) DetachVirtualPad(static_cast<int>(id));
    ClosePads();
    g_input.fingers.clear();
}

namespace {

// Down and motion share one path: a motion whose finger is unknown adds it, and a second down of a
// known finger moves it.
void TrackFinger(const SDL_TouchFingerEvent& event, bool lifted) {
    auto& fingers = g_input.fingers;
    auto found = std::find_if(fingers.begin(), fingers.end(),
                              [&event](const Finger& f) { return f.id == static_cast<int64_t>(event.fingerId); });
    if (lifted) {
        // A lift of an unknown finger, such as one refused below, is ignored.
        if (found != fingers.end()) fingers.erase(found);
        return;
    }
    // A lost lift must not let the list grow without end.
    if (found == fingers.end() && fingers.size() >= 64) return;
    // The insertion may move the vector's storage, so `found` is taken anew from its result.
    if (found == fingers.end()) found = fingers.insert(fingers.end(), Finger{static_cast<int64_t>(event.fingerId)});
    found->x = event.x;
    found->y = event.y;
}

}  // namespace

// The entry for SDL's events: text entry sees each one first, then the switch records what
// concerns input.
void HandleInputEvent(const SDL_Event& event) {
    HandleTextEntryEvent(event);
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A repeat counted as a new press would mark a held key untaken again after each take,
            // and its release would then report one tap too many.
            if (event.key.repeat) break;
            const int index = KeyIndexOfScancode(event.key.keysym.scancode);
            if (index >= 0) SetKey(index, event.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEMOTION: SetMouseFromWindow(event.motion.x, event.motion.y); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The position goes first, so that the click is read where it happened even without a
            // motion event before it.
            SetMouseFromWindow(event.button.x, event.button.y);
            SetMouseButton(MouseBitOfSdlButton(event.button.button), event.type == SDL_MOUSEBUTTONDOWN);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: TrackFinger(event.tfinger, event.type == SDL_FINGERUP); break;
        case SDL_MOUSEWHEEL:
            // With flipped ("natural") scrolling SDL reverses the sign; undoing that keeps one
            // meaning for the direction.
            g_input.wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            break;
        case SDL_WINDOWEVENT:
            // Keys released while another window had the focus never reach us: none stays held.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAllKeys();
            break;
        case SDL_JOYDEVICEADDED:
        // Device numbers shift on either event, so the whole list is reopened rather than patched.
        // Taps not yet taken are dropped with the old entries.
        case SDL_JOYDEVICEREMOVED: RebuildPads(); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            SetPadButton(event.cbutton.which, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN, true);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            SetPadButton(event.jbutton.which, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN, false);
            break;
        default: break;
    }
}

// Writes 1 for a key that is held or was tapped since the last call. A second call in the same
// update would miss the taps.
void TakeKeyboardState(uint8_t out[kKeyIndexCount]) {
    for (int i = 0; i < kKeyIndexCount; ++i) out[i] = g_input.keys[i] | g_input.keysTapped[i];
    // Cleared for held keys too: their press has now been seen, so a later release is no tap.
    g_input.keysUntaken.fill(0);
    g_input.keysTapped.fill(0);
}

// The state right now, without taps; it uses nothing up and accepts an index out of range.
bool IsKeyHeld(int keyIndex) { return keyIndex >= 0 && keyIndex < kKeyIndexCount && g_input.keys[keyIndex] != 0; }

int GetPadCount() { return g_input.padCount; }

// `out` is reset even when there is no such pad. Reading leaves the taps in place, so several
// reads in one update agree until TakePadTaps.
bool GetPadState(int pad, PadState& out) {
    out = PadState{};
    const Pad* found = FindPad(pad);
    if (!found) return false;
    if (found->controller) ReadController(*found, out);
    else ReadJoystick(*found, out);
    // Each axis is cut on its own. Sliders are left out, and so are the raw sticks of the
    // controller layout.
    for (int* axis : {&out.x, &out.y, &out.z, &out.rx, &out.ry, &out.rz}) *axis = ApplyDeadZone(*axis, found->deadZone);
    return true;
}

// Call after the update's last pad read. Buttons still held go on being reported, as they come
// live from SDL.
void TakePadTaps() {
    for (int i = 0; i < g_input.padCount; ++i) g_input.pads[i].untaken = g_input.pads[i].tapped = 0;
}

// Merges stick and first hat into direction bits. The axes already have their dead zone, so a
// value other than 0 means a direction.
uint32_t GetPadBits(int pad) {
    PadState state;
    if (!GetPadState(pad, state)) return 0;
    uint32_t bits = 0;
    const int hat = state.hats[0];
    // Both ends count, so a diagonal sets two directions. Up spans the wrap at 36000: 4500 becomes
    // 40500, just within 31500..40500, while 9000 becomes 45000 and falls outside. A centred hat
    // (-1) matches nothing.
    auto hatIn = [hat](int from, int to) { return hat >= 0 && ((hat >= from && hat <= to) || hat + 36000 <= to); };
    if (state.y > 0 || hatIn(13500, 22500)) bits |= kPadBitDown;
    if (state.x < 0 || hatIn(22500, 31500)) bits |= kPadBitLeft;
    if (state.x > 0 || hatIn(4500, 13500)) bits |= kPadBitRight;
    if (state.y < 0 || hatIn(31500, 36000 + 4500)) bits |= kPadBitUp;
    // Buttons are numbered from 1 for PadButtonBit but from 0 in the array.
    for (int button = 1; button <= 28; ++button)
        if (state.buttons[button - 1]) bits |= PadButtonBit(button);
    return bits;
}

// -1 means no such pad; a connected pad of unrecognised kind gives kPadUnknown.
int GetPadType(int pad) {
    const Pad* found = FindPad(pad);
    return found ? PadTypeOf(*found) : -1;
}

std::string GetPadName(int pad) {
    const Pad* found = FindPad(pad);
    if (!found) return {};
    const char* name = found->controller ? SDL_GameControllerName(found->controller)
                                         : SDL_JoystickName(found->joystick);
    // SDL may return null for a nameless device, and a std::string must not be built from null.
    return name ? name : "";
}

// Lasts until the device is unplugged, since RebuildPads carries it over by instance id.
void SetPadDeadZone(int pad, double zone) {
    if (pad < 0 || pad >= g_input.padCount) return;
    g_input.pads[pad].deadZone = std::clamp(zone, 0.0, 1.0);
}

namespace {

// Window pixels to game-screen pixels through the presentation rect; floor division, so that
// the pixels left of and above the image map below 0.
void WindowToScreen(int windowX, int windowY, int& x, int& y) {
    int rectX, rectY, rectWidth, rectHeight, screenWidth, screenHeight;
    GetPresentationRect(rectX, rectY, rectWidth, rectHeight);
    GetGameScreenSize(screenWidth, screenHeight);
    // Without a visible image there is nothing to scale by, and dividing by the size would fail;
    // window pixels pass through.
    if (rectWidth <= 0 || rectHeight <= 0) {
        x = windowX;
        y = windowY;
        return;
    }
    // With origin 100, size 1280 and screen 640, window pixel 300 gives 100. Pixel 99 scales to
    // -640, and rounding down gives -1; plain division would give 0 and place it inside the image.
    auto map = [](int window, int origin, int size, int screen) {
        const int64_t scaled = static_cast<int64_t>(window - origin) * screen;
        return static_cast<int>(scaled >= 0 ? scaled / size : -((-scaled + size - 1) / size));
    };
    x = map(windowX, rectX, rectWidth, screenWidth);
    y = map(windowY, rectY, rectHeight, screenHeight);
}

}  // namespace

void GetMousePosition(int& x, int& y) {
    SDL_Window* window = MainSdlWindow();
    if (window && !IsHeadless() && SDL_GetMouseFocus() != window) {
        // Outside the window no motion arrives; the desktop still knows where the cursor is,
        // and the game reads positions above or left of its window as negative.
        int globalX = 0, globalY = 0, windowX = 0, windowY = 0;
        SDL_GetGlobalMouseState(&globalX, &globalY);
        SDL_GetWindowPosition(window, &windowX, &windowY);
        // A cursor 10 pixels left of the window is stored as -10. The stored value also serves
        // later injected clicks.
        SetMouseFromWindow(globalX - windowX, globalY - windowY);
    }
    WindowToScreen(g_input.mouseWindowX, g_input.mouseWindowY, x, y);
}

int GetTouchCount() { return static_cast<int>(g_input.fingers.size()); }

// The index is a place in the current list and can shift when a finger lifts; `id` is what follows
// one finger.
bool GetTouch(int index, TouchPoint& out) {
    out = TouchPoint{};
    if (index < 0 || index >= GetTouchCount()) return false;
    const Finger& finger = g_input.fingers[static_cast<size_t>(index)];
    int windowWidth = 0, windowHeight = 0;
    if (SDL_Window* window = MainSdlWindow()) SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    out.id = finger.id;
    // Fractions become window pixels first: 0.5 of a 1280 wide window is 640, which is then mapped
    // like a mouse position.
    WindowToScreen(static_cast<int>(finger.x * windowWidth), static_cast<int>(finger.y * windowHeight), out.x, out.y);
    return true;
}

void SetMousePosition(int x, int y) {
    int rectX, rectY, rectWidth, rectHeight, screenWidth, screenHeight;
    GetPresentationRect(rectX, rectY, rectWidth, rectHeight);
    GetGameScreenSize(screenWidth, screenHeight);
    int windowX = x, windowY = y;
    // The reverse of WindowToScreen: with a rect at 100, 1280 wide, and a screen of 640, x = 100
    // gives window pixel 300. Without a screen size the values are taken as window pixels.
    if (screenWidth > 0 && screenHeight > 0) {
        windowX = rectX + static_cast<int>(static_cast<int64_t>(x) * rectWidth / screenWidth);
        windowY = rectY + static_cast<int>(static_cast<int64_t>(y) * rectHeight / screenHeight);
    }
    if (SDL_Window* window = MainSdlWindow()) SDL_WarpMouseInWindow(window, windowX, windowY);
    // The warp's motion event may come late or, headless, never.
    SetMouseFromWindow(windowX, windowY);
}

// Held buttons and those tapped since the last call; a click shorter than an update is thus
// reported once.
int TakeMouseButtons() {
    const int buttons = g_input.mouseButtons | g_input.buttonsTapped;
    g_input.buttonsUntaken = g_input.buttonsTapped = 0;
    return buttons;
}

int TakeMouseWheel() {
    const int wheel = g_input.wheel;
    g_input.wheel = 0;
    return wheel;
}

namespace {

// False when the key is unknown or the event was not queued; true does not mean the key's state
// has changed yet.
bool PushKeyEvent(SDL_Scancode code, bool down) {
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    // Zeroed, so `repeat` is 0 and HandleInputEvent does not skip the event.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = MainWindowId();
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    // The key table goes by scancode alone; the symbol, from the current keyboard layout, serves
    // readers that look at the key's meaning.
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    return PushEvent(event);
}

}  // namespace

bool InjectKeyEvent(int keyIndex, bool down) { return PushKeyEvent(ScancodeOfKeyIndex(keyIndex), down); }

// Takes SDL's scancode names, such as "Escape"; an unknown name yields SDL_SCANCODE_UNKNOWN and
// fails.
bool InjectNamedKeyEvent(const std::string& keyName, bool down) {
    return PushKeyEvent(SDL_GetScancodeFromName(keyName.c_str()), down);
}

// Empty text succeeds without an event. On failure the pieces queued before stay queued.
bool InjectTextInput(const std::string& utf8) {
    // An event carries a few bytes; longer text goes in several, split between characters.
    for (size_t p = 0; p < utf8.size();) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = MainWindowId();
        // One byte is left for the terminator, which the zeroed event supplies. The loop below
        // backs off continuation bytes: with 31 bytes of room, 30 ASCII letters and a three-byte
        // character go as 30 and 3. It stops at p + 1, so malformed text still advances.
        size_t end = std::min(utf8.size(), p + sizeof(event.text.text) - 1);
        while (end < utf8.size() && end > p + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        std::memcpy(event.text.text, utf8.data() + p, end - p);
        if (!PushEvent(event)) return false;
        p = end;
    }
    return true;
}

// In window pixels, unlike SetMousePosition, which takes game-screen pixels.
bool InjectMouseMove(int windowX, int windowY) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = MainWindowId();
    event.motion.x = windowX;
    event.motion.y = windowY;
    return PushEvent(event);
}

// `x` and `y` are fractions of the window. Repeating `down` with the same id moves the finger.
bool InjectTouch(int64_t fingerId, double x, double y, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    event.tfinger.windowID = MainWindowId();
    event.tfinger.fingerId = fingerId;
    event.tfinger.x = static_cast<float>(x);
    event.tfinger.y = static_cast<float>(y);
    event.tfinger.pressure = down ? 1.0f : 0.0f;
    return PushEvent(event);
}

bool InjectMouseButton(int button, bool down) {
    static constexpr Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    // 0 is left, 1 right and 2 middle, an order that differs from SDL's own numbering.
    if (button < 0 || button > 2) return false;
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = MainWindowId();
    event.button.button = kButtons[button];
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    // The position known now, not that of a move still in the queue. To click at a new place, let
    // InjectMouseMove's event be handled first, or this event sets the old position again.
    event.button.x = g_input.mouseWindowX;
    event.button.y = g_input.mouseWindowY;
    return PushEvent(event);
}

bool InjectMouseWheel(int amount) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = MainWindowId();
    event.wheel.y = amount;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return PushEvent(event);
}

// Once handled, a loss of focus releases all keys as a real one does; a gain changes nothing in
// g_input.
bool InjectFocusEvent(bool focused) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = MainWindowId();
    event.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    return PushEvent(event);
}

bool InjectWindowCloseEvent() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = MainWindowId();
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    return PushEvent(event);
}

// Returns a slot for the virtual pad functions, or -1. The slot is not a pad index: the device
// joins g_input.pads through RebuildPads, after SDL's event for the new device is handled.
int AttachVirtualPad(int padType) {
    if (!IsPlatformStarted() || !SDL_WasInit(SDL_INIT_JOYSTICK)) return -1;
    int slot = -1;
    for (size_t i = 0; i < g_virtualPads.size(); ++i)
        if (!g_virtualPads[i]) {
            slot = static_cast<int>(i);
            break;
        }
    if (slot < 0) return -1;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = kVPadAxisCount;
    desc.nbuttons = kVPadButtonCount;
    desc.name = "Virtual pad";
    // The kind is told by the device's vendor and product, as for a real pad.
    switch (padType) {
        case kPadXbox360:
            desc.vendor_id = 0x045e;
            desc.product_id = 0x028e;
            break;
        case kPadDualShock4:
            desc.vendor_id = 0x054c;
            desc.product_id = 0x09cc;
            break;
        case kPadSwitchPro:
            desc.vendor_id = 0x057e;
            desc.product_id = 0x2009;
            break;
        default: break;
    }
    // The result is a device number, which may shift later, so the device is opened at once and
    // kept by handle.
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) return -1;
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    if (!joystick) {
        // Undoes the attachment; otherwise a device without a slot would remain.
        SDL_JoystickDetachVirtual(device);
        return -1;
    }
    // Triggers rest at the lowest value of the device's range.
    SDL_JoystickSetVirtualAxis(joystick, kVPadLeftTrigger, SDL_JOYSTICK_AXIS_MIN);
    // At 0, the middle of the axis, a trigger would read as half pulled.
    SDL_JoystickSetVirtualAxis(joystick, kVPadRightTrigger, SDL_JOYSTICK_AXIS_MIN);
    g_virtualPads[slot] = joystick;
    return slot;
}

// An id that is out of range or detached is ignored. SDL shows the change at its next joystick
// update.
void SetVirtualPadButton(int id, int button, bool down) {
    if (id < 0 || id >= static_cast<int>(g_virtualPads.size()) || !g_virtualPads[id]) return;
    SDL_JoystickSetVirtualButton(g_virtualPads[id], button, down ? SDL_PRESSED : SDL_RELEASED);
}

void SetVirtualPadAxis(int id, int axis, int value) {
    if (id < 0 || id >= static_cast<int>(g_virtualPads.size()) || !g_virtualPads[id]) return;
    // A trigger's 0..32767 spans the whole range of the device's axis.
    if (axis == kVPadLeftTrigger || axis == kVPadRightTrigger)
        value = -32768 + std::clamp(value, 0, 32767) * 65535 / 32767;
    // A trigger's 0 has become -32768, 16384 has become 0 and 32767 stays 32767; the largest
    // product, 32767 * 65535, still fits in an int. Stick values are just clamped to 16 bits.
    SDL_JoystickSetVirtualAxis(g_virtualPads[id], axis, static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

void DetachVirtualPad(int id) {
    if (id < 0 || id >= static_cast<int>(g_virtualPads.size()) || !g_virtualPads[id]) return;
    SDL_Joystick* joystick = g_virtualPads[id];
    g_virtualPads[id] = nullptr;
    // Read before the close, after which the handle may be gone.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    // Detaching needs the current device number, so it is looked up by instance id. The search
    // ends at the match, since removing a device shifts the numbers.
    for (int device = 0; device < SDL_NumJoysticks(); ++device) {
        if (SDL_JoystickGetDeviceInstanceID(device) == instance) {
            SDL_JoystickDetachVirtual(device);
            break;
        }
    }
}
