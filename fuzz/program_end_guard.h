#pragma once
// Lets a fuzz target feed scrambled files with their seed bytes as they come: a byte-sum
// mismatch, which ends the player, ends only the one input here.
#include "core/program_end.h"

struct ProgramEnded {};

// Runs `load`; a program end inside it returns to the caller instead.
template <class Load>
void RunUntilProgramEnd(Load load) {
    SetProgramEndHandler([](int) { throw ProgramEnded{}; });
    try {
        load();
    } catch (const ProgramEnded&) {
    }
}
