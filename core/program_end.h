#pragma once
// Ending the program on a fatal error found below the game layer (a damaged or missing data
// file). The game installs its ordered shutdown, which writes "Game.ini" and exits with the
// status; only the game ends the process.
using ProgramEndHandler = void (*)(int status);

void SetProgramEndHandler(ProgramEndHandler endProgram);
// Runs the handler with `status` (non-zero for an error). A handler that returns, or none at
// all, aborts: nobody could end the program in order.
[[noreturn]] void EndProgram(int status);
