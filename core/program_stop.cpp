/*
 * Ends the program through the installed stopper, and aborts when there is none or it returns.
 */
#include "core/program_stop.h"

#include <cstdlib>

ProgramStopper g_ProgramStopper = nullptr;

void StopProgram(int status) {
    if (g_ProgramStopper) g_ProgramStopper(status);
    std::abort();
}
