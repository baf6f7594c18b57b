/*
 * When run as root, tries out in a forked child whether the user nobody can run the player, and
 * only then sets the options to start it so.
 */
#include "tests/support/unprivileged_player.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void BecomeNobody() {
    // The groups go first, because after setuid the process may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyUser) != 0 || setuid(kNobodyUser) != 0) _exit(126);
}

}  // namespace

bool RunPlayerUnprivileged(PlayerOptions& options, const char* mustWrite) {
    if (geteuid() != 0) return true;
    const pid_t child = fork();
    if (child == 0) {
        BecomeNobody();
        // The player and the report of its peak memory, which is preloaded into it.
        const bool canRun = access(ZANT_PLAYER_PATH, X_OK) == 0 && access(ZANT_PEAK_REPORT_LIBRARY, R_OK) == 0;
        _exit(canRun && (mustWrite == nullptr || access(mustWrite, W_OK) == 0) ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    // Replaces any prepareChild the caller had set.
    options.prepareChild = BecomeNobody;
    return true;
}
