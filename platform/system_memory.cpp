#include "platform/system_memory.h"

#include <unistd.h>

int64_t AvailablePhysicalMemory() {
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize < 0) return 0;
    return static_cast<int64_t>(pages) * pageSize;
}
