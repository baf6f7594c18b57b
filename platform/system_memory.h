#pragma once
#include <cstdint>

// Bytes of physical memory available to the process now.
int64_t AvailablePhysicalMemory();
