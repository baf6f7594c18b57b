/*
 * Holds function pointers through which lower-layer code calls upward, so that it links against
 * this table and not against the handlers themselves. An entry is null until something assigns it,
 * and calling it before that is undefined behaviour. Entries that take a context act on the one
 * passed in, while those with an empty parameter list have just shared state to work on. A uint8_t
 * result hands a value back to the caller; a void entry leaves the choice of the next step to the
 * caller.
 */
#pragma once
// The event-command handlers that the dispatcher and the run loop call: they live above the
// interpreter, which reaches them through this table; the game has the handlers install it at
// start-up.
#include <cstdint>

#include "data/event_command.h"

// A forward declaration is enough, as the signatures below take the context by reference; the
// header stays free of the interpreter's own definition.
class EventInterpreter;

struct CommandHandlers {
    uint8_t (*CmdShowMessage)(EventInterpreter& context) = nullptr;
    // Takes the command by value, unlike the entries further down that take one by reference: the
    // handler gets its own copy, and an argument it changes there is not changed in the list.
    uint8_t (*CmdShowChoices)(EventInterpreter& context, EventCommand command) = nullptr;
    uint8_t (*CmdDebugText)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdVariableCondition)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdStringCondition)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdVariableOperation)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdStringOperation)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdKeyInput)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdVariableOperationPlus)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdSimulateKeyInput)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdSetKeyEnabled)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdTransferCharacter)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdSound)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdPicture)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdScreenColorTone)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdExecuteTransition)(EventInterpreter& context) = nullptr;
    // Returns nothing, so the caller has to supply the step that follows a break itself.
    void (*CmdBreakLoop)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdEraseEvent)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdEndGame)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdMoveRoute)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdCallEvent)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdJumpToLabel)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdSaveLoad)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdReadSaveData)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdWriteSaveData)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdChangeMapChip)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdDatabaseOperation)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdDatabaseCsv)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdDatabaseInsertRemove)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdDownload)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdPartyOperation)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdScrollScreen)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdEffect)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdCallCommonByName)(EventInterpreter& context) = nullptr;
    uint8_t (*CmdSystemOperation)(EventInterpreter& context) = nullptr;
    void (*EvaluateKeyInput)(EventInterpreter& context) = nullptr;
    void (*RunCloseChoiceWindow)() = nullptr;
    void (*RunCloseMessageWindow)() = nullptr;
    void (*RunClearDebugText)() = nullptr;
    void (*RunSyntheticVoice)() = nullptr;
    void (*RunTransitionSettings)(EventInterpreter& context, const EventCommand& command) = nullptr;
    // The one entry without parameters that gives a result back.
    uint8_t (*RunPrepareTransition)() = nullptr;
    void (*RunReturnToTitle)(EventInterpreter& context) = nullptr;
    void (*RunFreezeScreen)() = nullptr;
    void (*RunUnfreezeScreen)() = nullptr;
    void (*RunReserveEvent)(EventInterpreter& context, const EventCommand& command) = nullptr;
    void (*RunMoveDuringEvents)(bool on) = nullptr;
    void (*RunChangeTileFlags)(EventInterpreter& context, const EventCommand& command) = nullptr;
    void (*RunSwitchTileset)(EventInterpreter& context, const EventCommand& command) = nullptr;
    void (*RunScreenShake)(EventInterpreter& context, const EventCommand& command) = nullptr;
    // The command comes without const, so the handler can update the list's own entry in place.
    void (*RunFastDatabaseOperation)(EventInterpreter& context, EventCommand& command) = nullptr;
};
extern CommandHandlers g_CommandHandlers;
