#include "save/save_state.h"

#include "core/core_state.h"
#include "data/data_state.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/parallel_common_slot.h"
#include "world/current_map.h"
#include "world/game_event.h"
#include "world/world_state.h"
#include "screen/screen_state.h"
#include "sound/sound_state.h"

SaveState g_SaveState;

void SaveState::Reset() { *this = SaveState(); }

// The cached slots are read from files, not from another layer's state.
void ResetThroughSave() { g_SaveState.Reset(); }

// Each open box is closed while the records a cancelled input writes into (the destination
// variable, the input's state and its owner mark) are still the ending game's: a context torn
// down with its layer would write into the records renewed before it.
void CloseEveryStringInput() {
    g_InterpreterState.mainInterpreter.CloseStringInputs();
    for (Game_Event& event : g_WorldState.currentMap.events) {
        for (EventInterpreter& context : event.interpreters) context.CloseStringInputs();
    }
    for (ParallelCommonSlot& slot : g_WorldState.currentMap.parallelSlots) {
        for (EventInterpreter& context : slot.interpreters) context.CloseStringInputs();
    }
}

void ResetEveryLayer() {
    CloseEveryStringInput();
    g_CoreState.Reset();
    g_DataState.Reset();
    g_InterpreterState.Reset();
    g_WorldState.Reset();
    g_SoundState.Reset();
    g_ScreenState.Reset();
    g_SaveState.Reset();
}
