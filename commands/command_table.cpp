// One row per command code; a code without a row does nothing. Adding a command is a handler in
// its file and a row here.
#include "commands/command_table.h"

#include <algorithm>

#include "interpreter/command_codes.h"
#include "interpreter/flow_control.h"
#include "commands/command_handlers.h"

namespace {

// Rows follow the numeric value of their codes, not the grouping of their handlers, so a new row
// goes where its number falls. Several codes may share a handler: RunListEnd serves both the list
// end and the end-event command, RunCase the case and the else case, and RunNothing accepts
// comments and labels. Most fast codes go to RunPrecompiled, while fast break, continue, else case
// and database codes have handlers of their own. As a worked code, kFastOperationFirst + 21 is
// 210000 + 10 x 2 + 1: assignment 2 (-=) with calculation 1 (-).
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

    {kFastCommentRun, RunPrecompiled},
    {kFastConditionFirst + 0, RunPrecompiled},
    {kFastConditionFirst + 1, RunPrecompiled},
    {kFastConditionFirst + 2, RunPrecompiled},
    {kFastConditionFirst + 3, RunPrecompiled},
    {kFastConditionFirst + 4, RunPrecompiled},
    {kFastConditionFirst + 5, RunPrecompiled},
    {kFastConditionLast, RunPrecompiled},
    {kFastBreakLoop, RunFastBreakLoop},
    {kFastContinueLoop, RunFastContinueLoop},
    {kFastSkipLoop, RunPrecompiled},
    // 210000 + 10 x assignment (= += -= *=) + calculation (+ - x), then the two divisions.
    {kFastOperationFirst + 0, RunPrecompiled},
    {kFastOperationFirst + 1, RunPrecompiled},
    {kFastOperationFirst + 2, RunPrecompiled},
    {kFastOperationFirst + 10, RunPrecompiled},
    {kFastOperationFirst + 11, RunPrecompiled},
    {kFastOperationFirst + 12, RunPrecompiled},
    {kFastOperationFirst + 20, RunPrecompiled},
    {kFastOperationFirst + 21, RunPrecompiled},
    {kFastOperationFirst + 22, RunPrecompiled},
    {kFastOperationFirst + 30, RunPrecompiled},
    {kFastOperationFirst + 31, RunPrecompiled},
    {kFastOperationFirst + 32, RunPrecompiled},
    {kFastDivideSum, RunPrecompiled},
    {kFastDivideDifference, RunPrecompiled},
    {kFastDatabaseWrite, RunFastDatabaseOperation},
    {kFastDatabaseRead, RunFastDatabaseOperation},
    {kFastElseCase, RunFastElseCase},
    {kFastEndlessLoopEnd, RunPrecompiled},
    {kFastCountedLoopEnd, RunPrecompiled},
};

// Sorted, one row per code: a duplicate or a row out of place fails the build.
static_assert(std::ranges::adjacent_find(kRows, std::ranges::greater_equal{}, &CommandRow::code) ==
              std::ranges::end(kRows));

}  // namespace

// The span views the constexpr array itself, so nothing is copied or allocated and it stays valid
// for the whole run. It carries the row count with it, which lets a row be added without changing
// a length anywhere. Because the codes rise strictly from the first row to the last, a caller may
// look one up by binary search, but must still compare the code found: the codes have gaps, and a
// lower-bound search for kFastOperationFirst + 5 would stop at the row of kFastOperationFirst +
// 10, a different command.
std::span<const CommandRow> CommandTable() { return kRows; }
