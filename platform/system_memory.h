#pragma once
#include <cstdint>
#include <string>

// Bytes of physical memory available to the process now: what the system could hand out
// without swapping (free memory plus reclaimable caches), not only the free pages.
int64_t AvailablePhysicalMemory();
// The "MemAvailable:" figure of a /proc/meminfo text in bytes, or -1 when the text has none.
int64_t MemAvailableFromMeminfo(const std::string& meminfo);
