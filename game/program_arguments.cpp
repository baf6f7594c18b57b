#include "game/program_arguments.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "game/named_folders.h"

namespace {

constexpr const char* kGameTokens[] = {"Test_Of_Main", "-f", "Use_Debug_Window"};
// The player's own options, whose slips are named as the tokens' are.
constexpr const char* kPlayerOptions[] = {"--help", "-h", "--version"};

bool IsGameToken(const std::string& argument) {
    return std::ranges::find(kGameTokens, argument) != std::end(kGameTokens);
}

bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A word as a user's slip leaves it: letters in one case, underscores left out.
std::string Folded(std::string_view word) {
    std::string folded;
    for (const char c : word)
        if (c != '_') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Letters left out, added or changed and two neighbours swapped that turn `a` into `b`; any
// number above `limit` is given as limit + 1.
size_t Edits(std::string_view a, std::string_view b, size_t limit) {
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) return limit + 1;
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return std::min(d[a.size()][b.size()], limit + 1);
}

// The token that `argument` is a slip of, of `tokens`; empty when none: the game compares its
// tokens exactly, so such an argument would be taken for a folder. A slip is the token in another
// letter case, without its underscores, one or two letters off, or its start of four letters or
// more; a token as short as "-f" is met only in another case, since most short words are two
// letters from it.
template <size_t N>
std::string TokenMeant(const std::string& argument, const char* const (&tokens)[N]) {
    constexpr size_t kMostEdits = 2, kShortestMistypable = 6, kShortestStart = 4;
    for (const char* token : tokens)
        if (SameLetters(argument, token)) return token;
    const std::string folded = Folded(argument);
    for (const char* token : tokens) {
        const std::string tokenFolded = Folded(token);
        if (tokenFolded.size() < kShortestMistypable) continue;
        if (Edits(folded, tokenFolded, kMostEdits) <= kMostEdits) return token;
        if (folded.size() >= kShortestStart && tokenFolded.starts_with(folded)) return token;
    }
    return std::string();
}

std::string TokenMeant(const std::string& argument) { return TokenMeant(argument, kGameTokens); }

std::string MistypedTokenError(const std::string& argument, const std::string& token) {
    if (!SameLetters(argument, token)) return "\"" + argument + "\": did you mean \"" + token + "\"?";
    const char* what = token.starts_with("-") && token != "-f" ? "options" : "tokens";
    return "\"" + argument + "\": did you mean \"" + token + "\"? The " + what + " are written in that letter case";
}

ProgramArguments Refused(std::string error) {
    ProgramArguments result;
    result.action = ProgramArguments::Action::Error;
    result.error = std::move(error);
    return result;
}

// What an argument after the game folder (or in its place) that is none of the game's tokens
// means to the user: an option we do not know, or a folder where none can stand.
std::string StrayArgumentError(const std::string& argument, bool folderGiven) {
    if (const std::string token = TokenMeant(argument); !token.empty()) return MistypedTokenError(argument, token);
    if (argument.starts_with("-")) {
        if (const std::string option = TokenMeant(argument, kPlayerOptions); !option.empty())
            return MistypedTokenError(argument, option);
        return "unknown option \"" + argument + "\"";
    }
    // A word that names no folder is no second folder: it is a word the game does not know.
    if (NamedFolderFault(argument) == kNoSuchFolder)
        return "\"" + argument +
               "\": neither a folder nor one of the game's tokens (Test_Of_Main, -f, Use_Debug_Window)";
    if (folderGiven) return "\"" + argument + "\": a second game folder; only one can be given";
    return "\"" + argument + "\": the game folder comes before the other arguments";
}

std::string RepeatedTokenError(const std::string& token) {
    if (token == "-f") return "a second \"-f\"; only one data folder can be given";
    return "\"" + token + "\" a second time; it can be given only once";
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
        if (std::string(argv[1]).starts_with("-")) return Refused(StrayArgumentError(argv[1], false));
        result.gameFolder = argv[1];
        firstToken = 2;
        if (std::string fault = NamedFolderFault(result.gameFolder); !fault.empty()) {
            // No folder of that name: a token typed in another case is what the user meant.
            const std::string token = TokenMeant(result.gameFolder);
            if (fault == kNoSuchFolder && !token.empty()) return Refused(MistypedTokenError(result.gameFolder, token));
            return Refused("\"" + result.gameFolder + "\": " + fault);
        }
    }
    std::set<std::string> seen;
    for (int i = firstToken; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!IsGameToken(argument)) return Refused(StrayArgumentError(argument, !result.gameFolder.empty()));
        // A token given twice is a second choice where the game takes one.
        if (!seen.insert(argument).second) return Refused(RepeatedTokenError(argument));
        result.testPlay = result.testPlay || argument == "Test_Of_Main";
        result.debugWindow = result.debugWindow || argument == "Use_Debug_Window";
        if (argument != "-f") continue;
        // The argument after "-f" is its folder, whatever it looks like.
        if (i + 1 == argc || argv[i + 1][0] == '\0') return Refused("-f needs a folder");
        result.dataFolder = argv[++i];
    }
    if (argc > 1) result.commandLine.assign(argv + 1, argv + argc);
    return result;
}

void ReportRefusedStart(const std::string& error) {
    std::fprintf(stderr, "zant-player: %s\nTry \"zant-player --help\".\n", error.c_str());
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
