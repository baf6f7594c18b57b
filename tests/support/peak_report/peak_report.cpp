// The player's own peak memory and its children's processor time for the tests: preloaded into
// the player (LD_PRELOAD), it writes the process's high-water mark (VmHWM, in KiB) and the clock
// ticks its children still running have used (the decoder processes, which end with the player
// and are never waited for, so the kernel's account of the player leaves them out) to the
// descriptor that ZANT_TEST_PEAK_REPORT names ("fd:pid") when the process of that pid ends by
// exit. It reads them after the player's own destructors and before the leak checker's scan,
// which registered earlier. Processes the player starts inherit the variable but not the pid, so
// only the player reports.
// Plain C library calls only: it is loaded into players built with any sanitizer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_reportFd = -1;

// The text of file `path`, cut to `size` - 1 bytes; empty when it cannot be read.
void ReadText(const char* path, char* text, size_t size) {
    size_t done = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        for (ssize_t n; done + 1 < size && (n = read(fd, text + done, size - 1 - done)) > 0;) {
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    text[done] = '\0';
}

// Clock ticks, user and system, that process `pid` used with the children it waited for.
long long ProcessTicks(long pid) {
    char path[64], stat[1024];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    ReadText(path, stat, sizeof stat);
    const char* fields = std::strrchr(stat, ')');
    long long utime = 0, stime = 0, cutime = 0, cstime = 0;
    // After the name: the state and ten fields, then the four times.
    if (fields == nullptr || std::sscanf(fields + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld %lld %lld",
                                         &utime, &stime, &cutime, &cstime) != 4) {
        return 0;
    }
    return utime + stime + cutime + cstime;
}

// Clock ticks used by the children of every thread of this process that are still running.
long long RunningChildrenTicks() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    long long ticks = 0;
    for (dirent* task; (task = readdir(tasks)) != nullptr;) {
        if (task->d_name[0] == '.') continue;
        char path[64], children[4096];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/children", task->d_name);
        ReadText(path, children, sizeof children);
        for (char* rest = children;;) {
            char* end = nullptr;
            const long child = std::strtol(rest, &end, 10);
            if (end == rest) break;
            ticks += ProcessTicks(child);
            rest = end;
        }
    }
    closedir(tasks);
    return ticks;
}

void ReportPeak() {
    char status[16384];
    ReadText("/proc/self/status", status, sizeof status);
    const char* line = std::strstr(status, "\nVmHWM:");
    if (line == nullptr) return;
    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "%ld %lld\n", std::strtol(line + 7, nullptr, 10), RunningChildrenTicks());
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
