#include "game/program_arguments.h"

#include <filesystem>

namespace {

bool IsGameToken(const std::string& argument) {
    return argument == "Test_Of_Main" || argument == "-f" || argument == "Use_Debug_Window";
}

}  // namespace

ProgramArguments ReadProgramArguments(int argc, const char* const* argv) {
    ProgramArguments result;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool folderOfF = i > 1 && std::string(argv[i - 1]) == "-f";
        if (folderOfF) continue;
        if (argument == "--help" || argument == "-h") {
            result.action = ProgramArguments::Action::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = ProgramArguments::Action::Version;
            return result;
        }
    }
    int firstToken = 1;
    if (argc > 1 && !IsGameToken(argv[1])) {
        result.gameFolder = argv[1];
        firstToken = 2;
        std::error_code ec;
        const bool exists = std::filesystem::exists(result.gameFolder, ec);
        if (!std::filesystem::is_directory(result.gameFolder, ec)) {
            result.action = ProgramArguments::Action::Error;
            result.error = "\"" + result.gameFolder + "\": " + (exists ? "not a folder" : "no such folder");
            return result;
        }
    }
    for (int i = firstToken; i < argc; ++i) {
        if (!result.commandLine.empty()) result.commandLine += ' ';
        result.commandLine += argv[i];
    }
    return result;
}

std::string UsageText() {
    return "Usage: zant-player [GAME_FOLDER] [Test_Of_Main] [-f DATA_FOLDER] [Use_Debug_Window]\n"
           "Plays the game in GAME_FOLDER (the current folder when omitted): the folder holding\n"
           "\"Game.ini\" and the game data, \"Data/\" or \"Data.zant\".\n"
           "\n"
           "  Test_Of_Main       test play, with developer diagnostics\n"
           "  -f DATA_FOLDER     read the game data from DATA_FOLDER instead of \"Data/\"\n"
           "  Use_Debug_Window   open the debug text window (test play)\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "With SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy it runs headless.\n";
}

std::string VersionText() {
    return "zant-player " + std::to_string(ZANT_VERSION_MAJOR) + "." + std::to_string(ZANT_VERSION_MINOR) + " (" +
           std::to_string(BuiltProgramVersion()) + ")\n";
}

int BuiltProgramVersion() { return ZANT_VERSION_MAJOR * 100 + ZANT_VERSION_MINOR / 10; }
