#include "core/program_end.h"

#include <cstdlib>

namespace {
// A plain pointer: set by static initialisers of the programs, so it must need none itself.
ProgramEndHandler g_endProgram = nullptr;
}  // namespace

void SetProgramEndHandler(ProgramEndHandler endProgram) { g_endProgram = endProgram; }

void EndProgram(int status) {
    // Taken out first: a failure inside the handler must not run it again.
    ProgramEndHandler end = g_endProgram;
    g_endProgram = nullptr;
    if (end) end(status);
    std::abort();
}
