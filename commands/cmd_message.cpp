// Message and choice commands: they draw nothing. Each expands its texts, hands them to the
// message or choice window through the run-time record and makes the context wait until the
// window closes; a choice right after a message is set up in the same frame.
#include <string>

#include "platform/clipboard.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/string_utils.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/text_codes.h"
#include "interpreter/variable_id.h"
#include "screen/message_windows.h"
#include "commands/command_handlers.h"

namespace {

constexpr int kChoiceSlots = 10;

const EventCommand* CurrentCommand(const EventInterpreter& context) {
    if (context.currentCommand) return context.currentCommand;
    if (!context.list || context.line < 0 || context.line >= static_cast<int32_t>(context.list->size())) return nullptr;
    return &(*context.list)[context.line];
}

}  // namespace

// Opens the choice window for `command`, which the message before it may hand over.
uint8_t CmdShowChoices(EventInterpreter& context, EventCommand command);

uint8_t CmdShowMessage(EventInterpreter& context) {
    if (!g_CoreState.runtime.message.text.empty() || !g_CoreState.runtime.choice.text.empty()) return 0;
    const EventCommand* command = CurrentCommand(context);
    const std::string source(command ? command->Text(0) : std::string_view());
    const std::string prefix = g_InterpreterState.variables.GetString(kSystemStringBase + 26);
    const std::string suffix = g_InterpreterState.variables.GetString(kSystemStringBase + 27);
    const std::string text =
        ExpandTextCodes(source, context.eventId, context.commonId, context.mapId, false, true, &prefix, &suffix, true);

    g_CoreState.runtime.message.text = text.empty() ? " " : text;
    context.messageWait = 1;
    g_CoreState.runtime.message.ownerState = 1;
    g_CoreState.runtime.message.owner = &context;
    g_CoreState.runtime.message.lastText = text;
    g_CoreState.runtime.message.windowClose = 0;
    g_CoreState.runtime.message.settingCopy = g_InterpreterState.variables.GetSystemValue(10);
    if (g_MainTextToClipboard >= 1 && g_ClipboardEnabled >= 1) SetClipboardText(StripTextCodes(text));
    context.messageStep = 1;

    // A choice right after the message opens with it; the line stays on the choice.
    const int32_t next = context.line + 1;
    if (context.list && next >= 0 && next < static_cast<int32_t>(context.list->size()) &&
        CommandArg((*context.list)[next], 0) == kCodeChoices) {
        context.line = next;
        g_CoreState.runtime.choice.handOver = 0;
        g_CoreState.runtime.message.choiceFollows = 1;
        if (CmdShowChoices(context, (*context.list)[next]) == 0) g_CoreState.runtime.message.choiceFollows = 0;
    }
    // The window opens later, when the run loop has moved on: its image reports name this line.
    if (g_MessageWindow) g_MessageWindow->textObject.TakeExecutionPoint();
    return 1;
}

uint8_t CmdShowChoices(EventInterpreter& context, EventCommand command) {
    const int32_t packed = CommandArg(command, 1);
    g_CoreState.runtime.choice.count = packed & 0xF;
    g_CoreState.runtime.choice.windowClose = 0;
    for (std::string& slot : g_CoreState.runtime.choice.texts) slot.clear();
    bool allEmpty = true;
    // Well-formed commands carry at most one text per slot; further texts are not shown.
    const size_t count = std::min<size_t>(command.texts.size(), kChoiceSlots);
    for (size_t i = 0; i < count; ++i) {
        const std::string text = ExpandTextCodes(context, std::string(command.texts[i]));
        if (!text.empty()) allEmpty = false;
        g_CoreState.runtime.choice.text += text;
        g_CoreState.runtime.choice.text += '\n';
        g_CoreState.runtime.choice.texts[i] = text;
    }
    context.messageWait = 1;
    g_CoreState.runtime.choice.cancelValue = ((packed >> 4) & 0xF) - 2;
    g_CoreState.runtime.choice.options = (packed >> 8) & 0xF;

    // The indent is the current command's: the message's when the choice is chained to it.
    const EventCommand* current = CurrentCommand(context);
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): the indent is a signed depth
    const int indent = current ? current->indent : command.indent;
    g_CoreState.runtime.choice.indent = indent;
    g_CoreState.runtime.choice.owner = &context;
    if (allEmpty) {
        g_CoreState.runtime.choice.windowClose = 1;
        g_CoreState.runtime.message.windowClose = 0;
        g_CoreState.runtime.choice.text.clear();
        context.BranchSlot(indent) = (packed >> 4) & 0xF;
        context.messageWait = 0;
        return 0;
    }
    return 1;
}

uint8_t RunChoices(EventInterpreter& context) {
    if (!g_CoreState.runtime.message.text.empty() || !g_CoreState.runtime.choice.text.empty()) return kCommandAgain;
    g_CoreState.runtime.choice.handOver = 0;
    g_CoreState.runtime.message.choiceFollows = 0;
    CmdShowChoices(context, *context.currentCommand);
    return kCommandFinished;
}
