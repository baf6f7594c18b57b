/*
 * Spawns xdg-open with the path as a single argument, without a shell, so spaces need no quoting;
 * success means only that the opener started.
 */
#include "platform/desktop_open.h"

#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/window.h"

extern char** environ;

int OpenWithDesktop(const std::string& path) {
    if (IsHeadless() || path.empty()) return -1;
    std::string program = "xdg-open";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return -1;
    // Reaped aside, so that the game never waits for the opener.
    std::thread([pid] {
        int status = 0;
        // Without this wait the finished opener would stay a zombie.
        waitpid(pid, &status, 0);
    }).detach();
    return 0;
}
