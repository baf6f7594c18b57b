/*
 * Defines the core state and its reset, which a playing replay survives.
 */
#include "core/core_state.h"

#include <utility>

CoreState g_CoreState;

void CoreState::Reset() {
    const bool replaying = g_ReplayPlaying != 0;
    // Moved out before the assignment below replaces the whole record.
    InputReplay replay = replaying ? std::move(inputReplay) : InputReplay();
    if (replaying) replay.RestoreStartSeed();
    *this = CoreState{.inputReplay = std::move(replay)};
}

void ResetThroughCore() { g_CoreState.Reset(); }
