#pragma once
// The end of the program from a place that cannot go on (a data file that is missing or was
// tampered with). The game installs its ordered shutdown here, so that only the game ends the
// process and "Game.ini" is written on the way out.
using ProgramStopper = void (*)(int status);
extern ProgramStopper g_ProgramStopper;

// Runs the installed stopper with `status` (non-zero when an error stops the program). Without
// one the program aborts, since nobody could end it in order.
[[noreturn]] void StopProgram(int status);
