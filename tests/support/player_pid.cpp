/*
 * Finds the running child of this process by looking through /proc for an entry whose stat names
 * this process as its parent.
 */
#include "tests/support/player_pid.h"

#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "tests/support/temp_folder.h"

pid_t PlayerPid() {
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::stringstream stat(ReadFileText(entry.path() / "stat"));
        std::string pid, name, state, parent;
        // With this process as 640, "812 (zant-player) S 640" gives 812.
        if (stat >> pid >> name >> state >> parent && std::stol(parent) == getpid()) return std::stoi(pid);
    }
    return -1;
}
