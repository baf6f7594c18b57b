// Another account on the machine watches the save folder and takes a shared lock on every file
// that appears there, as soon as it appears and for good. A save goes on all the same, and the
// game's end and the window's close are answered: the writer's half-written file is this account's
// alone until it is whole and held, and its lock is never waited for. Before, the writer waited
// for its lock behind the other account's for ever, and so did the end and the close.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

namespace {

namespace fs = std::filesystem;

// The other account: a child process that, as nobody, watches `folder` and for each new name
// tries for a while to open it and take a shared lock, which it then keeps. It writes 'r' to
// `report` once it watches and 'e' for each new name. Only system
// calls: the test program may have threads.
[[noreturn]] void LockEveryNewFile(const char* folder, int report) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyUser) != 0 || setuid(kNobodyUser) != 0) _exit(126);
    const int watch = inotify_init1(IN_CLOEXEC);
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (watch < 0 || dir < 0 || inotify_add_watch(watch, folder, IN_CREATE) < 0) _exit(125);
    if (write(report, "r", 1) != 1) _exit(124);
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || write(report, "e", 1) != 1) continue;
            for (int attempt = 0; attempt < 2000; ++attempt) {
                const int fd = openat(dir, event->name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) == 0) break;  // kept open, and locked, until the end
                if (fd >= 0) close(fd);
                usleep(500);
            }
        }
    }
}

// The locker's process, ended and reaped when it goes; what it reported.
class OtherAccountLocker {
public:
    explicit OtherAccountLocker(const fs::path& folder) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) LockEveryNewFile(folder.c_str(), pipeEnds[1]);
        close(pipeEnds[1]);
        from_ = pipeEnds[0];
        pollfd ready{from_, POLLIN, 0};
        char first = 0;
        watching_ = pid_ > 0 && poll(&ready, 1, 60000) == 1 && read(from_, &first, 1) == 1 && first == 'r';
    }
    ~OtherAccountLocker() {
        Stop();
        if (from_ >= 0) close(from_);
    }
    bool watching() const { return watching_; }
    // Ends the locker; what it reported.
    std::string Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            char buffer[4096];
            ssize_t got;
            while ((got = read(from_, buffer, sizeof buffer)) > 0) seen_.append(buffer, static_cast<size_t>(got));
        }
        return seen_;
    }

private:
    pid_t pid_ = -1;
    int from_ = -1;
    bool watching_ = false;
    std::string seen_;
};

struct LockedSaveCase {
    const char* name;
    bool closeWindow;  // the window is closed while the game idles after the save; else the game ends
};

class LockedSaveFolder : public testing::TestWithParam<LockedSaveCase> {};

TEST_P(LockedSaveFolder, ASaveGoesOnAndTheEndIsAnswered) {
    if (geteuid() != 0) GTEST_SKIP() << "another account's process needs the tests to run as root";
    TempFolder root;
    const fs::path game = root.path() / "game";
    std::vector<EventCommand> commands = {SetVariable(1, 5), Code(kCodeSaveLoad, {0, 1}), SetStringVariable(1, "saved"),
                                          WriteStringToFile(1, "saved.txt")};
    if (GetParam().closeWindow)
        commands.insert(commands.end(), {Code(kCodeLoopStart), Indented(Wait(1), 1), Code(kCodeLoopEnd)});
    ASSERT_TRUE(WriteGame(game.string(), ResultGame(commands, "played")));
    fs::create_directories(game / "Save");
    OtherAccountLocker locker(game / "Save");
    if (!locker.watching()) GTEST_SKIP() << "nobody cannot watch the save folder here";

    PlayerOptions options;
    // The writer held between the creation of its file and its lock, as a busy machine may hold
    // it: the other account's lock comes first whenever it can.
    options.environment = {{"LD_PRELOAD", ZANT_SLOW_FSYNC_LIBRARY}, {"ZANT_TEST_FLOCK_DELAY_MS", "100"}};
    // A guard against a hang only: the save and the end take a second or two.
    options.timeoutSeconds = kHangGuardSeconds;
    if (GetParam().closeWindow) options.closeWhen = [&](const std::string&) { return fs::exists(game / "saved.txt"); };
    const PlayerRun run = RunPlayer(game, options);
    const std::string seen = locker.Stop();

    EXPECT_FALSE(run.timedOut) << "the save, or the end after it, waited behind the other account's lock";
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    EXPECT_NE(seen.find('e'), std::string::npos) << "the locker saw no file made";
    EXPECT_TRUE(fs::exists(game / "Save" / "SaveData01.sav"));
    EXPECT_EQ(fs::status(game / "Save" / "SaveData01.sav").permissions() & fs::perms::others_read,
              fs::perms::others_read);
    if (!GetParam().closeWindow) EXPECT_EQ(ReadResult(game), "played");
}

INSTANTIATE_TEST_SUITE_P(Ends, LockedSaveFolder,
                         testing::Values(LockedSaveCase{"GameEnds", false}, LockedSaveCase{"WindowClosed", true}),
                         [](const testing::TestParamInfo<LockedSaveCase>& info) { return info.param.name; });

}  // namespace
