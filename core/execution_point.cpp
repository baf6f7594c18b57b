#include "core/execution_point.h"

EventInterpreter* RunningInterpreter = nullptr;
int RunningMapEventId = -1;
int RunningCommonEventId = -1;
int RunningLine = 0;

void ResetExecutionPoint() {
    RunningInterpreter = nullptr;
    RunningMapEventId = -1;
    RunningCommonEventId = -1;
    RunningLine = 0;
}
