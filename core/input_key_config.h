#pragma once
// The configurable decide, cancel and sub keys (keyboard key codes and pad button masks held in
// Game_SystemState), key names, and the key tests of the key-input command.
#include <string>

struct Game_SystemState;

// Key codes: 100 + key index for keyboard keys (100-355), 301-315 for pad buttons 1-15.
// Slots: 0 decide, 1 cancel, 2 sub.

// Sets a slot; a code another slot already holds swaps the two. Out-of-range codes are refused
// (reported in test play). `record` null means g_CoreState.systemState.
void SetKeyConfig(int code, int slot, bool keyboard, Game_SystemState* record);
// The keyboard key code of a slot, or its pad code 301-315 (0 for another mask or slot).
int GetKeyConfig(int slot, bool keyboard, const Game_SystemState* record);
// "Z", "ボタン1" (translated) ...; empty for a pad mask that is no single button 1-15.
std::string GetKeyConfigName(int slot, bool keyboard);
// Display name of a key index; "???" for keys without a name.
std::string GetKeyName(int keyIndex);

// Keyboard test for the key-input command. A code 100-355 tests that key; any other code
// scans for the first held key. With `remember` or `keep`, a held key counts only once.
int TestKeyboardKey(bool remember, bool keep, int& last, int code);
// Pad button test for the key-input command, for codes 301-315 or any button.
int TestPadButton(bool remember, bool keep, int& last, int code);
