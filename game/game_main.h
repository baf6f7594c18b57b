#pragma once
// Process entry, start-up, the scene loop and the orderly shutdown.
#include <cstdint>

#include "platform/names_by_ending.h"
#include "game/program_arguments.h"

// Takes the process arguments: [GAME_DIR] [TOKEN...]. Never returns.
[[noreturn]] int WinMainEntry(int argc, char** argv);
// GameMain's result for a folder that is no game, already reported on the terminal alone.
constexpr int kStartRefusedOnTerminal = -2;
// Runs the start-up and the scene loop. -1 when the start-up is refused (after the game's own
// message), kStartRefusedOnTerminal when the folder holds no game.
int GameMain(const ProgramArguments& arguments);
// Start-up steps of GameMain, kept apart so that they can be run alone.
// The start's one read of the data folder (found in any letter case), keeping only the names its
// searches want: archives of every extension a key file may choose, and the data folder's fonts.
NamesByEnding ListDataFolderForStart();
// Finds the game data (plain folder or archives among `dataFolder`, one format version), chooses
// the archive key and gives the file layer its archive settings. False when the start is refused
// (reported).
bool FindGameData(const NamesByEnding& dataFolder);
// Keeps archives resident in memory within 60 % of the available physical memory and lists
// them in PreloadedArchives; the data folder's are those among `dataFolder`.
void PreloadArchives(const NamesByEnding& dataFolder);
// Ends the process in order: pending work released, "Game.ini" written when it was read, exit
// with `status` (non-zero when an error stops the program). The only place the process ends.
[[noreturn]] void ShutdownAndExit(int status = 0);
// A loader's result, after its messages are shown: kLoadFatal (a broken or missing file) ends
// the program in order with status 1; any other result returns.
void StopOnFatalLoad(int32_t loadResult);
// Ends the program in order and starts it again with the same arguments.
[[noreturn]] void RestartProgram();
