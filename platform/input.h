#pragma once
// Keyboard, game pads and mouse as the game reads them. The state is gathered from the
// window's events by ProcessMessages; these calls only read it, the Take calls once an update.
//
// Keys use the kit's key index numbering, the PC keyboard's scan codes (0-255): Escape 1,
// Enter 28, Space 57, Left Ctrl 29, Left Shift 42, Left Alt 56, F1-F10 59-68, F11 87, F12 88,
// cursor keys Up 200, Left 203, Right 205, Down 208, PrintScreen 183 ...
#include <cstdint>
#include <string>

constexpr int kKeyIndexCount = 256;

// 1 for every key index held, or pressed and let go since the previous call (a tap shorter than
// a frame still counts once), 0 for the others.
void TakeKeyboardState(uint8_t out[kKeyIndexCount]);
// Whether the key is down now.
bool IsKeyHeld(int keyIndex);

// Game pads 0 .. kMaxPads-1, in the order they were connected.
constexpr int kMaxPads = 4;
constexpr int kPadButtonCount = 32;

// Pad bits: directions in bits 0-3, button n (1-28) in bit n + 3.
constexpr uint32_t kPadBitDown = 0x1;
constexpr uint32_t kPadBitLeft = 0x2;
constexpr uint32_t kPadBitRight = 0x4;
constexpr uint32_t kPadBitUp = 0x8;
constexpr uint32_t PadButtonBit(int button) { return 1u << (button + 3); }

// Pad kinds as the game names them.
enum PadType {
    kPadUnknown = 0,
    kPadXbox360 = 1,
    kPadXboxOne = 2,
    kPadDualShock3 = 3,
    kPadDualShock4 = 4,
    kPadDualSense = 5,
    kPadJoyConLeft = 6,
    kPadJoyConRight = 7,
    kPadSwitchPro = 8,
    kPadSwitchHori = 9,
};

// One pad's state in the two layouts the game reads.
struct PadState {
    // Generic layout: axes -1000..1000 (dead zone applied to the six main axes), sliders
    // -1000..1000, hats in hundredths of a degree clockwise from up (-1 centred), buttons
    // 128 when down. Button order: south, east, west, north, left and right shoulder,
    // back, start, left and right stick click (PlayStation pads: west, south, east, north,
    // L1, R1, L2, R2, share, options, L3, R3, home, touch pad; Switch pads: south, east,
    // west, north, L, R, ZL, ZR, minus, plus, stick clicks, home, capture).
    int x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
    int sliders[2] = {0, 0};
    int hats[4] = {-1, -1, -1, -1};
    uint8_t buttons[kPadButtonCount] = {};
    // Controller layout, present for Xbox-style pads: 16 button bytes (d-pad up, down,
    // left, right, start, back, left stick, right stick, left shoulder, right shoulder,
    // guide, -, south, east, west, north), triggers 0..255, sticks with Y up positive.
    bool hasControllerLayout = false;
    uint8_t controllerButtons[16] = {};
    int leftTrigger = 0, rightTrigger = 0;
    int16_t leftStickX = 0, leftStickY = 0, rightStickX = 0, rightStickY = 0;
    bool operator==(const PadState&) const = default;
};

int GetPadCount();
// False (and a cleared state) when there is no such pad. A button pressed and let go since the
// last TakePadTaps reads as held, so a tap between two updates is not lost.
bool GetPadState(int pad, PadState& out);
// Ends the update's reads of the pads: taps seen so far stop reading as held.
void TakePadTaps();
// Directions (left stick beyond the dead zone, first hat or d-pad) and buttons 1-28.
uint32_t GetPadBits(int pad);
// A PadType value; -1 when there is no such pad.
int GetPadType(int pad);
std::string GetPadName(int pad);
// Fraction of the stick's travel (0..1) read as rest.
void SetPadDeadZone(int pad, double zone);

// Mouse position in game-screen pixels (through the presentation rect); it may lie
// outside the screen when the cursor is over the window's borders.
void GetMousePosition(int& x, int& y);
// Moves the mouse cursor to the game-screen point (x, y); GetMousePosition reads it from now on.
void SetMousePosition(int x, int y);
// Bit 0 left, bit 1 right, bit 2 middle: the buttons held, or pressed and let go since the
// previous call (a click shorter than a frame still counts once).
int TakeMouseButtons();
// Wheel rotation since the previous call, positive away from the user.
int TakeMouseWheel();

// A finger on a touch screen, in game-screen pixels (through the presentation rect).
struct TouchPoint {
    int64_t id = 0;
    int x = 0, y = 0;
};
// Fingers down now, in the order they touched.
int GetTouchCount();
// False (and a cleared point) when fewer fingers are down.
bool GetTouch(int index, TouchPoint& out);

// Fake event source for tests: each call posts the event the window system would send;
// the next ProcessMessages applies it through the same path. False before StartPlatform.
bool InjectKeyEvent(int keyIndex, bool down);
// The same by the desktop's name of the physical key ("Return", "Up", "Left Shift", "F12",
// "PrintScreen" ...), so that tests see the key numbering a real keyboard produces.
bool InjectNamedKeyEvent(const std::string& keyName, bool down);
// Text as the input method commits it (UTF-8).
bool InjectTextInput(const std::string& utf8);
// Window pixels, as a real cursor reports them.
bool InjectMouseMove(int windowX, int windowY);
// 0 left, 1 right, 2 middle.
bool InjectMouseButton(int button, bool down);
bool InjectMouseWheel(int amount);
// A finger going down, moving or (down false) lifting at (x, y), fractions 0..1 of the window.
bool InjectTouch(int64_t fingerId, double x, double y, bool down);
bool InjectFocusEvent(bool focused);
// The user closing the game window.
bool InjectWindowCloseEvent();

// A software game pad for tests, connected at the next ProcessMessages. Buttons and axes
// use the controller numbering below; values reach GetPadState at the next message step.
enum VirtualPadButton {
    kVPadSouth,
    kVPadEast,
    kVPadWest,
    kVPadNorth,
    kVPadBack,
    kVPadGuide,
    kVPadStart,
    kVPadLeftStick,
    kVPadRightStick,
    kVPadLeftShoulder,
    kVPadRightShoulder,
    kVPadUp,
    kVPadDown,
    kVPadLeft,
    kVPadRight,
    kVPadButtonCount
};
enum VirtualPadAxis {
    kVPadLeftX,
    kVPadLeftY,
    kVPadRightX,
    kVPadRightY,
    kVPadLeftTrigger,
    kVPadRightTrigger,
    kVPadAxisCount
};
// `padType` picks the kind the pad reports (kPadXbox360, kPadDualShock4, kPadSwitchPro or
// kPadUnknown). Returns an id for the setters, -1 on failure.
int AttachVirtualPad(int padType);
void SetVirtualPadButton(int id, int button, bool down);
// -32768..32767 as the device reports (triggers 0..32767).
void SetVirtualPadAxis(int id, int axis, int value);
void DetachVirtualPad(int id);
