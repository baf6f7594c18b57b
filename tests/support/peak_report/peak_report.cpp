// The player's own peak memory for the tests: preloaded into the player (LD_PRELOAD), it writes
// the process's high-water mark (VmHWM, in KiB) to the descriptor that ZANT_TEST_PEAK_REPORT
// names ("fd:pid") when the process of that pid ends by exit. It reads it after the player's own
// destructors and before the leak checker's scan, which registered earlier. Processes the player
// starts inherit the variable but not the pid, so only the player reports.
// Plain C library calls only: it is loaded into players built with any sanitizer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

int g_reportFd = -1;

void ReportPeak() {
    char status[16384];
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    size_t size = 0;
    for (ssize_t n; size + 1 < sizeof status && (n = read(fd, status + size, sizeof status - 1 - size)) > 0;) {
        size += static_cast<size_t>(n);
    }
    close(fd);
    status[size] = '\0';
    const char* line = std::strstr(status, "\nVmHWM:");
    if (line == nullptr) return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%ld\n", std::strtol(line + 7, nullptr, 10));
    if (write(g_reportFd, text, static_cast<size_t>(length)) != length) return;
}

__attribute__((constructor)) void ReportPeakAtExit() {
    const char* named = std::getenv("ZANT_TEST_PEAK_REPORT");
    int fd = -1;
    long pid = 0;
    if (named == nullptr || std::sscanf(named, "%d:%ld", &fd, &pid) != 2 || pid != getpid()) return;
    g_reportFd = fd;
    std::atexit(ReportPeak);
}

}  // namespace
