/*
 * Finds how much memory can still be handed out: the text of /proc/meminfo goes through the
 * parser, and a negative result, or a file that does not open, leads to sysconf's count of free
 * pages instead.
 */
#include "platform/system_memory.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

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
    // No digits, a negative figure, or one whose product with 1024 would overflow reads as no
    // figure; strtoll's clamped LLONG_MAX falls under the last.
    if (end == start || kib < 0 || kib > INT64_MAX / 1024) return -1;
    return static_cast<int64_t>(kib) * 1024;
}

int64_t AvailablePhysicalMemory() {
    std::ifstream file("/proc/meminfo");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        const int64_t available = MemAvailableFromMeminfo(text.str());
        if (available >= 0) return available;
    }
    // Kernels before 3.14 have no MemAvailable: free pages are the best figure left.
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize < 0) return 0;
    return static_cast<int64_t>(pages) * pageSize;
}
