#pragma once
// Whether the player started on a game holds a file open: a close sent then lands while the
// player reads it.
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

// Only the process started on `game` counts: players of other tests beside it read the same
// system files.
inline bool PlayerOfGameHolds(const std::filesystem::path& game, const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        if (ReadFileText(process.path() / "cmdline").find(game.string()) == std::string::npos) continue;
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
            if (fs::read_symlink(fd.path(), error) == file) return true;
        }
    }
    return false;
}
