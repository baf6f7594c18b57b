// The dispatcher: runs a context's commands from its line on until one yields, within the
// frame's shared command budget. Flow control and the precompiled fast codes run here.
#include <cstdint>

#include "core/game_runtime.h"
#include "interpreter/command_codes.h"
#include "interpreter/command_port.h"
#include "interpreter/event_interpreter.h"
#include "core/compare_operator.h"
#include "core/execution_point.h"
#include "interpreter/fast_arithmetic.h"

namespace {

void PushLoop(EventInterpreter& context, int indent, int32_t count) {
    context.loopIndents.push_back(indent);
    context.loopCounts.push_back(count);
}

void PopLoop(EventInterpreter& context) {
    if (context.loopIndents.empty()) return;
    context.loopIndents.pop_back();
    context.loopCounts.pop_back();
}

// Moves the line back to the nearest earlier command of `indent`; false when there is none.
bool MoveBackToIndent(EventInterpreter& context, int indent) {
    const std::vector<EventCommand>& list = *context.list;
    for (int32_t j = context.line - 1; j >= 0; --j) {
        if (list[j].indent == indent) {
            context.line = j;
            return true;
        }
    }
    return false;
}

void RunLoopEnd(EventInterpreter& context, const EventCommand& command) {
    if (context.loopCounts.empty()) return;
    if (context.loopCounts.back() <= 0) {
        PopLoop(context);
        return;
    }
    context.loopCounts.back() -= 1;
    MoveBackToIndent(context, command.indent);
}

void RunContinueLoop(EventInterpreter& context) {
    if (context.loopCounts.empty()) return;
    if (context.loopCounts.back() <= 0) {
        g_CommandHandlers.CmdBreakLoop(context);
        return;
    }
    context.loopCounts.back() -= 1;
    MoveBackToIndent(context, context.loopIndents.back());
}

void RunCountedLoop(EventInterpreter& context, const EventCommand& command) {
    int32_t count = context.ReadValue(CommandArg(command, 1));
    PushLoop(context, command.indent, static_cast<int32_t>(static_cast<int64_t>(count) - (count > INT32_MIN ? 1 : 0)));
    if (context.ReadValue(CommandArg(command, 1)) <= 0) g_CommandHandlers.CmdBreakLoop(context);
}

void RunCase(EventInterpreter& context, const EventCommand& command) {
    const auto& jumps = command.jumpTargets;
    bool linked = jumps.size() >= 2;
    if (linked && jumps[0] == 2) {
        context.line = jumps[1];
        return;
    }
    int32_t& slot = context.BranchSlot(command.indent);
    if (slot == CommandArg(command, 1)) {
        slot = kBranchDone;
    } else if (linked) {
        context.line = jumps[1];
    } else {
        context.SkipToSameIndent();
    }
}

void RunUnlinkedCase(EventInterpreter& context, const EventCommand& command) {
    int32_t& slot = context.BranchSlot(command.indent);
    if (slot == CommandArg(command, 1)) {
        slot = kBranchDone;
    } else {
        context.SkipToSameIndent();
    }
}

// One command of a precompiled run: moves `line` as the dispatcher's loop would (to the command
// before the next to run). False, with nothing changed, for any other command or one whose
// jump targets or operands are missing.
bool StepPrecompiled(EventInterpreter& context, const EventCommand& command, int32_t& line) {
    const int32_t code = command.args[0];
    const auto& jumps = command.jumpTargets;
    const auto& p = command.operandPointers;
    if (static_cast<uint32_t>(code - kFastOperationFirst) <= static_cast<uint32_t>(kFastOperationLast - kFastOperationFirst)) {
        if (p.size() < 3) return false;
        RunFastOperation(code, *p[0], *p[1], *p[2]);
    } else if (static_cast<uint32_t>(code - kFastConditionFirst) <= static_cast<uint32_t>(kFastConditionLast - kFastConditionFirst)) {
        if (p.size() < 2 || jumps.size() < 11) return false;
        context.BranchSlot(command.indent) = kBranchDone;
        line = CompareByOperator(code - kFastConditionFirst, *p[0], *p[1]) ? jumps[6] : jumps[10];
    } else if (code == kFastCountedLoopEnd) {
        if (jumps.empty() || context.loopCounts.empty()) return false;
        if (context.loopCounts.back() <= 0) {
            PopLoop(context);
        } else {
            context.loopCounts.back() -= 1;
            line = jumps[0];
        }
    } else if (code == kFastEndlessLoopEnd || code == kFastCommentRun) {
        if (jumps.empty()) return false;
        line = jumps[0];
    } else if (code == kCodeBranchEnd) {
        context.BranchSlot(command.indent) = kBranchDone;
    } else if ((code == kCodeCase || code == kCodeElseCase) && jumps.size() >= 2 && jumps[0] == 2) {
        line = jumps[1];
    } else {
        return false;
    }
    return true;
}

// Runs the precompiled commands from the context's line on for as long as they follow each
// other, with the line and the budget count kept local: the loops of common events are made of
// them, and only this run executes the precompiled codes that StepPrecompiled takes. Returns how
// many commands it ran; when it ran any, the line is left where the dispatcher's loop would have
// left it after the last of them (before the next command to run), otherwise it is untouched.
int32_t RunFastCommands(EventInterpreter& context) {
    std::vector<EventCommand>& list = *context.list;
    const int32_t size = static_cast<int32_t>(list.size());
    int32_t line = context.line;
    int32_t counter = g_Runtime.commandCounter;
    int32_t ran = 0;
    int32_t last = line;  // the last command run: the execution point once the run stops
    while (line >= 0 && line < size) {
        const EventCommand& command = list[line];
        const int32_t at = line;
        if (command.args.empty() || !StepPrecompiled(context, command, line)) break;
        ++ran;
        last = at;
        if (++counter >= kFrameCommandBudget) break;  // the line stays where the command left it
        ++line;
    }
    if (ran == 0) return 0;
    context.currentCommand = &list[last];
    RunningLine = last;
    // Stopped by the budget: `line` is where the command left it. Otherwise `line` is the first
    // command not run, and the dispatcher adds 1 before it runs a command.
    context.line = counter >= kFrameCommandBudget ? line : line - 1;
    g_Runtime.commandCounter = counter;
    return ran;
}

}  // namespace

bool CompareVariables(int op, int32_t left, int32_t right) { return CompareByOperator(op, left, right); }

uint8_t EventInterpreter::ExecuteCommands() {
    line -= 1;
    if (g_Runtime.commandCounter >= kFrameCommandBudget) return 1;
    for (;;) {
        if (g_Runtime.reloadMark) return 1;
        if (list == nullptr) return 1;
        ++line;
        RunningLine = line;
        // A list without its end command, or a jump out of it, ends the list.
        if (line < 0 || line >= static_cast<int32_t>(list->size())) {
            End();
            return 1;
        }
        EventCommand& command = (*list)[line];
        currentCommand = &command;
        const int32_t code = command.args.empty() ? 0 : command.args[0];
        auto& jumps = command.jumpTargets;

        // Runs of precompiled commands are what hot common-event loops are made of; a fast code
        // that the run refuses (its targets or operands missing) does nothing below.
        if (code >= kFastCommentRun && RunFastCommands(*this) > 0) {
            if (g_Runtime.commandCounter >= kFrameCommandBudget) return 1;
            continue;
        }
        switch (code) {
            case kCodeListEnd:
            case kCodeEndEvent:
                End();
                return 1;
            case kCodeMessage:
                return g_CommandHandlers.CmdShowMessage(*this);
            case kCodeChoices:
                if (!g_Runtime.messageText.empty() || !g_Runtime.choiceText.empty()) return 0;
                g_Runtime.choiceHandOver = 0;
                g_Runtime.messageChoiceChaining = 0;
                g_CommandHandlers.CmdShowChoices(*this, command);
                return 1;
            case kCodeCloseChoice:
                g_CommandHandlers.RunCloseChoiceWindow();
                return 1;
            case kCodeCloseMessage:
                g_CommandHandlers.RunCloseMessageWindow();
                return 1;
            case kCodeDebugText:
                g_CommandHandlers.CmdDebugText(*this);
                break;
            case kCodeClearDebugText:
                g_CommandHandlers.RunClearDebugText();
                break;
            case kCodeVariableCondition:
                g_CommandHandlers.CmdVariableCondition(*this);
                break;
            case kCodeStringCondition:
                g_CommandHandlers.CmdStringCondition(*this);
                break;
            case kCodeVariableOperation:
                g_CommandHandlers.CmdVariableOperation(*this);
                break;
            case kCodeStringOperation:
                return g_CommandHandlers.CmdStringOperation(*this);
            case kCodeKeyInput:
                return g_CommandHandlers.CmdKeyInput(*this);
            case kCodeVariableOperationPlus:
                g_CommandHandlers.CmdVariableOperationPlus(*this);
                break;
            case kCodeSimulateKeyInput:
                g_CommandHandlers.CmdSimulateKeyInput(*this);
                break;
            case kCodeSetKeyEnabled:
                g_CommandHandlers.CmdSetKeyEnabled(*this);
                break;
            case kCodeTransferCharacter:
                return g_CommandHandlers.CmdTransferCharacter(*this);
            case kCodeSound:
                g_CommandHandlers.CmdSound(*this);
                break;
            case kCodeSyntheticVoice:
                g_CommandHandlers.RunSyntheticVoice();
                break;
            case kCodePicture:
                g_CommandHandlers.CmdPicture(*this);
                break;
            case kCodeScreenColorTone:
                return g_CommandHandlers.CmdScreenColorTone(*this);
            case kCodeTransitionSettings:
                g_CommandHandlers.RunTransitionSettings(*this, command);
                return 1;
            case kCodePrepareTransition:
                return g_CommandHandlers.RunPrepareTransition();
            case kCodeExecuteTransition:
                return g_CommandHandlers.CmdExecuteTransition(*this);
            case kCodeLoopStart:
                PushLoop(*this, command.indent, kEndlessLoopCount);
                break;
            case kCodeBreakLoop:
                g_CommandHandlers.CmdBreakLoop(*this);
                break;
            case kCodeEraseEvent:
                return g_CommandHandlers.CmdEraseEvent(*this);
            case kCodeReturnToTitle:
                g_CommandHandlers.RunReturnToTitle(*this);
                return 1;
            case kCodeEndGame:
                return g_CommandHandlers.CmdEndGame(*this);
            case kCodeContinueLoop:
                RunContinueLoop(*this);
                break;
            case kCodeFreezeScreen:
                g_CommandHandlers.RunFreezeScreen();
                return 1;
            case kCodeUnfreezeScreen:
                g_CommandHandlers.RunUnfreezeScreen();
                return 1;
            case kCodeCountedLoop:
                RunCountedLoop(*this, command);
                break;
            case kCodeWait:
                waitCounter = ReadValue(CommandArg(command, 1)) < 0 ? 0 : ReadValue(CommandArg(command, 1));
                return 1;
            case kCodeMoveRoute:
                return g_CommandHandlers.CmdMoveRoute(*this);
            case kCodeWaitAllMoves:
                allMovesWait = 1;
                return 1;
            case kCodeCallEvent:
                return g_CommandHandlers.CmdCallEvent(*this);
            case kCodeReserveEvent:
                g_CommandHandlers.RunReserveEvent(*this, command);
                return 1;
            case kCodeJumpToLabel:
                g_CommandHandlers.CmdJumpToLabel(*this);
                break;
            case kCodeSaveLoad:
                return g_CommandHandlers.CmdSaveLoad(*this);
            case kCodeReadSaveData:
                return g_CommandHandlers.CmdReadSaveData(*this);
            case kCodeWriteSaveData:
                return g_CommandHandlers.CmdWriteSaveData(*this);
            case kCodeMoveDuringEventsOn:
                g_CommandHandlers.RunMoveDuringEvents(true);
                return 1;
            case kCodeMoveDuringEventsOff:
                g_CommandHandlers.RunMoveDuringEvents(false);
                return 1;
            case kCodeTileFlags:
                g_CommandHandlers.RunChangeTileFlags(*this, command);
                return 1;
            case kCodeSwitchTileset:
                g_CommandHandlers.RunSwitchTileset(*this, command);
                return 1;
            case kCodeChangeMapChip:
                return g_CommandHandlers.CmdChangeMapChip(*this);
            case kCodeDatabaseOperation:
                g_CommandHandlers.CmdDatabaseOperation(*this);
                break;
            case kCodeDatabaseCsv:
                g_CommandHandlers.CmdDatabaseCsv(*this);
                break;
            case kCodeDatabaseInsertRemove:
                g_CommandHandlers.CmdDatabaseInsertRemove(*this);
                break;
            case kCodeDownload:
                return g_CommandHandlers.CmdDownload(*this);
            case kCodePartyOperation:
                return g_CommandHandlers.CmdPartyOperation(*this);
            case kCodeScreenShake:
                g_CommandHandlers.RunScreenShake(*this, command);
                return 1;
            case kCodeScrollScreen:
                return g_CommandHandlers.CmdScrollScreen(*this);
            case kCodeEffect:
                return g_CommandHandlers.CmdEffect(*this);
            case kCodeCallCommonByName:
                return g_CommandHandlers.CmdCallCommonByName(*this);
            case kCodeCase:
            case kCodeElseCase:
                RunCase(*this, command);
                break;
            case kCodeUnlinkedCase:
            case kCodeUnlinkedElseCase:
                RunUnlinkedCase(*this, command);
                break;
            case kCodeLoopEnd:
                RunLoopEnd(*this, command);
                break;
            case kCodeBranchEnd:
                BranchSlot(command.indent) = kBranchDone;
                break;
            case kCodeYield:
                return 1;
            case kCodeSystemOperation:
                return g_CommandHandlers.CmdSystemOperation(*this);

            case kFastBreakLoop:
                if (!jumps.empty()) {
                    line = jumps[0];
                    PopLoop(*this);
                }
                break;
            case kFastContinueLoop:
                if (jumps.size() < 2) break;
                if (!loopCounts.empty() && loopCounts.back() > 0) {
                    loopCounts.back() -= 1;
                    line = jumps[0];
                } else {
                    line = jumps[1];
                    PopLoop(*this);
                }
                break;
            case kFastSkipLoop:
                if (!jumps.empty()) line = jumps[0];
                break;
            case kFastElseCase:
                if (jumps.size() < 2) break;
                if (BranchSlot(command.indent) == CommandArg(command, 1)) {
                    BranchSlot(command.indent) = kBranchDone;
                } else {
                    line = jumps[1];
                }
                break;
            case kFastDatabaseWrite:
            case kFastDatabaseRead:
                g_CommandHandlers.RunFastDatabaseOperation(*this, command);
                break;
            default:
                // Every other code does nothing.
                break;
        }
        if (++g_Runtime.commandCounter >= kFrameCommandBudget) return 1;
    }
}
