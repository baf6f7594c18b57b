#include "world/world_state.h"

#include "core/core_state.h"

WorldState g_WorldState;

void WorldState::Reset() { *this = WorldState(); }

// The player is built from the core's state record.
void ResetThroughWorld() {
    ResetThroughCore();
    g_WorldState.Reset();
}
