#pragma once
// The player's own largest resident memory. The kernel's account of a child (what wait4 gives)
// starts from the copy of the test program it was forked from, which on some builds is larger
// than the player: a bound on the player's memory reads the player's own high-water mark instead.

// Follows the test's running child processes: Look() while a run is polled (closeWhen serves),
// MiB() afterwards. The mark is read from the process itself, so it must be looked at before the
// process ends: a game measured so waits a second (60 frames) before it ends, so that the polls of
// a busy machine still see its peak.
class OwnPeakMemory {
public:
    void Look();
    long MiB() const { return peakKiB_ / 1024; }

private:
    long peakKiB_ = 0;
};
