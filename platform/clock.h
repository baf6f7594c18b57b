#pragma once
// Timers and waits.
#include <cstdint>

// Milliseconds since the platform module was first used.
int GetMilliseconds();
// High-resolution counter and its ticks per second.
int64_t GetHighResCounter();
int64_t GetHighResFrequency();
void WaitMilliseconds(int ms);
