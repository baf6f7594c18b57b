#pragma once
// The real player under strace, for the tests that read what it asked of the system: strace -y
// names the file behind every descriptor.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/run_player.h"

inline constexpr const char* kStrace = "/usr/bin/strace";

// Makes `options` start the player on `game` under strace, which writes the system calls `calls`
// names (strace's trace list) of the player and the processes it starts into `trace`; `launcher`,
// when not empty, starts the player (a program and its arguments).
inline void TraceSystemCalls(PlayerOptions& options, const std::filesystem::path& game,
                             const std::filesystem::path& trace, const std::string& calls,
                             const std::vector<std::string>& launcher = {}) {
    options.prepareChild = [game = game.string(), trace = trace.string(), calls = "trace=" + calls, launcher] {
        // LeakSanitizer cannot stop the threads of a traced process.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::vector<const char*> arguments = {kStrace, "-f", "-qq", "-y", "-o", trace.c_str(), "-e", calls.c_str()};
        for (const std::string& word : launcher) arguments.push_back(word.c_str());
        arguments.insert(arguments.end(), {ZANT_PLAYER_PATH, game.c_str(), nullptr});
        ::execv(kStrace, const_cast<char* const*>(arguments.data()));
        ::_exit(127);
    };
}
