#include "core/long_work.h"

#include "core/game_runtime.h"
#include "platform/window.h"

namespace {
constexpr int kAnswerIntervalMs = 100;
}  // namespace

bool LongWorkMustStop() {
    if (ProcessMessagesIfDue(kAnswerIntervalMs) == 0) return false;
    g_Runtime.scene = -1;
    return true;
}
