/*
 * Clears the four running fields; -1, not 0, marks an absent event id.
 */
#include "core/execution_point.h"

#include "core/core_state.h"

void ResetExecutionPoint() {
    g_CoreState.runningInterpreter = nullptr;
    g_CoreState.runningMapEventId = -1;
    g_CoreState.runningCommonEventId = -1;
    g_CoreState.runningLine = 0;
}
