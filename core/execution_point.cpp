#include "core/execution_point.h"

EventInterpreter* RunningInterpreter = nullptr;
int RunningMapEventId = -1;
int RunningCommonEventId = -1;
int RunningLine = 0;

// No context calls another until the interpreter runs command lists.
std::string DescribeCallingChain(const EventInterpreter*) { return std::string(); }
