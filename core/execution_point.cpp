#include "core/execution_point.h"

EventInterpreter* g_RunningInterpreter = nullptr;
int g_RunningMapEventId = -1;
int g_RunningCommonEventId = -1;
int g_RunningLine = 0;

void ResetExecutionPoint() {
    g_RunningInterpreter = nullptr;
    g_RunningMapEventId = -1;
    g_RunningCommonEventId = -1;
    g_RunningLine = 0;
}
