#include "world/world_state.h"

#include "interpreter/interpreter_state.h"

WorldState g_WorldState;

void WorldState::Reset() {
    player = Game_Player();
    currentMap = CurrentMap();
}

void ResetThroughWorld() {
    ResetThroughInterpreter();
    g_WorldState.Reset();
}
