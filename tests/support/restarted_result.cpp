#include "tests/support/restarted_result.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "tests/support/game_fixture.h"
#include "tests/support/hang_guard.h"

namespace {

namespace fs = std::filesystem;

// The arguments a process was started with; none once it has ended (or when it cannot be read).
std::vector<std::string> Arguments(const fs::path& process) {
    // C streams: a process that ends while it is read fails the read, where a C++ stream throws.
    std::string text;
    if (std::FILE* file = std::fopen((process / "cmdline").c_str(), "rb")) {
        char buffer[4096];
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, read);
        std::fclose(file);
    }
    std::vector<std::string> arguments;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\0', start);
        arguments.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return arguments;
}

// The game folder a player runs on: its first argument, unless that is one of the game's tokens,
// read from the player's current folder, as the player reads it (a restart passes its arguments
// as received and keeps the current folder). Empty when the process has gone.
fs::path GameFolderOf(const fs::path& process, const std::vector<std::string>& arguments) {
    std::error_code error;
    const fs::path current = fs::read_symlink(process / "cwd", error);
    if (error) return fs::path();
    const bool folderGiven = arguments.size() >= 2 && arguments[1] != "Test_Of_Main" && arguments[1] != "-f" &&
                             arguments[1] != "Use_Debug_Window";
    return folderGiven ? current / arguments[1] : current;
}

// Whether a player runs on `folder`, however its game folder was named.
bool PlayerRunsOn(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::vector<std::string> arguments = Arguments(entry.path());
        if (arguments.empty() || fs::path(arguments[0]).filename() != fs::path(ZANT_PLAYER_PATH).filename()) continue;
        const fs::path game = GameFolderOf(entry.path(), arguments);
        std::error_code unreadable;
        if (!game.empty() && fs::equivalent(game, folder, unreadable)) return true;
    }
    return false;
}

}  // namespace

std::string RestartedResult(const fs::path& game) {
    std::string result;
    if (!WaitUntil([&] { return !(result = ReadResult(game)).empty(); }, "the restarted player's result", 50)) {
        return "";
    }
    WaitUntil([&] { return !PlayerRunsOn(game); }, "the restarted player", 50);
    return ReadResult(game);
}
