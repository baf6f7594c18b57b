#pragma once
// The process's arguments as a Linux user gives them: [GAME_DIR] [TOKEN...], --help or --version.
#include <string>
#include <vector>

struct ProgramArguments {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::string gameFolder;  // as given; empty: the current folder
    // The game's own tokens, each read from its own argument, so a folder name may hold blanks.
    bool testPlay = false;     // "Test_Of_Main"
    bool debugWindow = false;  // "Use_Debug_Window"
    std::string dataFolder;    // the folder after "-f", as given; empty: none named
    // Every argument after the program's name, as received: a restart passes them on unchanged.
    std::vector<std::string> commandLine;
    std::string error;  // for Error: one line naming what is wrong
};

// A first argument that is none of the game's tokens names the game folder, which must exist.
// "--help", "-h" and "--version" anywhere (but as the folder after "-f") ask for the usage or the
// version. Any other option, a folder anywhere but first, a token given twice and "-f" without a
// folder are refused; an argument that is a slip of a token (another letter case, no underscores,
// one or two letters off) and names no folder, when first, is refused with the token meant.
ProgramArguments ReadProgramArguments(int argc, const char* const* argv);
// The one report of a start refused before anything ran: "zant-player: " + `error`, then the
// usage hint, on standard error.
void ReportRefusedStart(const std::string& error);
// The short usage that "--help" prints.
std::string UsageText();
// The version line that "--version" prints.
std::string VersionText();
// The version that games read: major x 100 + minor / 10 of the build's version.
int BuiltProgramVersion();
