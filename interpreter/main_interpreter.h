#pragma once
// The main interpreter context: the only one that starts events by itself. It is not part of a
// save; it is rebuilt together with the game-wide state record.
#include "interpreter/event_interpreter.h"

extern EventInterpreter g_MainInterpreter;

// A freshly built main context in place of the running one, as at every start, reset and load.
void RebuildMainInterpreter();
