#include "tests/support/run_player.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The processor time, user and system, that process `pid` has used so far; 0 when unknown.
double ProcessorSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return 0;
    // After the name: state, then 10 fields, then utime and stime in clock ticks.
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string skipped;
    for (int i = 0; i < 11; ++i) fields >> skipped;
    long long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

PlayerProcess::PlayerProcess(const std::filesystem::path& gameFolder, const PlayerOptions& options)
    : options_(options), started_(std::chrono::steady_clock::now()) {
    int errPipe[2], outPipe[2];
    if (pipe(errPipe) != 0) return;
    if (pipe(outPipe) != 0) {
        close(errPipe[0]);
        close(errPipe[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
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
    errPipe_ = errPipe[0];
    outPipe_ = outPipe[0];
    fcntl(errPipe_, F_SETFL, O_NONBLOCK);
    fcntl(outPipe_, F_SETFL, O_NONBLOCK);
    if (pid_ < 0) {  // no player: the run keeps its exit code of -1
        for (int* fd : {&errPipe_, &outPipe_}) close(std::exchange(*fd, -1));
    }
}

PlayerProcess::~PlayerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Wait(0);
}

// Ends the run if the player has ended (at once with WNOHANG), with its status and usage.
void PlayerProcess::Wait(int options) {
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, options, &usage) == pid_) Finish(status, usage);
}

bool PlayerProcess::Poll() {
    if (pid_ <= 0) return true;
    Drain();
    Wait(WNOHANG);
    if (pid_ <= 0) return true;
    if (!closeSent_ && options_.closeWhen && options_.closeWhen(run_.standardError)) {
        run_.cpuSecondsAtClose = ProcessorSeconds(pid_);
        kill(pid_, SIGTERM);
        closeSent_ = true;
    }
    const auto now = std::chrono::steady_clock::now();
    const bool killNow = (options_.killAfterMilliseconds >= 0 &&
                          now >= started_ + std::chrono::milliseconds(options_.killAfterMilliseconds)) ||
                         (options_.killWhen && options_.killWhen(run_.standardError));
    const bool late = now > started_ + std::chrono::seconds(TimeoutSeconds());
    if (!killNow && !late) return false;
    kill(pid_, SIGKILL);
    run_.timedOut = !killNow;
    Wait(0);
    if (run_.timedOut && !options_.timeoutAnswers) ReportHang("the player", TimeoutSeconds());
    return true;
}

int PlayerProcess::TimeoutSeconds() const {
    return options_.timeoutAnswers ? options_.timeoutSeconds : std::max(options_.timeoutSeconds, kHangGuardSeconds);
}

void PlayerProcess::Drain() {
    char buf[4096];
    ssize_t n;
    while ((n = read(errPipe_, buf, sizeof buf)) > 0) run_.standardError.append(buf, n);
    while ((n = read(outPipe_, buf, sizeof buf)) > 0) run_.standardOutput.append(buf, n);
}

void PlayerProcess::Finish(int status, const rusage& usage) {
    pid_ = -1;
    run_.peakMemoryMiB = usage.ru_maxrss / 1024;  // counted in KiB
    run_.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (errPipe_ >= 0) {
        Drain();
        for (int* fd : {&errPipe_, &outPipe_}) close(std::exchange(*fd, -1));
    }
    run_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

PlayerRun RunPlayer(const std::filesystem::path& gameFolder, const PlayerOptions& options) {
    PlayerProcess player(gameFolder, options);
    const auto pause = std::chrono::milliseconds(options.killAfterMilliseconds >= 0 || options.killWhen ? 1 : 5);
    while (!player.Poll()) std::this_thread::sleep_for(pause);
    return player.run();
}

void PendTerminateSignal() {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_BLOCK, &terminate, nullptr);
    raise(SIGTERM);
}
