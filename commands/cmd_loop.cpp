// Leaving the innermost loop.
#include "interpreter/command_codes.h"
#include "commands/command_handlers.h"
#include "interpreter/event_interpreter.h"

void CmdBreakLoop(EventInterpreter& context) {
    if (context.loopIndents.empty() || context.list == nullptr) return;
    const std::vector<EventCommand>& list = *context.list;
    int indent = context.loopIndents.back();
    // The list's last command is its end and never a loop end of this loop.
    int32_t last = static_cast<int32_t>(list.size()) - 1;
    for (int32_t j = context.line + 1; j < last; ++j) {
        if (j < 0) continue;
        const EventCommand& command = list[j];
        int32_t code = command.args.empty() ? 0 : command.args[0];
        bool loopEnd = code == kCodeLoopEnd || (code >= 498000 && code <= 498999);
        if (loopEnd && command.indent == indent) {
            context.loopIndents.pop_back();
            context.loopCounts.pop_back();
            context.line = j;
            return;
        }
    }
}
