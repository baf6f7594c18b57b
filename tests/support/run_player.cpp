#include "tests/support/run_player.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

PlayerRun RunPlayer(const std::filesystem::path& gameFolder, const PlayerOptions& options) {
    PlayerRun run;
    int errPipe[2], outPipe[2];
    if (pipe(errPipe) != 0) return run;
    if (pipe(outPipe) != 0) {
        close(errPipe[0]);
        close(errPipe[1]);
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(errPipe[1], 2);
        dup2(outPipe[1], 1);
        for (int fd : {errPipe[0], errPipe[1], outPipe[0], outPipe[1]}) close(fd);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", options.language.c_str(), 1);
        if (!options.currentFolder.empty() && chdir(options.currentFolder.c_str()) != 0) _exit(126);
        if (options.prepareChild) options.prepareChild();
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> args{ZANT_PLAYER_PATH};
        if (!gameFolder.empty()) args.push_back(gameFolder.string());
        args.insert(args.end(), options.tokens.begin(), options.tokens.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(errPipe[1]);
    close(outPipe[1]);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
    fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
    char buf[4096];
    auto drain = [&] {
        ssize_t n;
        while ((n = read(errPipe[0], buf, sizeof buf)) > 0) run.standardError.append(buf, n);
        while ((n = read(outPipe[0], buf, sizeof buf)) > 0) run.standardOutput.append(buf, n);
    };
    const auto started = std::chrono::steady_clock::now();
    auto deadline = started + std::chrono::seconds(options.timeoutSeconds);
    const bool killed = options.killAfterMilliseconds >= 0;
    const auto killAt = started + std::chrono::milliseconds(options.killAfterMilliseconds);
    int status = 0;
    bool closeSent = false;
    for (;;) {
        drain();
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (!closeSent && options.closeWhen && options.closeWhen(run.standardError)) {
            kill(pid, SIGTERM);
            closeSent = true;
        }
        if (killed && std::chrono::steady_clock::now() >= killAt) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(killed ? 1 : 5));
    }
    drain();
    close(errPipe[0]);
    close(outPipe[0]);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}
