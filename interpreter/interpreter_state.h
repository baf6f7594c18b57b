#pragma once
// The interpreter's per-game state: the variable store and the main context.
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/main_interpreter.h"

struct InterpreterState {
    // Built empty before any game data exists; a reset sizes it for the game's common events.
    Game_Variables variables{Game_Variables::Unsized{}};
    // Not part of a save; rebuilt together with the game-wide state record.
    EventInterpreter mainInterpreter = FreshMainInterpreter();

    // A fresh variable store, pointing at the core's state record, and a fresh main context.
    void Reset();
};

extern InterpreterState g_InterpreterState;

// Interpreter's state and every layer's below it fresh, lowest first.
void ResetThroughInterpreter();
