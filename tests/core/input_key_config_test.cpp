/*
 * Checks how key codes are stored in and read from the configuration slots, how held keys and pad
 * buttons are looked up, how the enable switches survive a save, and how input codes are packed
 * into runs. A keyboard code is 100 plus the key index and a pad code is 300 plus the button
 * number; slots 0, 1 and 2 are decide, cancel and sub. The tests write g_CoreState directly
 * instead of pressing keys, so the fixture resets that state around each test. It also points the
 * program folder at a temporary one, where the error log can be read back.
 */
#include "core/input_key_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_recording.h"
#include "core/input_state.h"
#include "core/input_switches.h"
#include "core/process_settings.h"
#include "tests/support/temp_folder.h"

namespace {

class InputKeyConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFolder_ = g_ExeFolder;
        g_ExeFolder = temp_.path().string() + "/";
        ResetThroughCore();
        // Language 0 gives the Japanese button name that KeyNames expects before it switches to 1.
        g_UiLanguage = 0;
    }
    // The refused-code test ends with g_IsTestPlay at 1, so the flag is cleared here, and the
    // saved folder is put back before temp_ is destroyed.
    void TearDown() override {
        g_ExeFolder = savedFolder_;
        g_IsTestPlay = 0;
        ResetThroughCore();
    }
    // A missing log must read as an empty string, because the silent case below compares with one
    // after deleting the file.
    std::string Log() const { return ReadFileText(temp_.path() / "Game_ErrorLog.txt"); }

    TempFolder temp_;
    std::string savedFolder_;
};

TEST_F(InputKeyConfigTest, SettingAKeyAnotherSlotHoldsSwapsThem) {
    // With a null record the global system state is changed. Code 145 is key 45, which cancel
    // holds, so cancel takes over decide's old 144.
    SetKeyConfig(145, 0, true, nullptr);  // decide := cancel's X
    EXPECT_EQ(g_CoreState.systemState.decideKey, 145);
    EXPECT_EQ(g_CoreState.systemState.cancelKey, 144);
    EXPECT_EQ(g_CoreState.systemState.subKey, 146);
    SetKeyConfig(130, 2, true, nullptr);  // a free key: no swap
    EXPECT_EQ(g_CoreState.systemState.subKey, 130);
    EXPECT_EQ(GetKeyConfig(2, true, nullptr), 130);

    Game_SystemState other;
    // Button n is stored as bit n + 3: button 2 gives 1 << 5 = 32, and cancel receives the 16 of
    // decide's old button 1. Passing a record leaves the global state as it was.
    SetKeyConfig(301 + 1, 0, false, &other);  // decide := button 2 (cancel's)
    EXPECT_EQ(other.decidePad, 32);
    EXPECT_EQ(other.cancelPad, 16);
    EXPECT_EQ(g_CoreState.systemState.decidePad, 16);
    EXPECT_EQ(GetKeyConfig(0, false, &other), 302);
    EXPECT_EQ(GetKeyConfig(1, false, &other), 301);
    SetKeyConfig(315, 2, false, &other);
    EXPECT_EQ(other.subPad, 0x40000);
    EXPECT_EQ(GetKeyConfig(2, false, &other), 315);
    // Codes past the fifteen buttons store their masks; two of them are the masks of buttons
    // 7 and 10 and read back as those, the others name no button.
    const struct {
        // Reading back turns a mask into a button number: 0x400 is bit 10, so button 10 - 3 = 7
        // and code 307; 0x2000 is bit 13, so 310.
        int mask, readBack;
    } extra[] = {{0x80000, 0}, {0x100000, 0}, {0x400, 307}, {0x2000, 310}, {0x400000, 0}};
    for (int i = 0; i < 5; ++i) {
        // The pad accepts codes 316 to 320 as well; 321 is the first one refused, as the next test
        // shows.
        SetKeyConfig(316 + i, 2, false, &other);
        EXPECT_EQ(other.subPad, extra[i].mask);
        EXPECT_EQ(GetKeyConfig(2, false, &other), extra[i].readBack);
    }
    // A slot outside 0 to 2 reads as 0, the same value as a mask of no button, so a caller cannot
    // tell the two apart.
    EXPECT_EQ(GetKeyConfig(3, true, nullptr), 0);
    EXPECT_EQ(GetKeyConfig(-1, false, nullptr), 0);
}

TEST_F(InputKeyConfigTest, OutOfRangeCodesAreRefusedAndReportedInTestPlayOnly) {
    g_CoreState.runtime.request.scene = SceneState::Run;
    ASSERT_EQ(StartPlatform(), 0);
    // The codes stand just outside what is accepted: 99 and 356 enclose the 256 keyboard codes,
    // 300 and 321 the pad codes.
    struct Case {
        int code;
        bool keyboard;
        const wchar_t* message;
    } cases[] = {
        {0, true, L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"},
        {99, true, L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"},
        {356, true, L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました"},
        {300, false, L"ERROR:キー設定(パッド)で範囲外(301～314外)の値を与えました"},
        {321, false, L"ERROR:キー設定(パッド)で範囲外(301～314外)の値を与えました"},
    };
    const Game_SystemState before = g_CoreState.systemState;
    for (const Case& c : cases) {
        for (int testPlay : {0, 1}) {
            g_IsTestPlay = testPlay;
            // Deleted before each call, or a message left by an earlier case would satisfy the
            // search.
            std::filesystem::remove(temp_.path() / "Game_ErrorLog.txt");
            SetKeyConfig(c.code, 0, c.keyboard, nullptr);
            EXPECT_EQ(g_CoreState.systemState.decideKey, before.decideKey);
            EXPECT_EQ(g_CoreState.systemState.decidePad, before.decidePad);
            if (testPlay) EXPECT_NE(Log().find(TranslateMessageUtf8(c.message)), std::string::npos) << c.code;
            else EXPECT_EQ(Log(), "") << c.code;
        }
    }
    // The fixture does not start the platform, so the test that did also ends it. The checks in
    // the loop do not return early, so a mismatch still gets here.
    ShutdownPlatform();
    ShutdownGraphics();
}

TEST_F(InputKeyConfigTest, KeyNames) {
    // The indexes are raw, without the 100 of a key code: index 144 is the ^ key, while code 144
    // is Z.
    struct Case {
        int index;
        const char* name;
    } cases[] = {{1, "ESC"},     {2, "1"},           {10, "9"},   {11, "0"},   {16, "Q"},   {25, "P"},   {28, "Enter"},
                 {29, "左Ctrl"}, {30, "A"},          {38, "L"},   {40, "???"}, {43, "\\"},  {125, "\\"}, {44, "Z"},
                 {50, "M"},      {59, "F1"},         {68, "F10"}, {87, "F11"}, {88, "F12"}, {144, "^"},  {145, "@"},
                 {146, ":"},     {156, "Num Enter"}, {200, "↑"},  {208, "↓"},  {203, "←"},  {205, "→"},  {211, "DEL"},
                 {0, "???"},     {255, "???"},       {-5, "???"}, {999, "???"}};
    for (const Case& c : cases) EXPECT_EQ(GetKeyName(c.index), c.name) << c.index;

    EXPECT_EQ(GetKeyConfigName(0, true), "Z");
    EXPECT_EQ(GetKeyConfigName(2, false), "ボタン3");
    // The language is looked up at each call, so the change takes effect without a reset.
    g_UiLanguage = 1;
    EXPECT_EQ(GetKeyConfigName(1, false), "Button 2");
    g_CoreState.systemState.subPad = 0x80000;
    EXPECT_EQ(GetKeyConfigName(2, false), "");
}

TEST_F(InputKeyConfigTest, KeyboardKeyTest) {
    g_CoreState.inputState.keyboard[30] = 1;  // A
    g_CoreState.inputState.keyboard[28] = 1;  // Enter is never found by the scan
    int last = 0;
    // A code asks about that key alone and is returned if held; 0 scans for a held key.
    EXPECT_EQ(TestKeyboardKey(false, false, last, 130), 130);
    EXPECT_EQ(TestKeyboardKey(false, false, last, 131), 0);
    EXPECT_EQ(TestKeyboardKey(false, false, last, 0), 130);
    // With remember: found once per press, and held the frame before it no longer counts.
    EXPECT_EQ(TestKeyboardKey(true, false, last, 0), 130);
    // The keyboard version remembers the index, 30, while the pad version below remembers the
    // code.
    EXPECT_EQ(last, 30);
    g_CoreState.inputState.previousKeyboard[30] = 1;
    EXPECT_EQ(TestKeyboardKey(true, false, last, 0), 0);
    EXPECT_EQ(last, 0);
    // Keep: the first newly held key, `last` left 0.
    g_CoreState.inputState.keyboard[31] = 1;
    last = 5;
    EXPECT_EQ(TestKeyboardKey(false, true, last, 0), 131);
    EXPECT_EQ(last, 0);
    // Keep skips the key `last` names.
    last = 31;
    // Key 30 is ruled out by the previous frame and 31 by last, so nothing is left to find.
    EXPECT_EQ(TestKeyboardKey(false, true, last, 0), 0);
    EXPECT_EQ(last, 0);
    g_CoreState.inputState = InputStateRecord();
    g_CoreState.inputState.keyboard[147] = 1;  // past the scanned range
    EXPECT_EQ(TestKeyboardKey(false, false, last, 0), 0);
}

TEST_F(InputKeyConfigTest, PadButtonTest) {
    g_CoreState.inputState.padBits = PadButtonBit(3) | PadButtonBit(5);
    int last = 0;
    EXPECT_EQ(TestPadButton(false, false, last, 303), 303);
    EXPECT_EQ(TestPadButton(false, false, last, 304), 0);
    EXPECT_EQ(TestPadButton(false, false, last, 0), 303);  // the lowest held button
    // Codes 300 and 316 lie just outside the fifteen buttons and find nothing, whereas 321 further
    // down scans as 0 does.
    EXPECT_EQ(TestPadButton(false, false, last, 300), 0);
    EXPECT_EQ(TestPadButton(false, false, last, 316), 0);
    EXPECT_EQ(TestPadButton(true, false, last, 305), 305);
    EXPECT_EQ(last, 305);
    EXPECT_EQ(TestPadButton(true, false, last, 305), 0);  // still held: once per press
    EXPECT_EQ(TestPadButton(true, false, last, 304), 0);  // not held clears last
    EXPECT_EQ(last, 0);
    EXPECT_EQ(TestPadButton(true, false, last, 305), 305);
    EXPECT_EQ(TestPadButton(false, true, last, 321), 303);
    EXPECT_EQ(last, 0);
    g_CoreState.inputState.padBits = 0;
    // With nothing held, a stale last is cleared too, so the next press counts as new.
    last = 303;
    EXPECT_EQ(TestPadButton(true, false, last, 0), 0);
    EXPECT_EQ(last, 0);
}

TEST_F(InputKeyConfigTest, EnableSwitchesRoundTripThroughTheSaveCopy) {
    g_CoreState.inputState.basicEnabled[kSwitchCancel2] = 0;
    g_CoreState.inputState.basicEnabled[kSwitchUp] = 0;
    g_CoreState.inputState.basicEnabled[kSwitchPad] = 0;
    g_CoreState.inputState.keyEnabled[77] = 0;
    Game_SystemState record;
    StoreKeyEnableSwitches(record);
    // The record splits the switches over two arrays: the three turned off above appear as two
    // zeros in these fourteen bytes and one in savedBasicKeyEnable2.
    const uint8_t expected[14] = {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(record.savedBasicKeyEnable[i], expected[i]) << i;
    EXPECT_EQ(record.savedKeyboardKeyEnable[77], 0);
    EXPECT_EQ(record.savedKeyboardKeyEnable[76], 1);
    EXPECT_EQ(record.savedBasicKeyEnable2[0], 1);
    EXPECT_EQ(record.savedBasicKeyEnable2[1], 0);

    // A fresh state has its switches on, so the zeros checked below can only come from the record.
    g_CoreState.inputState = InputStateRecord();
    RestoreKeyEnableSwitches(record);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchCancel2], 0);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchUp], 0);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchPad], 0);
    EXPECT_EQ(g_CoreState.inputState.basicEnabled[kSwitchMouse], 1);
    EXPECT_EQ(g_CoreState.inputState.keyEnabled[77], 0);
}

TEST(InputRecording, RunsOfEqualCodesUpTo240Frames) {
    InputStateRecord s;
    s.upHeld = 1, s.decideHeld = 1, s.button4Held = 1;
    // Each input has its own bit: up 1, down 2, left 4, right 8, decide 16, cancel 32, sub 64,
    // button 4 128.
    EXPECT_EQ(BasicInputCode(s), 1 + 16 + 128);
    s = InputStateRecord();
    s.rightHeld = 1, s.cancelHeld = 1, s.subHeld = 1, s.downHeld = 1, s.leftHeld = 1;
    EXPECT_EQ(BasicInputCode(s), 2 + 4 + 8 + 32 + 64);

    uint8_t runCode = 0;
    int32_t runLength = 0;
    std::vector<uint8_t> codes;
    std::vector<int32_t> values;
    // codes receives the run lengths and values the input codes. A run stays pending in runCode
    // and runLength until the input changes or the length reaches 240.
    auto feed = [&](uint8_t code, int frames) {
        for (int i = 0; i < frames; ++i) RecordInputCode(code, runCode, runLength, codes, values);
    };
    feed(0, 3);  // the same as the empty run's code: it grows from 0
    feed(17, 2);
    feed(4, 500);  // 240 + 240 + 20
    feed(0, 1);
    EXPECT_EQ(codes, (std::vector<uint8_t>{3, 2, 240, 240, 20}));
    EXPECT_EQ(values, (std::vector<int32_t>{0, 17, 4, 4, 4}));
    // The last frame closed the run of 20 and is itself still pending, so it is in neither vector.
    EXPECT_EQ(runCode, 0);
    EXPECT_EQ(runLength, 1);
    // A run closed at 240 exactly leaves nothing pending for the next change.
    codes.clear(), values.clear();
    runCode = 9, runLength = 0;
    feed(9, 240);
    feed(1, 1);
    // Had the length not gone back to 0, the change to 1 would have written a second entry here.
    EXPECT_EQ(codes, (std::vector<uint8_t>{240}));
    EXPECT_EQ(values, (std::vector<int32_t>{9}));
}

}  // namespace
