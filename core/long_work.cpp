#include "core/long_work.h"

#include <atomic>
#include <cstdint>

#include "core/game_runtime.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {
constexpr int kAnswerIntervalMs = 100;
// Between two looks only the coarse clock is read: cheap enough to ask after every command.
constexpr int kLookIntervalMs = 10;
std::atomic<int64_t> g_nextLookMs{0};
}  // namespace

bool LongWorkMustStop() {
    // Once a close was seen every caller stops at once, the other contexts of the frame too.
    if (g_Runtime.request.Quitting() && IsWindowClosing()) return true;
    const int64_t now = GetCoarseMilliseconds();
    if (now < g_nextLookMs.load(std::memory_order_relaxed)) return false;
    g_nextLookMs.store(now + kLookIntervalMs, std::memory_order_relaxed);
    if (ProcessMessagesIfDue(kAnswerIntervalMs) == 0) return false;
    g_Runtime.request.Quit();
    return true;
}
