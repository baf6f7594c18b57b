#include "core/input_switches.h"

#include <cstring>

#include "core/game_system_state.h"
#include "core/input_state.h"

namespace {

// The save copy's order: each basic key followed by its second switch.
constexpr int kSavedOrder[14] = {kSwitchDecide, kSwitchDecide2, kSwitchCancel, kSwitchCancel2,
                                 kSwitchSub,    kSwitchSub2,    kSwitchDown,   kSwitchDown2,
                                 kSwitchLeft,   kSwitchLeft2,   kSwitchRight,  kSwitchRight2,
                                 kSwitchUp,     kSwitchUp2};

}  // namespace

void StoreKeyEnableSwitches(Game_SystemState& record) {
    for (int i = 0; i < 14; ++i) record.savedBasicKeyEnable[i] = InputState.basicEnabled[kSavedOrder[i]];
    std::memcpy(record.savedKeyboardKeyEnable, InputState.keyEnabled, sizeof record.savedKeyboardKeyEnable);
    record.savedBasicKeyEnable2[0] = InputState.basicEnabled[kSwitchMouse];
    record.savedBasicKeyEnable2[1] = InputState.basicEnabled[kSwitchPad];
}

void RestoreKeyEnableSwitches(const Game_SystemState& record) {
    for (int i = 0; i < 14; ++i) InputState.basicEnabled[kSavedOrder[i]] = record.savedBasicKeyEnable[i];
    std::memcpy(InputState.keyEnabled, record.savedKeyboardKeyEnable, sizeof InputState.keyEnabled);
    InputState.basicEnabled[kSwitchMouse] = record.savedBasicKeyEnable2[0];
    InputState.basicEnabled[kSwitchPad] = record.savedBasicKeyEnable2[1];
}
