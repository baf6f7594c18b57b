#pragma once
// Timers and waits.
#include <cstdint>

// Milliseconds since the platform module was first used.
int GetMilliseconds();
// Milliseconds of a clock that moves in steps of a few milliseconds and costs next to nothing to
// read (no system call): for loops that ask now and then whether some time has passed.
int64_t GetCoarseMilliseconds();
// High-resolution counter and its ticks per second.
int64_t GetHighResCounter();
int64_t GetHighResFrequency();
void WaitMilliseconds(int ms);
// Sleeps `microseconds`, or in a window until an event arrives first, which the next message
// step handles. Whole milliseconds wait on the window's events; the rest sleeps to the microsecond.
void WaitForWindowEvents(int64_t microseconds);
