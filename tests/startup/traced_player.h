#pragma once
// The real player under strace, for the tests that read what it asked of the system: strace -y
// names the file behind every descriptor.
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// The bytes one read of `folder` as it stands takes from the system: each entry's record of
// getdents64, "." and ".." too.
inline size_t OneReadBytes(const std::filesystem::path& folder) {
    const auto record = [](size_t name) { return (19 + name + 1 + 7) / 8 * 8; };
    size_t bytes = record(1) + record(2);
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        bytes += record(entry.path().filename().string().size());
    return bytes;
}

// The bytes of `folder`'s names that a strace -y trace of getdents64 shows read.
inline size_t BytesListed(const std::string& trace, const std::filesystem::path& folder) {
    const std::string descriptor = "<" + folder.string() + ">,";
    size_t bytes = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("getdents64(") == std::string::npos || line.find(descriptor) == std::string::npos) continue;
        const size_t result = line.rfind(" = ");
        if (result != std::string::npos) bytes += std::strtoull(line.c_str() + result + 3, nullptr, 10);
    }
    return bytes;
}
