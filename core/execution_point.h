#pragma once
// What the interpreter is running right now, published for the error report.

class EventInterpreter;

extern EventInterpreter* RunningInterpreter;   // the running context, or null
extern int RunningMapEventId;                  // -1 for none
extern int RunningCommonEventId;               // -1 for none
extern int RunningLine;

// Back to nothing running, as at process start.
void ResetExecutionPoint();
