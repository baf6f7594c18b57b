/*
 * Joins the arguments after the game folder into one command line, runs the game, then exits with
 * status 0.
 */
#include "core/game_main.h"

#include <cstdlib>

int WinMainEntry(int argc, char** argv) {
    std::string commandLine;
    // Tokens start at index 2, so "game folder a b" gives "a b".
    for (int i = 2; i < argc; ++i) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += argv[i];
    }
    GameMain(argc > 1 ? argv[1] : nullptr, commandLine);
    ShutdownAndExit();
}

int GameMain(const char*, const std::string&) { return -1; }

void ShutdownAndExit() { std::exit(0); }
