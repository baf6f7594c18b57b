/*
 * Starts a private Xvfb as a child process and runs test bodies in further forked children whose
 * windows go to it. The constructor forks the server and waits on a pipe for its display number;
 * without that number display_ stays empty and RunWindowed only reports the lack of a server.
 * RunWindowed forks the test process itself, points the child at the display and gets the child's
 * failed checks back as text on a second pipe. ScreenPixels reads the screen from the server's
 * frame-buffer file instead of asking over X, so it needs the folder given at construction.
 */
#include "tests/support/xvfb_server.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display_sync.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_folder.h"

namespace {

// Tries the entries of PATH in order and returns the first executable Xvfb, or an empty string. An
// empty entry means the current directory. The loop runs while start <= size so that a trailing
// colon still counts: for "/usr/bin:" (9 characters) the second round starts at 9, tries ./Xvfb
// and leaves start at 10.
std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / "Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::string();
}

void WaitForChild(pid_t pid, int& status) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
}

// A pipe may take fewer bytes than offered, so the rest is sent in further rounds. Other errors
// end the writing quietly; the child's exit status still tells the parent that checks failed.
void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

// The body's failed checks as gtest prints them, without running the rest of the test
// program in the child when it throws.
std::string RunAndCollectFailures(const std::function<void()>& body) {
    // Declared outside the inner block because the reporter writes into it. Leaving that block
    // puts gtest's former reporter back before the results are read. Only failures raised on this
    // thread are caught here.
    testing::TestPartResultArray results;
    std::string failures;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        try {
            body();
        } catch (const std::exception& e) {
            failures += std::string("the windowed run threw: ") + e.what() + "\n";
        } catch (...) {
            failures += "the windowed run threw\n";
        }
    }
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed()) continue;
        failures += std::string(result.file_name() ? result.file_name() : "?") + ":" +
                    std::to_string(result.line_number()) + ": Failure\n" + result.message() + "\n";
    }
    return failures;
}

}  // namespace

XvfbServer::XvfbServer(int width, int height, const std::filesystem::path& frameBufferFolder)
    : width_(width), height_(height), frameBufferFolder_(frameBufferFolder) {
    const std::string program = FindXvfb();
    if (program.empty()) return;
    // Neither end is close-on-exec, so the write end keeps its number across execv and can be
    // named to the server in -displayfd.
    int fds[2];
    if (pipe(fds) != 0) return;
    // Everything the child needs is made before the fork.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // With -displayfd the server picks a free display itself. -noreset keeps it from resetting
    // when its last client leaves, which happens between windowed runs.
    std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
    if (!frameBufferFolder.empty()) args.insert(args.end(), {"-fbdir", frameBufferFolder.string()});
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until execv.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test process killed mid-test must not leave its server running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork and prctl, no death signal would ever come; a changed
        // parent id shows that case.
        if (getppid() != parent) _exit(127);
        close(fds[0]);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that exits gives end of file at
    // once instead of a wait for the full timeout.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    // The server writes its display number once it listens; a server that fails closes the pipe.
    std::string number;
    pollfd waitFor{fds[0], POLLIN, 0};
    char c = 0;
    int ready = 0;
    // The number comes one byte at a time up to the newline, so "99\n" becomes ":99". ready is 0
    // only after a timeout; at end of file it is still positive, which keeps a failed start from
    // being reported as a hang.
    while ((ready = poll(&waitFor, 1, kHangGuardSeconds * 1000)) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (ready == 0) ReportHang("the start of Xvfb", kHangGuardSeconds);
    if (!number.empty()) display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    // kill with -1 or 0 would signal whole groups of processes, not one server.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    WaitForChild(pid_, status);
}

bool XvfbServer::Installed() { return !FindXvfb().empty(); }

std::vector<uint32_t> XvfbServer::ScreenPixels() const {
    if (frameBufferFolder_.empty()) return {};
    const std::string xwd = ReadFileText(frameBufferFolder_ / "Xvfb_screen0");
    // Reads header word number index, most significant byte first: 00 00 02 80 is 640. A word past
    // the end of the file reads as 0, so a missing or short file fails the width check below.
    auto field = [&](int index) -> uint32_t {
        const size_t at = static_cast<size_t>(index) * 4;
        if (xwd.size() < at + 4) return 0;
        const auto* b = reinterpret_cast<const unsigned char*>(xwd.data() + at);
        return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    };
    // XWD header: big-endian words; pixels follow the header and the colour map.
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colors = field(19);
    // A colour map entry takes 12 bytes: a header of 160 bytes and 256 colours put the first pixel
    // at 160 + 3072 = 3232.
    const size_t pixelsAt = headerSize + static_cast<size_t>(colors) * 12;
    if (width != static_cast<uint32_t>(width_) || height != static_cast<uint32_t>(height_) || bitsPerPixel != 32 ||
        byteOrder != 0 || xwd.size() < pixelsAt + static_cast<size_t>(bytesPerLine) * height)
        return {};
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are bytesPerLine apart, which may be more than width x 4. The bytes of a pixel
            // are blue, green, red and one unused: 50 40 30 00 gives 0x304050.
            const auto* p = reinterpret_cast<const unsigned char*>(xwd.data() + pixelsAt + y * bytesPerLine + x * 4);
            pixels.push_back((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]);
        }
    }
    return pixels;
}

std::vector<uint32_t> XvfbServer::ShownPixels() const {
    EXPECT_TRUE(SyncWithDisplayServer()) << "no game window on an X server to wait for";
    return ScreenPixels();
}

// The body runs in a copy of this process, so changes it makes to variables are lost to the
// caller; only the report and the exit status come back.
WindowedRun XvfbServer::RunWindowed(const std::function<void()>& body, int timeoutSeconds) const {
    timeoutSeconds = std::max(timeoutSeconds, kHangGuardSeconds);
    WindowedRun run;
    if (display_.empty()) {
        run.report = "no X server to show windows on\n";
        return run;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        run.report = "no pipe for the windowed run\n";
        return run;
    }
    // Output still buffered would otherwise be printed by both processes.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        close(fds[0]);
        // Set after the fork, so the test process keeps its own environment.
        setenv("DISPLAY", display_.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const std::string failures = RunAndCollectFailures(body);
        WriteAll(fds[1], failures);
        // _exit does not flush stdio, so what the body printed would be lost without this.
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(failures.empty() ? 0 : 1);
    }
    // While the parent held a write end, read would not see end of file when the child is done.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        run.report = "the windowed run could not be started\n";
        return run;
    }
    // Read until the child closes the pipe; a child that hangs is killed so the test ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool timedOut = false;
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waitFor{fds[0], POLLIN, 0};
        // A negative timeout would make poll wait for ever, so time already used up counts as 0.
        const int ready = poll(&waitFor, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = true;
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.report.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    // The kill must come before the wait, which has no time limit of its own.
    if (timedOut) kill(child, SIGKILL);
    int status = 0;
    WaitForChild(child, status);
    run.passed = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Asked first, since a child killed for its timeout also counts as ended by a signal.
    if (timedOut) run.report += HangReport("the windowed run", timeoutSeconds) + "\n";
    else if (WIFSIGNALED(status))
        run.report += "the windowed run was killed by signal " + std::to_string(WTERMSIG(status)) + "\n";
    else if (!run.passed)
        run.report += "the windowed run exited with status " + std::to_string(WEXITSTATUS(status)) + "\n";
    return run;
}
