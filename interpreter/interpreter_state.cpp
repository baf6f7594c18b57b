#include "interpreter/interpreter_state.h"

#include "data/data_state.h"

InterpreterState g_InterpreterState;

void InterpreterState::Reset() {
    variables = Game_Variables();
    RebuildMainInterpreter();
}

void ResetThroughInterpreter() {
    ResetThroughData();
    g_InterpreterState.Reset();
}
