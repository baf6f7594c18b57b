#include "interpreter/interpreter_state.h"

#include "core/core_state.h"
#include "data/data_state.h"

InterpreterState g_InterpreterState;

void InterpreterState::Reset() { *this = InterpreterState{.variables = Game_Variables()}; }

// The store is sized from the common events and the system database, and points at the core's
// state record; the main context reads the common events.
void ResetThroughInterpreter() {
    ResetThroughCore();
    ResetThroughData();
    g_InterpreterState.Reset();
}
