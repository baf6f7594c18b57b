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

// Whether a player runs on `folder` (canonical): the player starts itself again with the game
// folder as its first argument, canonical and ending in "/".
bool PlayerRunsOn(const fs::path& folder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::vector<std::string> arguments = Arguments(entry.path());
        if (arguments.size() < 2 || fs::path(arguments[0]).filename() != fs::path(ZANT_PLAYER_PATH).filename()) {
            continue;
        }
        std::string named = arguments[1];
        while (named.size() > 1 && named.back() == '/') named.pop_back();
        if (named == folder.string()) return true;
    }
    return false;
}

}  // namespace

std::string RestartedResult(const fs::path& game) {
    std::string result;
    if (!WaitUntil([&] { return !(result = ReadResult(game)).empty(); }, "the restarted player's result", 50)) {
        return "";
    }
    std::error_code error;
    const fs::path folder = fs::canonical(game, error);
    WaitUntil([&] { return !PlayerRunsOn(folder); }, "the restarted player", 50);
    return ReadResult(game);
}
