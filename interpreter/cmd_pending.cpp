// Handlers whose commands are not built yet: each finishes its command without effect so that
// lists using them run on. A handler that lands in its own file replaces its line here.
#include "interpreter/command_handlers.h"
#include "interpreter/event_interpreter.h"

namespace {
// The parameter has no name because the context is neither read nor changed. All handlers below
// return through this one function, so the result that means finished is set in a single place.
uint8_t PendingCommand(EventInterpreter&) { return 1; }
}  // namespace

// The signatures must match those in command_handlers.h. A handler defined in its own file while
// its line is still here would be a duplicate definition and fail to link.
uint8_t CmdShowMessage(EventInterpreter& context) { return PendingCommand(context); }
// The only handler here that is also given the command itself; it is not used.
uint8_t CmdShowChoices(EventInterpreter& context, EventCommand) { return PendingCommand(context); }
uint8_t CmdDebugText(EventInterpreter& context) { return PendingCommand(context); }
// No comparison is made and no branch is recorded in the context.
uint8_t CmdStringCondition(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdStringOperation(EventInterpreter& context) { return PendingCommand(context); }
// Leaves keyInputWait alone, so the list does not stop for a key.
uint8_t CmdKeyInput(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdVariableOperationPlus(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdSimulateKeyInput(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdSetKeyEnabled(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdTransferCharacter(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdSound(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdPicture(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdScreenColorTone(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdExecuteTransition(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdEraseEvent(EventInterpreter& context) { return PendingCommand(context); }
// The game keeps running, and so does the list that holds the command.
uint8_t CmdEndGame(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdMoveRoute(EventInterpreter& context) { return PendingCommand(context); }
// No child context is added, so the caller's `children` stay as they were and DescribeCallChain
// shows no deeper entry.
uint8_t CmdCallEvent(EventInterpreter& context) { return PendingCommand(context); }
// The context's line is not moved, so there is no jump.
uint8_t CmdJumpToLabel(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdSaveLoad(EventInterpreter& context) { return PendingCommand(context); }
// No variable is written: the ones meant to receive the data keep their earlier values.
uint8_t CmdReadSaveData(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdWriteSaveData(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdChangeMapChip(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdDatabaseOperation(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdDatabaseCsv(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdDatabaseInsertRemove(EventInterpreter& context) { return PendingCommand(context); }
// No request is started, so the values behind DownloadProgress and DownloadStatusCode are not
// touched from here.
uint8_t CmdDownload(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdPartyOperation(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdScrollScreen(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdEffect(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdCallCommonByName(EventInterpreter& context) { return PendingCommand(context); }
uint8_t CmdSystemOperation(EventInterpreter& context) { return PendingCommand(context); }
// Nothing sets the key-input wait until key input exists; a set wait is let go.
void EvaluateKeyInput(EventInterpreter& context) { context.keyInputWait = 0; }
