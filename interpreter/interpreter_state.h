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

    // A fresh record whose store is sized for the game's common events.
    void Reset();
    bool operator==(const InterpreterState&) const = default;
};

extern InterpreterState g_InterpreterState;

// Interpreter's state fresh, after the states its reset reads (core, data).
void ResetThroughInterpreter();
