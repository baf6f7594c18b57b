#pragma once
// Ending the program on a fatal error found below the game layer (a damaged data file). The game
// installs what must be released first (draw screens, sounds, the window); without a handler the
// process just exits.
#include <functional>

void SetProgramEndHandler(std::function<void()> releaseResources);
// Runs the handler, then exits with `status`.
[[noreturn]] void EndProgram(int status);
