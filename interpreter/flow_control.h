#pragma once
// The handlers of flow control and of the fast forms the common-event precompiler writes: rows
// of the command table like any other, kept beside the dispatcher (see command_table_port.h for what
// they return).
#include <cstdint>

#include "interpreter/command_table_port.h"

class EventInterpreter;

uint8_t RunNothing(EventInterpreter& context);  // comments and labels
uint8_t RunListEnd(EventInterpreter& context);
uint8_t RunLoopStart(EventInterpreter& context);
uint8_t CmdBreakLoop(EventInterpreter& context);
uint8_t RunContinueLoop(EventInterpreter& context);
uint8_t RunCountedLoop(EventInterpreter& context);
uint8_t RunLoopEnd(EventInterpreter& context);
uint8_t RunCase(EventInterpreter& context);
uint8_t RunUnlinkedCase(EventInterpreter& context);
uint8_t RunBranchEnd(EventInterpreter& context);
uint8_t RunWait(EventInterpreter& context);
uint8_t RunWaitAllMoves(EventInterpreter& context);
uint8_t RunYield(EventInterpreter& context);

// The precompiled operations, one-comparison conditions, comment runs and loop ends: the
// dispatcher runs a stretch of them at once (RunPrecompiledCommands) when it meets this handler.
uint8_t RunPrecompiled(EventInterpreter& context);
uint8_t RunFastBreakLoop(EventInterpreter& context);
uint8_t RunFastContinueLoop(EventInterpreter& context);
uint8_t RunFastElseCase(EventInterpreter& context);
uint8_t RunFastDatabaseOperation(EventInterpreter& context);

// Runs the precompiled commands from the context's line on for as long as they follow each
// other (65,536 at most), with the line and the budget count kept local. Returns how many it ran; when it ran
// any, the line is left where the dispatcher's loop would have left it after the last of them,
// otherwise it is untouched.
int32_t RunPrecompiledCommands(EventInterpreter& context);
