/*
 * Connects the command functions to the dispatcher by storing their addresses in the fields of the
 * global g_CommandHandlers. Nothing is run or tested here: later calls go from the dispatcher
 * through a field to the function. InstallCommandHandlers therefore has to be called before the
 * first dispatch that uses one of these fields. This route stands beside the code-sorted table of
 * commands/command_table.cpp, which holds function pointers of its own, so a new handler may need
 * an entry in both.
 */
#include "commands/command_port_install.h"

#include "commands/command_handlers.h"
#include "commands/inline_commands.h"
#include "interpreter/command_port.h"
#include "interpreter/fast_arithmetic.h"

// The assignments are independent, so their order is free and a second call stores the same
// addresses again. A field without a line here keeps its earlier value.
void InstallCommandHandlers() {
    g_CommandHandlers.CmdShowMessage = CmdShowMessage;
    g_CommandHandlers.CmdShowChoices = CmdShowChoices;
    g_CommandHandlers.CmdDebugText = CmdDebugText;
    g_CommandHandlers.CmdVariableCondition = CmdVariableCondition;
    g_CommandHandlers.CmdStringCondition = CmdStringCondition;
    g_CommandHandlers.CmdVariableOperation = CmdVariableOperation;
    g_CommandHandlers.CmdStringOperation = CmdStringOperation;
    g_CommandHandlers.CmdKeyInput = CmdKeyInput;
    g_CommandHandlers.CmdVariableOperationPlus = CmdVariableOperationPlus;
    g_CommandHandlers.CmdSimulateKeyInput = CmdSimulateKeyInput;
    g_CommandHandlers.CmdSetKeyEnabled = CmdSetKeyEnabled;
    g_CommandHandlers.CmdTransferCharacter = CmdTransferCharacter;
    g_CommandHandlers.CmdSound = CmdSound;
    g_CommandHandlers.CmdPicture = CmdPicture;
    g_CommandHandlers.CmdScreenColorTone = CmdScreenColorTone;
    g_CommandHandlers.CmdExecuteTransition = CmdExecuteTransition;
    g_CommandHandlers.CmdBreakLoop = CmdBreakLoop;
    g_CommandHandlers.CmdEraseEvent = CmdEraseEvent;
    g_CommandHandlers.CmdEndGame = CmdEndGame;
    g_CommandHandlers.CmdMoveRoute = CmdMoveRoute;
    g_CommandHandlers.CmdCallEvent = CmdCallEvent;
    g_CommandHandlers.CmdJumpToLabel = CmdJumpToLabel;
    g_CommandHandlers.CmdSaveLoad = CmdSaveLoad;
    g_CommandHandlers.CmdReadSaveData = CmdReadSaveData;
    g_CommandHandlers.CmdWriteSaveData = CmdWriteSaveData;
    g_CommandHandlers.CmdChangeMapChip = CmdChangeMapChip;
    g_CommandHandlers.CmdDatabaseOperation = CmdDatabaseOperation;
    g_CommandHandlers.CmdDatabaseCsv = CmdDatabaseCsv;
    g_CommandHandlers.CmdDatabaseInsertRemove = CmdDatabaseInsertRemove;
    g_CommandHandlers.CmdDownload = CmdDownload;
    g_CommandHandlers.CmdPartyOperation = CmdPartyOperation;
    g_CommandHandlers.CmdScrollScreen = CmdScrollScreen;
    g_CommandHandlers.CmdEffect = CmdEffect;
    g_CommandHandlers.CmdCallCommonByName = CmdCallCommonByName;
    g_CommandHandlers.CmdSystemOperation = CmdSystemOperation;
    g_CommandHandlers.EvaluateKeyInput = EvaluateKeyInput;
    // Two overloads carry this name, one in each command header; the type of the field decides
    // which address is taken.
    g_CommandHandlers.RunCloseChoiceWindow = RunCloseChoiceWindow;
    g_CommandHandlers.RunCloseMessageWindow = RunCloseMessageWindow;
    g_CommandHandlers.RunClearDebugText = RunClearDebugText;
    g_CommandHandlers.RunSyntheticVoice = RunSyntheticVoice;
    g_CommandHandlers.RunTransitionSettings = RunTransitionSettings;
    g_CommandHandlers.RunPrepareTransition = RunPrepareTransition;
    g_CommandHandlers.RunReturnToTitle = RunReturnToTitle;
    g_CommandHandlers.RunFreezeScreen = RunFreezeScreen;
    g_CommandHandlers.RunUnfreezeScreen = RunUnfreezeScreen;
    g_CommandHandlers.RunReserveEvent = RunReserveEvent;
    // One entry covers both directions through its bool, where the command table has an on and an
    // off handler.
    g_CommandHandlers.RunMoveDuringEvents = RunMoveDuringEvents;
    g_CommandHandlers.RunChangeTileFlags = RunChangeTileFlags;
    g_CommandHandlers.RunSwitchTileset = RunSwitchTileset;
    g_CommandHandlers.RunScreenShake = RunScreenShake;
    g_CommandHandlers.RunFastDatabaseOperation = RunFastDatabaseOperation;
}
