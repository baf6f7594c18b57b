#pragma once
// What the interpreter is running right now, published for the error report.
#include <string>

class EventInterpreter;

extern EventInterpreter* RunningInterpreter;   // the running context, or null
extern int RunningMapEventId;                  // -1 for none
extern int RunningCommonEventId;               // -1 for none
extern int RunningLine;

// Call chain of the context's calling context, innermost first; empty when it has no caller.
std::string DescribeCallingChain(const EventInterpreter* context);
