#include "platform/system_memory.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int64_t MemAvailableFromMeminfo(const std::string& meminfo) {
    const std::string label = "MemAvailable:";
    size_t at = meminfo.find(label);
    // Only a label at the start of a line counts.
    while (at != std::string::npos && at != 0 && meminfo[at - 1] != '\n') at = meminfo.find(label, at + 1);
    if (at == std::string::npos) return -1;
    const char* start = meminfo.c_str() + at + label.size();
    char* end = nullptr;
    const long long kib = std::strtoll(start, &end, 10);
    if (end == start || kib < 0 || kib > INT64_MAX / 1024) return -1;
    return static_cast<int64_t>(kib) * 1024;
}

int64_t AvailablePhysicalMemory() {
    // Plain calls, no stream: when the process is out of descriptors the open fails cleanly and
    // the free pages below stand in.
    const int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::string text;
        char buffer[4096];
        ssize_t count = 0;
        // The file is a few kilobytes; the bound keeps a strange /proc from holding the caller.
        while (text.size() < (1u << 20) && (count = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, count);
        close(fd);
        const int64_t available = MemAvailableFromMeminfo(text);
        if (available >= 0) return available;
    }
    // Kernels before 3.14 have no MemAvailable: free pages are the best figure left.
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize < 0) return 0;
    return static_cast<int64_t>(pages) * pageSize;
}
