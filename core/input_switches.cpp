/*
 * Carries the key-enable switches between the live input state in g_CoreState and the save record,
 * one function for each direction; both go through the same order table, so a slot filled on
 * saving lands in the same switch on loading.
 */
#include "core/input_switches.h"

#include <cstring>

#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/input_state.h"

namespace {

// The save copy's order: each basic key followed by its second switch.
constexpr int kSavedOrder[14] = {kSwitchDecide, kSwitchDecide2, kSwitchCancel, kSwitchCancel2, kSwitchSub,
                                 kSwitchSub2,   kSwitchDown,    kSwitchDown2,  kSwitchLeft,    kSwitchLeft2,
                                 kSwitchRight,  kSwitchRight2,  kSwitchUp,     kSwitchUp2};

}  // namespace

void StoreKeyEnableSwitches(Game_SystemState& record) {
    // Saved slot 1 takes kSwitchDecide2, which the live array holds at index 7.
    for (int i = 0; i < 14; ++i) record.savedBasicKeyEnable[i] = g_CoreState.inputState.basicEnabled[kSavedOrder[i]];
    // Both copies use their destination's size, so the two arrays must stay equally large, or one
    // direction would read past its source.
    std::memcpy(record.savedKeyboardKeyEnable, g_CoreState.inputState.keyEnabled, sizeof record.savedKeyboardKeyEnable);
    record.savedBasicKeyEnable2[0] = g_CoreState.inputState.basicEnabled[kSwitchMouse];
    record.savedBasicKeyEnable2[1] = g_CoreState.inputState.basicEnabled[kSwitchPad];
}

void RestoreKeyEnableSwitches(const Game_SystemState& record) {
    for (int i = 0; i < 14; ++i) g_CoreState.inputState.basicEnabled[kSavedOrder[i]] = record.savedBasicKeyEnable[i];
    std::memcpy(g_CoreState.inputState.keyEnabled, record.savedKeyboardKeyEnable,
                sizeof g_CoreState.inputState.keyEnabled);
    g_CoreState.inputState.basicEnabled[kSwitchMouse] = record.savedBasicKeyEnable2[0];
    g_CoreState.inputState.basicEnabled[kSwitchPad] = record.savedBasicKeyEnable2[1];
}
