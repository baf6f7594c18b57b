// Handlers whose commands are not built yet: each finishes its command without effect so that
// lists using them run on. A handler that lands in its own file replaces its line here.
#include "commands/command_handlers.h"
#include "interpreter/event_interpreter.h"

namespace {
uint8_t PendingCommand(EventInterpreter&) { return 1; }
}  // namespace

uint8_t CmdSaveLoad(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdReadSaveData(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdWriteSaveData(EventInterpreter& context) { return PendingCommand(context); }
