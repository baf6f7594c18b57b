#include "save/save_state.h"

#include "core/core_state.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "world/world_state.h"
#include "screen/screen_state.h"
#include "sound/sound_state.h"

SaveState g_SaveState;

void SaveState::Reset() { *this = SaveState(); }

// The cached slots are read from files, not from another layer's state.
void ResetThroughSave() { g_SaveState.Reset(); }

void ResetEveryLayer() {
    g_CoreState.Reset();
    g_DataState.Reset();
    g_InterpreterState.Reset();
    g_WorldState.Reset();
    g_SoundState.Reset();
    g_ScreenState.Reset();
    g_SaveState.Reset();
}
