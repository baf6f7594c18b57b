// One row per command code; a code without a row does nothing. Adding a command is a handler in
// its file and a row here.
#include "commands/command_table.h"

#include <algorithm>

#include "commands/command_handlers.h"
#include "interpreter/command_codes.h"

namespace {

constexpr CommandRow kRows[] = {
    {kCodeListEnd, RunListEnd},
    {kCodeMessage, CmdShowMessage},
    {kCodeChoices, RunChoices},
    {kCodeComment, RunNothing},
    {kCodeCloseChoice, RunCloseChoiceWindow},
    {kCodeCloseMessage, RunCloseMessageWindow},
    {kCodeDebugText, CmdDebugText},
    {kCodeClearDebugText, RunClearDebugText},
    {kCodeVariableCondition, CmdVariableCondition},
    {kCodeStringCondition, CmdStringCondition},
    {kCodeVariableOperation, CmdVariableOperation},
    {kCodeStringOperation, CmdStringOperation},
    {kCodeKeyInput, CmdKeyInput},
    {kCodeVariableOperationPlus, CmdVariableOperationPlus},
    {kCodeSimulateKeyInput, CmdSimulateKeyInput},
    {kCodeSetKeyEnabled, CmdSetKeyEnabled},
    {kCodeTransferCharacter, CmdTransferCharacter},
    {kCodeSound, CmdSound},
    {kCodeSyntheticVoice, RunSyntheticVoice},
    {kCodePicture, CmdPicture},
    {kCodeScreenColorTone, CmdScreenColorTone},
    {kCodeTransitionSettings, RunTransitionSettings},
    {kCodePrepareTransition, RunPrepareTransition},
    {kCodeExecuteTransition, CmdExecuteTransition},
    {kCodeLoopStart, RunLoopStart},
    {kCodeBreakLoop, CmdBreakLoop},
    {kCodeEndEvent, RunListEnd},
    {kCodeEraseEvent, CmdEraseEvent},
    {kCodeReturnToTitle, RunReturnToTitle},
    {kCodeEndGame, CmdEndGame},
    {kCodeContinueLoop, RunContinueLoop},
    {kCodeFreezeScreen, RunFreezeScreen},
    {kCodeUnfreezeScreen, RunUnfreezeScreen},
    {kCodeCountedLoop, RunCountedLoop},
    {kCodeWait, RunWait},
    {kCodeMoveRoute, CmdMoveRoute},
    {kCodeWaitAllMoves, RunWaitAllMoves},
    {kCodeCallEvent, CmdCallEvent},
    {kCodeReserveEvent, RunReserveEvent},
    {kCodeLabel, RunNothing},
    {kCodeJumpToLabel, CmdJumpToLabel},
    {kCodeSaveLoad, CmdSaveLoad},
    {kCodeReadSaveData, CmdReadSaveData},
    {kCodeWriteSaveData, CmdWriteSaveData},
    {kCodeMoveDuringEventsOn, RunMoveDuringEventsOn},
    {kCodeMoveDuringEventsOff, RunMoveDuringEventsOff},
    {kCodeTileFlags, RunChangeTileFlags},
    {kCodeSwitchTileset, RunSwitchTileset},
    {kCodeChangeMapChip, CmdChangeMapChip},
    {kCodeDatabaseOperation, CmdDatabaseOperation},
    {kCodeDatabaseCsv, CmdDatabaseCsv},
    {kCodeDatabaseInsertRemove, CmdDatabaseInsertRemove},
    {kCodeDownload, CmdDownload},
    {kCodePartyOperation, CmdPartyOperation},
    {kCodeScreenShake, RunScreenShake},
    {kCodeScrollScreen, CmdScrollScreen},
    {kCodeEffect, CmdEffect},
    {kCodeCallCommonByName, CmdCallCommonByName},
    {kCodeCase, RunCase},
    {kCodeUnlinkedCase, RunUnlinkedCase},
    {kCodeElseCase, RunCase},
    {kCodeUnlinkedElseCase, RunUnlinkedCase},
    {kCodeLoopEnd, RunLoopEnd},
    {kCodeBranchEnd, RunBranchEnd},
    {kCodeYield, RunYield},
    {kCodeSystemOperation, CmdSystemOperation},

    {kFastCommentRun, RunFastJump},
    {kFastConditionFirst + 0, RunFastCondition},
    {kFastConditionFirst + 1, RunFastCondition},
    {kFastConditionFirst + 2, RunFastCondition},
    {kFastConditionFirst + 3, RunFastCondition},
    {kFastConditionFirst + 4, RunFastCondition},
    {kFastConditionFirst + 5, RunFastCondition},
    {kFastConditionLast, RunFastCondition},
    {kFastBreakLoop, RunFastBreakLoop},
    {kFastContinueLoop, RunFastContinueLoop},
    {kFastSkipLoop, RunFastJump},
    // 210000 + 10 x assignment (= += -= *=) + calculation (+ - x), then the two divisions.
    {kFastOperationFirst + 0, RunFastOperation},
    {kFastOperationFirst + 1, RunFastOperation},
    {kFastOperationFirst + 2, RunFastOperation},
    {kFastOperationFirst + 10, RunFastOperation},
    {kFastOperationFirst + 11, RunFastOperation},
    {kFastOperationFirst + 12, RunFastOperation},
    {kFastOperationFirst + 20, RunFastOperation},
    {kFastOperationFirst + 21, RunFastOperation},
    {kFastOperationFirst + 22, RunFastOperation},
    {kFastOperationFirst + 30, RunFastOperation},
    {kFastOperationFirst + 31, RunFastOperation},
    {kFastOperationFirst + 32, RunFastOperation},
    {kFastDivideSum, RunFastOperation},
    {kFastDivideDifference, RunFastOperation},
    {kFastDatabaseWrite, RunFastDatabaseOperation},
    {kFastDatabaseRead, RunFastDatabaseOperation},
    {kFastElseCase, RunFastElseCase},
    {kFastEndlessLoopEnd, RunFastJump},
    {kFastCountedLoopEnd, RunFastCountedLoopEnd},
};

// Sorted, one row per code: a duplicate or a row out of place fails the build.
static_assert(std::ranges::adjacent_find(kRows, std::ranges::greater_equal{}, &CommandRow::code) ==
              std::ranges::end(kRows));

}  // namespace

std::span<const CommandRow> CommandTable() { return kRows; }
