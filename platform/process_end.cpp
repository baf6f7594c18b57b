#include "platform/process_end.h"

#include <atomic>
#include <cstdlib>

namespace {
// Constant-initialised with no destructor: it holds from before the first constructor to the end.
std::atomic<bool> ending{false};
std::atomic<bool> watching{false};

void MarkEnding() { ending = true; }
}  // namespace

void WatchForProcessEnd() {
    if (!watching.exchange(true)) std::atexit(MarkEnding);
}

bool IsProcessEnding() { return ending; }
