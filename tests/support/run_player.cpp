#include "tests/support/run_player.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>

PlayerRun RunPlayer(const std::filesystem::path& gameFolder, const std::vector<std::string>& tokens,
                    int timeoutSeconds) {
    PlayerRun run;
    int errPipe[2];
    if (pipe(errPipe) != 0) return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(errPipe[1], 2);
        close(errPipe[0]);
        close(errPipe[1]);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<std::string> args{ZANT_PLAYER_PATH, gameFolder.string()};
        args.insert(args.end(), tokens.begin(), tokens.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    char buf[4096];
    for (;;) {
        ssize_t n;
        while ((n = read(errPipe[0], buf, sizeof buf)) > 0) run.standardError.append(buf, n);
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ssize_t n;
    while ((n = read(errPipe[0], buf, sizeof buf)) > 0) run.standardError.append(buf, n);
    close(errPipe[0]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
