#include "core/long_work.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/clock.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"

namespace {
// Between two looks only the coarse clock is read: cheap enough to ask after every command.
constexpr int kLookIntervalMs = 10;
std::atomic<int64_t> g_nextLookMs{0};

// LongWorkMustStop at `now` on the coarse clock.
bool MustStopAt(int64_t now) {
    // Once a close was seen every caller stops at once, the other contexts of the frame too.
    if (g_CoreState.runtime.request.Quitting() && IsWindowClosing()) return true;
    if (now < g_nextLookMs.load(std::memory_order_relaxed)) return false;
    g_nextLookMs.store(now + kLookIntervalMs, std::memory_order_relaxed);
    if (ProcessMessagesIfDue(kAnswerIntervalMs) == 0) return false;
    g_CoreState.runtime.request.Quit();
    return true;
}

}  // namespace

bool LongWorkMustStop() { return MustStopAt(GetCoarseMilliseconds()); }

LongWorkCheck::Look LongWorkCheck::LookAt(int32_t stride, int64_t lastLookMs) {
    const int64_t now = GetCoarseMilliseconds();
    if (MustStopAt(now)) return {true, stride, lastLookMs};
    // The steps since the last look took a tick or more: look after every step again. Otherwise
    // twice as many steps before the next look, which so takes about two ticks at most.
    stride = now != lastLookMs ? 1 : std::min(stride * 2, kLongestStride);
    return {false, stride, now};
}
