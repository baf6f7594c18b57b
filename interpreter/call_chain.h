#pragma once
// The chain of contexts that called one another, one entry per context, for the error report
// and for a game that shows or stores it.
#include <cstdint>
#include <string>

class EventInterpreter;

// "Ev12 Common3 line7" per context. Non-zero `innermostFirst`: the context and its callers,
// joined by " <- \r\n"; zero: the whole chain from its root to the deepest callee, joined by
// " -> \r\n". Null gives "".
std::string DescribeCallChain(const EventInterpreter* context, uint8_t innermostFirst);
// The callers of `context`, innermost first; "" for a root or null context.
std::string DescribeCallers(const EventInterpreter* context);
