#include "tests/support/run_player.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/peak_report/process_ticks.h"

namespace {

double Seconds(long long ticks) { return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)); }
double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// The high-water mark (VmHWM) of the stopped process `pid` in KiB; -1 while it is still the copy of
// this program that was forked to start the player.
long HighWaterKiB(pid_t pid) {
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink(process + "/exe", error);
    if (error) return -1;
    if (program == std::filesystem::read_symlink("/proc/self/exe", error)) return -1;
    std::ifstream status(process + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
}

// In the player's process before it starts: the signals as a fresh process has them, whatever this
// program's tests set (an ignored signal and the blocked ones outlive the start of a program).
void ResetSignals() {
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction action {};
        if (sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) std::signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// In the player's process before it starts: the preloaded report writes its peak to `fd` at its
// exit (tests/support/peak_report), which runs in the process of this pid only, whatever program
// it starts on the way (a launcher, a sandbox) and whatever LD_PRELOAD the test gives.
void ReportPeakTo(int fd) {
    fcntl(fd, F_SETFD, 0);
    setenv("ZANT_TEST_PEAK_REPORT", (std::to_string(fd) + ":" + std::to_string(getpid())).c_str(), 1);
}
void PreloadPeakReport() {
    const char* given = getenv("LD_PRELOAD");
    std::string preload = ZANT_PEAK_REPORT_LIBRARY;
    if (given != nullptr && std::string(given).find(preload) != std::string::npos) return;
    if (given != nullptr && *given != '\0') preload += std::string(":") + given;
    setenv("LD_PRELOAD", preload.c_str(), 1);
}

// What the player reported at its exit: its peak in KiB (-1 when it did not report: killed,
// crashed) and the clock ticks of its children still running then.
struct ExitReport {
    long peakKiB = -1;
    CpuTicks childTicks;
};
ExitReport ReadExitReport(int fd) {
    char text[96];
    const ssize_t n = read(fd, text, sizeof text - 1);
    if (n <= 0) return {};
    text[n] = '\0';
    ExitReport report;
    if (std::sscanf(text, "%ld %lld %lld", &report.peakKiB, &report.childTicks.user, &report.childTicks.system) != 3) {
        return {};
    }
    return report;
}

// The player whose closeWhen or killWhen runs now, on this thread.
thread_local pid_t t_polledPlayer = -1;

struct PolledPlayer {
    explicit PolledPlayer(pid_t pid) : outer(std::exchange(t_polledPlayer, pid)) {}
    ~PolledPlayer() { t_polledPlayer = outer; }
    pid_t outer;
};

}  // namespace

pid_t PlayerPid() { return t_polledPlayer; }

PlayerProcess::PlayerProcess(const std::filesystem::path& gameFolder, const PlayerOptions& options)
    : options_(options), started_(std::chrono::steady_clock::now()) {
    int errPipe[2], outPipe[2], peakPipe[2];
    if (pipe(errPipe) != 0) return;
    if (pipe(outPipe) != 0) {
        close(errPipe[0]);
        close(errPipe[1]);
        return;
    }
    if (pipe2(peakPipe, O_CLOEXEC) != 0) {
        for (int fd : {errPipe[0], errPipe[1], outPipe[0], outPipe[1]}) close(fd);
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
        ResetSignals();
        ReportPeakTo(peakPipe[1]);
        PreloadPeakReport();
        if (!options.currentFolder.empty() && chdir(options.currentFolder.c_str()) != 0) _exit(126);
        if (options.prepareChild) options.prepareChild();
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        PreloadPeakReport();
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
    close(peakPipe[1]);
    errPipe_ = errPipe[0];
    outPipe_ = outPipe[0];
    // Not waited on: what the player starts may keep the other end open after it has ended.
    peakPipe_ = peakPipe[0];
    for (int fd : {errPipe_, outPipe_, peakPipe_}) fcntl(fd, F_SETFL, O_NONBLOCK);
    if (pid_ < 0) {  // no player: the run keeps its exit code of -1
        for (int* fd : {&errPipe_, &outPipe_, &peakPipe_}) close(std::exchange(*fd, -1));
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
    // The callbacks below may ask which player they watch.
    const PolledPlayer polled(pid_);
    if (!closeSent_ && options_.closeWhen && options_.closeWhen(run_.standardError)) {
        closeSent_ = true;
        // Read with the player stopped: running, it could reap a decoder between the two reads,
        // whose time neither would then hold.
        if (Stop()) {
            CpuTicks ticks = ProcessTicks(pid_);
            ticks += RunningChildrenTicks(pid_);
            run_.cpuSecondsAtClose = Seconds(ticks.Total());
            run_.userCpuSecondsAtClose = Seconds(ticks.user);
        }
        if (pid_ <= 0) return true;  // it ended before it stopped
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
    }
    const auto now = std::chrono::steady_clock::now();
    const bool killNow = (options_.killAfterMilliseconds >= 0 &&
                          now >= started_ + std::chrono::milliseconds(options_.killAfterMilliseconds)) ||
                         (options_.killWhen && options_.killWhen(run_.standardError));
    const bool late = now > started_ + std::chrono::seconds(TimeoutSeconds());
    if (!killNow && !late) return false;
    run_.timedOut = !killNow;
    Kill();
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

// Stops the player (all its threads, none reaping a child or growing); true once it is stopped.
// A player that ended first is finished instead.
bool PlayerProcess::Stop() {
    kill(pid_, SIGSTOP);
    int status = 0;
    rusage usage{};
    pid_t waited;
    while ((waited = wait4(pid_, &status, WUNTRACED, &usage)) < 0 && errno == EINTR) {}
    const bool stopped = waited == pid_ && WIFSTOPPED(status);
    if (waited == pid_ && !stopped) Finish(status, usage);
    return stopped;
}

// Kills the player, stopped first, so that the high-water mark read is the one it ends with.
void PlayerProcess::Kill() {
    const bool stopped = Stop();
    if (pid_ <= 0) return;
    if (stopped) {
        ownPeakKiB_ = HighWaterKiB(pid_);
        childTicks_ = RunningChildrenTicks(pid_);
    }
    kill(pid_, SIGKILL);
    Wait(0);
}

void PlayerProcess::Finish(int status, const rusage& usage) {
    pid_ = -1;
    if (peakPipe_ >= 0) {
        const ExitReport report = ReadExitReport(peakPipe_);
        if (report.peakKiB >= 0) {
            ownPeakKiB_ = std::max(ownPeakKiB_, report.peakKiB);
            childTicks_ = report.childTicks;
        }
        close(std::exchange(peakPipe_, -1));
    }
    run_.peakMemoryMiB = (ownPeakKiB_ >= 0 ? ownPeakKiB_ : usage.ru_maxrss) / 1024;  // counted in KiB
    run_.userCpuSeconds = Seconds(usage.ru_utime) + Seconds(childTicks_.user);
    run_.cpuSeconds = run_.userCpuSeconds + Seconds(usage.ru_stime) + Seconds(childTicks_.system);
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

std::pair<std::string, std::string> SanitizerOptionsWith(const std::string& more) {
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    return {"ASAN_OPTIONS", std::string(sanitizer ? sanitizer : "") + ":" + more};
}

void PendTerminateSignal() {
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigprocmask(SIG_BLOCK, &terminate, nullptr);
    raise(SIGTERM);
}
