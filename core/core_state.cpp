#include "core/core_state.h"

#include "core/execution_point.h"

CoreState g_CoreState;

void CoreState::Reset() {
    runtime = Game_Runtime();
    systemState = Game_SystemState();
    ResetInputState();
    if (g_ReplayPlaying == 0) {
        inputReplay = InputReplay();
    } else {
        inputReplay.RestoreStartSeed();
    }
    loadedThisFrame = 0;
    ResetExecutionPoint();
}

void ResetThroughCore() { g_CoreState.Reset(); }
