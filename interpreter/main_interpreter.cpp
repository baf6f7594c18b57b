/*
 * Builds the main context with `Reset(1)` and replaces the stored one whole.
 */
#include "interpreter/main_interpreter.h"

#include "interpreter/interpreter_state.h"

EventInterpreter FreshMainInterpreter() {
    EventInterpreter main;
    main.Reset(1);
    return main;
}

void RebuildMainInterpreter() { g_InterpreterState.mainInterpreter = FreshMainInterpreter(); }
