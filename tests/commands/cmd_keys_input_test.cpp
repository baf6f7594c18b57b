/*
 * Exercises the commands that read, simulate and enable input by filling the shared
 * g_CoreState.inputState by hand and running a one-command list for a frame. In the reading tests
 * a value travels from a state field, chosen by the packed option word, into variable 1; in the
 * simulating and enabling tests it goes the other way, from command arguments into the state
 * fields. The record is global, so it is replaced before each test and again where a test needs a
 * fresh start. The touch test works on a started platform and has to shut it down at its end.
 */
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

// These bits share one option word with the mode in bits 0 to 3 and the device from bit 8 up.
// kKeyCodeFollows lies above the device numbers used here, so the keyboard word with a code is
// 0x100 | 0x1000 = 0x1100.
constexpr int32_t kReadDecide = 0x10, kReadCancel = 0x20, kReadSub = 0x40, kWaitForInput = 0x80,
                  kKeyCodeFollows = 0x1000;

// A mode must stay below 16 or it would run into the read bits. Device(3, 1) gives 0x301: device
// 3, mode 1.
int32_t Device(int device, int mode = 0, int32_t bits = 0) { return device << 8 | mode | bits; }

class KeyInputTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        g_CoreState.inputState = InputStateRecord();
    }

    // Reads once without waiting and gives back variable 1.
    int32_t ReadNow(int32_t options, int32_t code = 0) {
        // The -99 tells a command that stored 0 apart from one that stored nothing.
        Set(1, -99);
        EventInterpreter context;
        Start(context, {Cmd(kCodeKeyInput, {Var(1), options, code})});
        Frame(context);
        return Get(1);
    }

    void Run(int32_t code, std::initializer_list<int32_t> args) {
        EventInterpreter context;
        Start(context, {Cmd(code, args)});
        Frame(context);
    }
};

TEST_F(KeyInputTest, BasicKeysWithoutWaiting) {
    EXPECT_EQ(ReadNow(Device(0, 1, kReadDecide | kReadCancel)), 0);  // nothing held stores 0
    // Of several held keys one is reported, with decide (10) before cancel (11) before sub (12). A
    // key counts only if its read bit is set, so asking for sub alone gives 12 even while decide
    // is held.
    g_CoreState.inputState.cancelHeld = 1;
    g_CoreState.inputState.subHeld = 1;
    EXPECT_EQ(ReadNow(Device(0, 1, kReadDecide | kReadCancel | kReadSub)), 11);
    g_CoreState.inputState.decideHeld = 1;
    EXPECT_EQ(ReadNow(Device(0, 1, kReadDecide | kReadCancel | kReadSub)), 10);
    EXPECT_EQ(ReadNow(Device(0, 1, kReadSub)), 12);
    g_CoreState.inputState = InputStateRecord();
    // The fields contradict one another on purpose, so that each result shows which field a mode
    // reads: mode 1 takes direction4, 2 direction8, 3 upHeld, 7 the vertical and 8 the horizontal
    // direction. Modes 4 to 6 ask for directions that are not held and give 0, as does the unused
    // mode 9.
    g_CoreState.inputState.direction4 = 6;
    g_CoreState.inputState.direction8 = 9;
    g_CoreState.inputState.upHeld = 1;
    g_CoreState.inputState.verticalDirection = 8;
    g_CoreState.inputState.horizontalDirection = 4;
    struct Case {
        int mode, expected;
    } cases[] = {{1, 6}, {2, 9}, {3, 8}, {4, 0}, {5, 0}, {6, 0}, {7, 8}, {8, 4}, {9, 0}};
    for (const Case& c : cases) EXPECT_EQ(ReadNow(Device(0, c.mode)), c.expected) << c.mode;
}

TEST_F(KeyInputTest, WaitingHoldsTheListUntilANewPress) {
    g_CoreState.inputState.decideHeld = 1;  // held, not newly pressed: does not count while waiting
    EventInterpreter context;
    Start(context, {Cmd(kCodeKeyInput, {Var(1), Device(0, 0, kReadDecide | kReadCancel | kWaitForInput)}),
                    Op(Var(2), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(context.keyInputWait, 1);
    EXPECT_EQ(Get(2), 0);
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    g_CoreState.inputState.cancelPressed = 1;
    Frame(context);
    EXPECT_EQ(Get(1), 11);
    EXPECT_EQ(context.keyInputWait, 0);
    Frame(context);
    EXPECT_EQ(Get(2), 1);
}

TEST_F(KeyInputTest, WaitingDirectionsAndTheDecideRepeatOption) {
    g_CoreState.systemState.keyInputOption1 = 1;
    g_CoreState.inputState.decideHeld = 1;
    g_CoreState.inputState.repeat4 = 2;
    EventInterpreter context;
    Start(context, {Cmd(kCodeKeyInput, {Var(1), Device(0, 1, kReadDecide | kWaitForInput)})});
    Frame(context);
    // The decide key held with option 1 blocks the directions; its repeat pulse is not set.
    EXPECT_EQ(context.keyInputWait, 1);
    // No new press is set here, only the repeat pulse, and with the option on that is enough to
    // end the wait with 10.
    g_CoreState.inputState.decideRepeat = 1;
    Frame(context);
    EXPECT_EQ(Get(1), 10);

    g_CoreState.inputState = InputStateRecord();
    g_CoreState.inputState.downHeld = 1;
    g_CoreState.inputState.repeat4 = 2;
    EventInterpreter second;
    Start(second, {Cmd(kCodeKeyInput, {Var(1), Device(0, 4, kWaitForInput)})});
    Frame(second);
    EXPECT_EQ(Get(1), 2);  // held with a repeat pulse
}

TEST_F(KeyInputTest, WaitingPadInputIgnoresAButtonAlreadyHeld) {
    // Button 2 is down before the wait begins. The first frame keeps its code 302 in
    // keyInputResult2, and as long as the same button stays down it does not count as an answer.
    g_CoreState.inputState.padBits = PadButtonBit(2);
    EventInterpreter context;
    Start(context, {Cmd(kCodeKeyInput, {Var(1), Device(2, 0, kWaitForInput)})});
    Frame(context);
    EXPECT_EQ(context.keyInputResult2, 302);
    Frame(context);
    EXPECT_EQ(context.keyInputWait, 1);
    // A frame with the button up is needed in between; after it the same button counts as a new
    // press and 302 is stored.
    g_CoreState.inputState.padBits = 0;
    Frame(context);
    g_CoreState.inputState.padBits = PadButtonBit(2);
    Frame(context);
    EXPECT_EQ(Get(1), 302);
    EXPECT_EQ(context.keyInputWait, 0);
}

TEST_F(KeyInputTest, KeyboardCodeAndTheStringInputHold) {
    // Key codes in commands are the array index plus 100, so index 44 is read as 144.
    g_CoreState.inputState.keyboard[44] = 1;
    EXPECT_EQ(ReadNow(Device(1, 0, kKeyCodeFollows), 144), 144);
    EXPECT_EQ(ReadNow(Device(1, 0, kKeyCodeFollows), 145), 0);
    EXPECT_EQ(ReadNow(Device(1, 0), 145), 144);  // no code: the first held key
    g_CoreState.systemState.stringInputActive = 1;
    EXPECT_EQ(ReadNow(Device(1, 0), 0), -99);  // nothing read while the input box is open
}

TEST_F(KeyInputTest, MouseSticksHatAndTouch) {
    g_CoreState.inputState.mouseRightHeld = 1;
    g_CoreState.inputState.mouseX = 123;
    g_CoreState.inputState.wheel = -2;
    EXPECT_EQ(ReadNow(Device(3, 0, kReadDecide | kReadCancel | kReadSub)), 21);
    EXPECT_EQ(ReadNow(Device(3, 0, kReadDecide)), 0);
    EXPECT_EQ(ReadNow(Device(3, 1)), 123);
    EXPECT_EQ(ReadNow(Device(3, 3)), -2);

    // Angles are tenths of a degree, turning from positive x towards positive y: (0, 1000) gives
    // 900 and (0, -1000) gives 2700. A centred stick gives 0 as well, so the angle alone cannot
    // tell it from one pushed fully to positive x.
    struct Stick {
        int x, y, angle;
    } sticks[] = {{0, -1000, 2700}, {1000, 0, 0}, {0, 1000, 900}, {-1000, 0, 1800}, {0, 0, 0}};
    for (const Stick& s : sticks) {
        g_CoreState.inputState.leftStickX = s.x;
        g_CoreState.inputState.leftStickY = s.y;
        EXPECT_EQ(ReadNow(Device(4, 3)), s.angle) << s.x << " " << s.y;
    }
    // Mode 8 is the distance from the centre, the root of 300 * 300 + 400 * 400 = 500. Modes 5 and
    // 6 give y and x with their signs.
    g_CoreState.inputState.rightStickX = 300;
    g_CoreState.inputState.rightStickY = -400;
    EXPECT_EQ(ReadNow(Device(4, 8)), 500);
    EXPECT_EQ(ReadNow(Device(4, 5)), -400);
    EXPECT_EQ(ReadNow(Device(4, 6)), 300);

    // The hat is in hundredths of a degree clockwise from up, and results follow the numeric
    // keypad. 4500 is up-right, so mode 2 gives 9, mode 3 (up) 8, mode 6 (right) 6 and mode 4
    // (down) 0. At 22500, down-left, mode 7 gives the vertical part 2 and mode 8 the horizontal
    // part 4. An angle off the eight directions, such as 1000, gives 0 in mode 2, and -1 is a
    // centred hat.
    struct Hat {
        int hat, mode, expected;
    } hats[] = {{4500, 2, 9},  {4500, 3, 8}, {4500, 6, 6}, {4500, 4, 0}, {4500, 7, 8}, {22500, 7, 2},
                {22500, 8, 4}, {9000, 8, 6}, {1000, 2, 0}, {-1, 3, 0},   {31500, 5, 4}};
    for (const Hat& h : hats) {
        g_CoreState.inputState.rawHat = h.hat;
        EXPECT_EQ(ReadNow(Device(5, h.mode)), h.expected) << h.hat << " mode " << h.mode;
    }
    // A rawHat of 0 points up, so the answer 4 shows that mode 1 reads hat4Way, where 27000 is
    // left.
    g_CoreState.inputState.rawHat = 0;
    g_CoreState.inputState.hat4Way = 27000;
    EXPECT_EQ(ReadNow(Device(5, 1)), 4);
    EXPECT_EQ(ReadNow(Device(6, 1), 3), -1);  // no touch number is reported
}

TEST_F(KeyInputTest, SimulatedInputsForTheNextUpdate) {
    Set(5, 400);
    Run(kCodeSimulateKeyInput, {0x1 | 0x4 | 0x20 | 0x80});
    EXPECT_EQ(g_CoreState.inputState.simulatedDecide, 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedCancel, 0);
    EXPECT_EQ(g_CoreState.inputState.simulatedSub, 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedLeft, 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedUp, 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedDown, 0);
    // The value from bit 28 up selects the kind of input, and 1 is a keyboard key. The code loses
    // its offset of 100 and is then clamped to the array: 400 becomes 300 and ends at 255, while 7
    // becomes -93 and ends at 0.
    Run(kCodeSimulateKeyInput, {1 << 28, Var(5)});
    Run(kCodeSimulateKeyInput, {1 << 28, 7});
    EXPECT_EQ(g_CoreState.inputState.simulatedKeys[255], 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedKeys[0], 1);
    // Kind 2 is the mouse. The wheel and the x position both take the first argument, which is why
    // both read 40.
    Run(kCodeSimulateKeyInput, {2 << 28 | 0x2 | 0x8 | 0x10, 40, 50});
    EXPECT_EQ(g_CoreState.inputState.simulatedMouseRight, 1);
    EXPECT_EQ(g_CoreState.inputState.simulatedMouseLeft, 0);
    EXPECT_EQ(g_CoreState.inputState.simulatedMouseX, 40);
    EXPECT_EQ(g_CoreState.inputState.simulatedMouseY, 50);
    EXPECT_EQ(g_CoreState.inputState.simulatedWheel, 40);
}

TEST_F(KeyInputTest, EnableSwitches) {
    // All switches start off so that the ones a command turns on stand out.
    std::fill(std::begin(g_CoreState.inputState.basicEnabled), std::end(g_CoreState.inputState.basicEnabled), 0);
    // Without a higher option bit a key's switch and its second switch are turned on together.
    // With 0x100 the second one stays off, and with 0x200 both end up off, as the later calls
    // show.
    Run(kCodeSetKeyEnabled, {0x1 | 0x10});
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchDecide], 1);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchDecide2], 1);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchDown2], 1);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchCancel], 0);
    Run(kCodeSetKeyEnabled, {0x2 | 0x100});
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchCancel], 1);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchCancel2], 0);
    Run(kCodeSetKeyEnabled, {0x80 | 0x200 | 0x1});
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchUp], 0);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchUp2], 0);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchDecide], 0);

    // For keyboard keys 0x100 means off, and the code -1 stands for all 256 keys instead of being
    // clamped.
    Run(kCodeSetKeyEnabled, {1 << 28 | 0x100, -1});
    EXPECT_EQ(std::count(std::begin(g_CoreState.inputState.keyEnabled), std::end(g_CoreState.inputState.keyEnabled), 0),
              256);
    Run(kCodeSetKeyEnabled, {1 << 28, 130});
    EXPECT_EQ(g_CoreState.inputState.keyEnabled[30], 1);
    // The low values 1 and 2 turn off the mouse and the pad. The 3 below, without 0x100, turns on
    // every key, the mouse and the pad at once.
    Run(kCodeSetKeyEnabled, {1 << 28 | 1 | 0x100});
    Run(kCodeSetKeyEnabled, {1 << 28 | 2 | 0x100});
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchMouse], 0);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchPad], 0);
    Run(kCodeSetKeyEnabled, {1 << 28 | 3});
    EXPECT_EQ(std::count(std::begin(g_CoreState.inputState.keyEnabled), std::end(g_CoreState.inputState.keyEnabled), 1),
              256);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchMouse], 1);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchPad], 1);
    Run(kCodeSetKeyEnabled, {1 << 28 | 0x100, 999});  // clamped to the last key
    EXPECT_EQ(g_CoreState.inputState.keyEnabled[255], 0);
}

// Touch numbers count the fingers down now, in the order they touched.
TEST_F(KeyInputTest, TouchReadsTheFingersDown) {
    PlatformScreenSettings() = ScreenModeSettings{};
    ASSERT_EQ(StartPlatform(), 0);
    // Touches are injected as fractions of the screen: 0.5 and 0.25 read as 320 and 120, which
    // fits 640 by 480. Mode 3 gives the finger's id without its sign, so -40 reads as 40, and a
    // touch number with no finger gives -1.
    InjectTouch(12, 0.5, 0.25, true);
    InjectTouch(-40, 1.0, 1.0, true);
    ProcessMessages();
    EXPECT_EQ(ReadNow(Device(6, 1), 0), 320);
    EXPECT_EQ(ReadNow(Device(6, 2), 0), 120);
    EXPECT_EQ(ReadNow(Device(6, 3), 0), 12);
    EXPECT_EQ(ReadNow(Device(6, 3), 1), 40);
    EXPECT_EQ(ReadNow(Device(6, 1), 1), 640);  // clamped to the screen
    EXPECT_EQ(ReadNow(Device(6, 1), 2), -1);
    EXPECT_EQ(ReadNow(Device(6, 1), -1), -1);
    ShutdownPlatform();
}

}  // namespace
