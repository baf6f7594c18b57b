// The player's own peak memory and its children's processor time for the tests: preloaded into
// the player (LD_PRELOAD), it writes the process's high-water mark (VmHWM, in KiB) and the clock
// ticks, user and system, that its children still running have used (the decoder processes, which
// end with the player and are never waited for, so the kernel's account of the player leaves them
// out) to the descriptor that ZANT_TEST_PEAK_REPORT names ("fd:pid") when the process of that pid
// ends by exit. It reads them after the player's own destructors and before the leak checker's
// scan, which registered earlier. Processes the player starts inherit the variable but not the
// pid, so only the player reports.
// Plain C library calls only: it is loaded into players built with any sanitizer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "tests/support/peak_report/process_ticks.h"

namespace {

int g_reportFd = -1;

void ReportPeak() {
    char status[16384];
    ReadProcText("/proc/self/status", status, sizeof status);
    const char* line = std::strstr(status, "\nVmHWM:");
    if (line == nullptr) return;
    const CpuTicks children = RunningChildrenTicks(getpid());
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%ld %lld %lld\n", std::strtol(line + 7, nullptr, 10),
                                     children.user, children.system);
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
