#pragma once
#include <string>
// Process entry, start-up, the scene loop and the orderly shutdown.

// Takes the process arguments: [GAME_DIR] [TOKEN...]. Never returns.
[[noreturn]] int WinMainEntry(int argc, char** argv);
// Runs the start-up and the scene loop. -1 when the start-up is refused.
int GameMain(const char* gameFolderArgument, const std::string& commandLine);
// Ends the process in order with exit status 0.
[[noreturn]] void ShutdownAndExit();
