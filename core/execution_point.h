#pragma once
// What the interpreter is running right now, published for the error report.

class EventInterpreter;

extern EventInterpreter* g_RunningInterpreter;  // the running context, or null
extern int g_RunningMapEventId;                 // -1 for none
extern int g_RunningCommonEventId;              // -1 for none
extern int g_RunningLine;

// Back to nothing running, as at process start.
void ResetExecutionPoint();
