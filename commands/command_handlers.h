/*
 * Declares the handler functions that kRows in commands/command_table.cpp pairs with the command
 * codes. They share one signature, since a row stores a plain function pointer: the context is the
 * only input, and the returned byte is the answer to the interpreter. The command table can reach
 * a function declared here only once a row names it, and a changed signature stops that row from
 * compiling.
 */
#pragma once
// The event-command handlers, each the handler of its code's row in the command table: it reads
// its command at `context.currentCommand` and returns kCommandAgain, kCommandFinished or
// kCommandContinue (interpreter/command_table_port.h). Flow control is in interpreter/flow_control.h.
#include <cstdint>

#include "interpreter/command_table_port.h"

// A forward declaration is enough because the handlers take the context by reference, which spares
// including files the whole interpreter definition.
class EventInterpreter;

// Messages, windows and input.
uint8_t CmdShowMessage(EventInterpreter& context);
uint8_t RunChoices(EventInterpreter& context);
// Overloads the argument-less function of this name in commands/inline_commands.h, which returns
// nothing; a table row needs the context parameter and the result byte.
uint8_t RunCloseChoiceWindow(EventInterpreter& context);
uint8_t RunCloseMessageWindow(EventInterpreter& context);
uint8_t CmdDebugText(EventInterpreter& context);
uint8_t RunClearDebugText(EventInterpreter& context);
uint8_t CmdKeyInput(EventInterpreter& context);
uint8_t CmdSimulateKeyInput(EventInterpreter& context);
uint8_t CmdSetKeyEnabled(EventInterpreter& context);

// Variables, texts and databases.
uint8_t CmdVariableCondition(EventInterpreter& context);
uint8_t CmdStringCondition(EventInterpreter& context);
uint8_t CmdVariableOperation(EventInterpreter& context);
uint8_t CmdStringOperation(EventInterpreter& context);
uint8_t CmdVariableOperationPlus(EventInterpreter& context);
uint8_t CmdDatabaseOperation(EventInterpreter& context);
uint8_t CmdDatabaseCsv(EventInterpreter& context);
uint8_t CmdDatabaseInsertRemove(EventInterpreter& context);

// Screen, sound, map and characters.
uint8_t CmdTransferCharacter(EventInterpreter& context);
uint8_t CmdSound(EventInterpreter& context);
uint8_t RunSyntheticVoice(EventInterpreter& context);
uint8_t CmdPicture(EventInterpreter& context);
uint8_t CmdScreenColorTone(EventInterpreter& context);
uint8_t RunTransitionSettings(EventInterpreter& context);
uint8_t RunPrepareTransition(EventInterpreter& context);
uint8_t CmdExecuteTransition(EventInterpreter& context);
uint8_t RunFreezeScreen(EventInterpreter& context);
uint8_t RunUnfreezeScreen(EventInterpreter& context);
uint8_t CmdMoveRoute(EventInterpreter& context);
// On and off are separate codes with separate handlers, where RunMoveDuringEvents in
// commands/inline_commands.h takes the choice as a bool.
uint8_t RunMoveDuringEventsOn(EventInterpreter& context);
uint8_t RunMoveDuringEventsOff(EventInterpreter& context);
// The overload in commands/inline_commands.h is handed its command as a second argument; this one
// has only the context to find it by.
uint8_t RunChangeTileFlags(EventInterpreter& context);
uint8_t RunSwitchTileset(EventInterpreter& context);
uint8_t CmdChangeMapChip(EventInterpreter& context);
uint8_t RunScreenShake(EventInterpreter& context);
uint8_t CmdScrollScreen(EventInterpreter& context);
uint8_t CmdEffect(EventInterpreter& context);

// Events, the game and its files.
uint8_t CmdEraseEvent(EventInterpreter& context);
uint8_t RunReturnToTitle(EventInterpreter& context);
uint8_t CmdEndGame(EventInterpreter& context);
uint8_t CmdCallEvent(EventInterpreter& context);
uint8_t RunReserveEvent(EventInterpreter& context);
uint8_t CmdJumpToLabel(EventInterpreter& context);
uint8_t CmdCallCommonByName(EventInterpreter& context);
uint8_t CmdSaveLoad(EventInterpreter& context);
uint8_t CmdReadSaveData(EventInterpreter& context);
uint8_t CmdWriteSaveData(EventInterpreter& context);
uint8_t CmdDownload(EventInterpreter& context);
uint8_t CmdPartyOperation(EventInterpreter& context);
uint8_t CmdSystemOperation(EventInterpreter& context);
