/*
 * Decides whether a parallel common event should run now and makes its slot match: one interpreter
 * if so, none if not or if the index names no event. An interpreter already present is left alone,
 * so repeated refreshes do not restart it.
 */
#include "interpreter/parallel_common_slot.h"

#include "data/common_event.h"
#include "data/data_state.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"

void ParallelCommonSlot::Refresh() {
    bool shouldRun = false;
    if (commonEventIndex >= 0 && static_cast<size_t>(commonEventIndex) < g_DataState.commonEvents.size()) {
        const CommonEvent& event = g_DataState.commonEvents[commonEventIndex];
        const int startType = event.trigger & 0x0F;
        if (startType == kCommonStartParallel) {
            shouldRun = true;
        } else if (startType == kCommonStartParallelIf) {
            int32_t id = event.conditionVariable;
            // Ids 1600000 to 1699999 stand for the event's own values: at index 12, 1600007
            // becomes 15000000 + 1200 + 7 = 15001207.
            if (id >= 1600000 && id <= 1699999) id = 15000000 + commonEventIndex * 100 + id % 100;
            shouldRun =
                CommonConditionHolds(event.trigger, g_InterpreterState.variables.GetNumber(id), event.conditionValue);
        }
    }
    if (!shouldRun) {
        interpreters.clear();
    } else if (interpreters.empty()) {
        interpreters.emplace_back();
        EventInterpreter& interpreter = interpreters.back();
        interpreter.Reset(0);
        interpreter.Clear();
        interpreter.list = nullptr;
        interpreter.parallelFlag = 1;
    }
}
