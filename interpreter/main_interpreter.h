#pragma once
// The main interpreter context (`g_InterpreterState.mainInterpreter`): the only one that starts
// events by itself.
#include "interpreter/event_interpreter.h"

// A main context as at process start: nothing running.
EventInterpreter FreshMainInterpreter();
// A freshly built main context in place of the running one, as at every start, reset and load.
void RebuildMainInterpreter();
