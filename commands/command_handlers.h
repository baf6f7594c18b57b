#pragma once
// The event-command handlers the dispatcher calls. Each takes the running context and returns
// 1 when the command is finished, 0 when it must run again in a later frame.
#include <cstdint>

#include "data/event_command.h"

class EventInterpreter;

uint8_t CmdShowMessage(EventInterpreter& context);
uint8_t CmdShowChoices(EventInterpreter& context, EventCommand command);
uint8_t CmdDebugText(EventInterpreter& context);
uint8_t CmdVariableCondition(EventInterpreter& context);
uint8_t CmdStringCondition(EventInterpreter& context);
uint8_t CmdVariableOperation(EventInterpreter& context);
uint8_t CmdStringOperation(EventInterpreter& context);
uint8_t CmdKeyInput(EventInterpreter& context);
uint8_t CmdVariableOperationPlus(EventInterpreter& context);
uint8_t CmdSimulateKeyInput(EventInterpreter& context);
uint8_t CmdSetKeyEnabled(EventInterpreter& context);
uint8_t CmdTransferCharacter(EventInterpreter& context);
uint8_t CmdSound(EventInterpreter& context);
uint8_t CmdPicture(EventInterpreter& context);
uint8_t CmdScreenColorTone(EventInterpreter& context);
uint8_t CmdExecuteTransition(EventInterpreter& context);
void CmdBreakLoop(EventInterpreter& context);
uint8_t CmdEraseEvent(EventInterpreter& context);
uint8_t CmdEndGame(EventInterpreter& context);
uint8_t CmdMoveRoute(EventInterpreter& context);
uint8_t CmdCallEvent(EventInterpreter& context);
uint8_t CmdJumpToLabel(EventInterpreter& context);
uint8_t CmdSaveLoad(EventInterpreter& context);
uint8_t CmdReadSaveData(EventInterpreter& context);
uint8_t CmdWriteSaveData(EventInterpreter& context);
uint8_t CmdChangeMapChip(EventInterpreter& context);
uint8_t CmdDatabaseOperation(EventInterpreter& context);
uint8_t CmdDatabaseCsv(EventInterpreter& context);
uint8_t CmdDatabaseInsertRemove(EventInterpreter& context);
uint8_t CmdDownload(EventInterpreter& context);
uint8_t CmdPartyOperation(EventInterpreter& context);
uint8_t CmdScrollScreen(EventInterpreter& context);
uint8_t CmdEffect(EventInterpreter& context);
uint8_t CmdCallCommonByName(EventInterpreter& context);
uint8_t CmdSystemOperation(EventInterpreter& context);
// The key-input wait's per-frame check (run loop).
void EvaluateKeyInput(EventInterpreter& context);
