/*
 * Stores which key or pad button serves each of three slots, names keys for display and answers
 * held-key queries. Setting and reading share one field selector; keyboard choices are kept as
 * codes and pad choices as bit masks, so pad values are converted on the way in and out. The two
 * test functions read the tables the input update has filled and use a `last` owned by the caller
 * to carry what was reported between calls.
 */
#include "core/input_key_config.h"

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"

namespace {

constexpr int kFirstKeyCode = 100, kLastKeyCode = 355;
constexpr int kFirstPadCode = 301, kLastPadButtonCode = 315, kLastPadCode = 320;

// Masks of the pad codes past the fifteen buttons.
constexpr int kExtraPadMasks[5] = {0x80000, 0x100000, 0x400, 0x2000, 0x400000};

// Expects a code already checked to be 301 to 320: 316 takes entry 0 of the extra masks, 320 takes
// entry 4.
int PadMaskOfCode(int code) {
    if (code <= kLastPadButtonCode) return static_cast<int>(PadButtonBit(code - 300));
    return kExtraPadMasks[code - kLastPadButtonCode - 1];
}

// The pad button 1-15 whose bit is the mask, or 0.
int PadButtonOfMask(int mask) {
    // Only an exact match counts, so a mask that combines several buttons gives 0.
    for (int button = 1; button <= 15; ++button)
        if (static_cast<uint32_t>(mask) == PadButtonBit(button)) return button;
    return 0;
}

// Being a template, it gives the setter a writable pointer and the getter a const one. Slots
// outside 0 to 2 give nullptr, which callers must test for a slot they were passed.
template <class Record>
auto SlotField(Record& record, int slot, bool keyboard) -> decltype(&record.decideKey) {
    switch (slot) {
        case 0: return keyboard ? &record.decideKey : &record.decidePad;
        case 1: return keyboard ? &record.cancelKey : &record.cancelPad;
        case 2: return keyboard ? &record.subKey : &record.subPad;
        default: return nullptr;
    }
}

}  // namespace

void SetKeyConfig(int code, int slot, bool keyboard, Game_SystemState* record) {
    Game_SystemState& target = record ? *record : g_CoreState.systemState;
    const bool inRange = keyboard ? (code >= kFirstKeyCode && code <= kLastKeyCode)
                                  : (code >= kFirstPadCode && code <= kLastPadCode);
    if (!inRange) {
        if (g_IsTestPlay == 1) {
            ShowErrorBox(false,
                         keyboard
                             ? TranslateMessageUtf8(L"ERROR:キー設定(キーボード)で範囲外(100～355外)の値を与えました")
                             : TranslateMessageUtf8(L"ERROR:キー設定(パッド)で範囲外(301～314外)の値を与えました"),
                         "", "");
        }
        return;
    }
    int32_t* field = SlotField(target, slot, keyboard);
    if (!field) return;
    const int32_t value = keyboard ? code : PadMaskOfCode(code);
    // The swap reads *field before it is overwritten. If decide holds 144 and cancel 145, setting
    // decide to 145 moves 144 to cancel. Keyboard fields are compared only with keyboard fields,
    // pad fields only with pad fields.
    for (int other = 0; other < 3; ++other) {
        int32_t* otherField = SlotField(target, other, keyboard);
        if (other != slot && *otherField == value) *otherField = *field;
    }
    *field = value;
}

int GetKeyConfig(int slot, bool keyboard, const Game_SystemState* record) {
    const Game_SystemState& source = record ? *record : g_CoreState.systemState;
    const int32_t* field = SlotField(source, slot, keyboard);
    if (!field) return 0;
    if (keyboard) return *field;
    const int button = PadButtonOfMask(*field);
    return button ? 300 + button : 0;
}

std::string GetKeyConfigName(int slot, bool keyboard) {
    const int code = GetKeyConfig(slot, keyboard, nullptr);
    // Key names go by index, so the 100 of the code comes off: code 144 asks for index 44, which
    // is Z.
    if (keyboard) return GetKeyName(code - 100);
    static const wchar_t* const kButtonNames[15] = {L"ボタン1",  L"ボタン2",  L"ボタン3",  L"ボタン4",  L"ボタン5",
                                                    L"ボタン6",  L"ボタン7",  L"ボタン8",  L"ボタン9",  L"ボタン10",
                                                    L"ボタン11", L"ボタン12", L"ボタン13", L"ボタン14", L"ボタン15"};
    if (code < kFirstPadCode || code > kLastPadButtonCode) return "";
    return TranslateMessageUtf8(kButtonNames[code - kFirstPadCode]);
}

// The ranges follow rows of neighbouring indices, such as 17 for W; a key that breaks its row's
// pattern, like 0 at index 11, is named in the switch.
std::string GetKeyName(int keyIndex) {
    if (keyIndex >= 2 && keyIndex <= 10) return std::string(1, static_cast<char>('1' + keyIndex - 2));
    if (keyIndex >= 16 && keyIndex <= 25) return std::string(1, "QWERTYUIOP"[keyIndex - 16]);
    if (keyIndex >= 30 && keyIndex <= 38) return std::string(1, "ASDFGHJKL"[keyIndex - 30]);
    if (keyIndex >= 44 && keyIndex <= 50) return std::string(1, "ZXCVBNM"[keyIndex - 44]);
    if (keyIndex >= 59 && keyIndex <= 67) return std::string{'F', static_cast<char>('1' + keyIndex - 59)};
    if (keyIndex == 68) return "F10";
    switch (keyIndex) {
        case 1: return "ESC";
        case 11: return "0";
        case 12: return "-";
        case 14: return "BS";
        case 15: return "TAB";
        case 26: return "[";
        case 27: return "]";
        case 28: return "Enter";
        case 29: return "左Ctrl";
        case 39: return ";";
        case 42: return "左Shift";
        case 43:
        case 125: return "\\";
        case 51: return ",";
        case 52: return ".";
        case 53: return "/";
        case 54: return "右Shift";
        case 55: return "Num *";
        case 56: return "左Alt";
        case 57: return "SPACE";
        case 58: return "Caps";
        case 69: return "NumLock";
        case 70: return "Scroll";
        case 71: return "Num 7";
        case 72: return "Num 8";
        case 73: return "Num 9";
        case 74: return "Num -";
        case 75: return "Num 4";
        case 76: return "Num 5";
        case 77: return "Num 6";
        case 78: return "Num +";
        case 79: return "Num 1";
        case 80: return "Num 2";
        case 81: return "Num 3";
        case 82: return "Num 0";
        case 83: return "Num .";
        case 87: return "F11";
        case 88: return "F12";
        case 144: return "^";
        case 145: return "@";
        case 146: return ":";
        case 156: return "Num Enter";
        case 157: return "右Ctrl";
        case 181: return "Num /";
        case 184: return "右Alt";
        case 197: return "Pause";
        case 199: return "HOME";
        case 200: return "↑";
        case 201: return "PageUp";
        case 203: return "←";
        case 205: return "→";
        case 207: return "END";
        case 208: return "↓";
        case 209: return "PageDown";
        case 211: return "DEL";
        default: return "???";
    }
}

// A code from 100 to 355 is a plain held test that leaves `last` alone; only the scan touches it.
int TestKeyboardKey(bool remember, bool keep, int& last, int code) {
    const InputStateRecord& s = g_CoreState.inputState;
    if (code >= kFirstKeyCode && code <= kLastKeyCode) return s.keyboard[code - 100] ? code : 0;
    if (remember) last = 0;
    // The scan stops at index 146, so the arrows (200, 203, 205, 208) and other higher keys answer
    // only to their own code, such as 300 for up.
    for (int index = 2; index <= 146; ++index) {
        // clang-format off
        switch (index) {
        // Keys that typing or the game's own keys use: ESC, BS, Enter, Shifts, SPACE, Caps, kana.
        case 1: case 14: case 28: case 42: case 54: case 57: case 58: case 112: continue;
        default: break;
        }
        // clang-format on
        if (!s.keyboard[index]) continue;
        // Without either flag, the lowest held index that is not excluded is reported on every
        // call.
        if (!remember && !keep) return 100 + index;
        // A key that was already down in the previous update is passed over and the scan goes on:
        // with index 30 held from before and 31 new, the result is 131.
        if (index == last || s.previousKeyboard[index]) continue;
        last = remember ? index : 0;
        return 100 + index;
    }
    last = 0;
    return 0;
}

int TestPadButton(bool remember, bool keep, int& last, int code) {
    if (!remember && !keep) last = 0;
    auto take = [&](int found) {
        // With `remember`, a button held over three calls gives, say, 303, 0, 0; releasing it
        // clears `last`, so the next press counts again.
        if (last == found) return 0;
        last = remember ? found : 0;
        return found;
    };
    const uint32_t bits = g_CoreState.inputState.padBits;
    if (code >= kFirstPadCode && code <= kLastPadButtonCode) {
        if (bits & PadButtonBit(code - 300)) return take(code);
        last = 0;
        return 0;
    }
    if (code >= 300 && code <= kLastPadCode) return 0;
    // Only the lowest held button is considered, so a higher one stays unseen while that one is
    // down.
    for (int button = 1; button <= 15; ++button)
        if (bits & PadButtonBit(button)) return take(300 + button);
    last = 0;
    return 0;
}
