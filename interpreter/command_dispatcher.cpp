// The dispatcher: runs a context's commands from its line on until one yields, within the
// frame's shared command budget. Flow control and the precompiled fast codes run here.
#include <cstdint>

#include "core/game_runtime.h"
#include "interpreter/command_codes.h"
#include "commands/command_handlers.h"
#include "interpreter/event_interpreter.h"
#include "core/execution_point.h"
#include "interpreter/fast_arithmetic.h"
#include "commands/inline_commands.h"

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
        CmdBreakLoop(context);
        return;
    }
    context.loopCounts.back() -= 1;
    MoveBackToIndent(context, context.loopIndents.back());
}

void RunCountedLoop(EventInterpreter& context, const EventCommand& command) {
    int32_t count = context.ReadValue(CommandArg(command, 1));
    PushLoop(context, command.indent, static_cast<int32_t>(static_cast<int64_t>(count) - (count > INT32_MIN ? 1 : 0)));
    if (context.ReadValue(CommandArg(command, 1)) <= 0) CmdBreakLoop(context);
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

bool Compare(int op, int32_t a, int32_t b) {
    switch (op) {
        case 0: return a > b;
        case 1: return a >= b;
        case 2: return a == b;
        case 3: return a <= b;
        case 4: return a < b;
        case 5: return a != b;
        case 6: return (a & b) == b;
        default: return false;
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
        line = Compare(code - kFastConditionFirst, *p[0], *p[1]) ? jumps[6] : jumps[10];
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

bool CompareVariables(int op, int32_t left, int32_t right) { return Compare(op, left, right); }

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
                return CmdShowMessage(*this);
            case kCodeChoices:
                if (!g_Runtime.messageText.empty() || !g_Runtime.choiceText.empty()) return 0;
                g_Runtime.choiceHandOver = 0;
                g_Runtime.messageChoiceChaining = 0;
                CmdShowChoices(*this, command);
                return 1;
            case kCodeCloseChoice:
                RunCloseChoiceWindow();
                return 1;
            case kCodeCloseMessage:
                RunCloseMessageWindow();
                return 1;
            case kCodeDebugText:
                CmdDebugText(*this);
                break;
            case kCodeClearDebugText:
                RunClearDebugText();
                break;
            case kCodeVariableCondition:
                CmdVariableCondition(*this);
                break;
            case kCodeStringCondition:
                CmdStringCondition(*this);
                break;
            case kCodeVariableOperation:
                CmdVariableOperation(*this);
                break;
            case kCodeStringOperation:
                return CmdStringOperation(*this);
            case kCodeKeyInput:
                return CmdKeyInput(*this);
            case kCodeVariableOperationPlus:
                CmdVariableOperationPlus(*this);
                break;
            case kCodeSimulateKeyInput:
                CmdSimulateKeyInput(*this);
                break;
            case kCodeSetKeyEnabled:
                CmdSetKeyEnabled(*this);
                break;
            case kCodeTransferCharacter:
                return CmdTransferCharacter(*this);
            case kCodeSound:
                CmdSound(*this);
                break;
            case kCodeSyntheticVoice:
                RunSyntheticVoice();
                break;
            case kCodePicture:
                CmdPicture(*this);
                break;
            case kCodeScreenColorTone:
                return CmdScreenColorTone(*this);
            case kCodeTransitionSettings:
                RunTransitionSettings(*this, command);
                return 1;
            case kCodePrepareTransition:
                return RunPrepareTransition();
            case kCodeExecuteTransition:
                return CmdExecuteTransition(*this);
            case kCodeLoopStart:
                PushLoop(*this, command.indent, kEndlessLoopCount);
                break;
            case kCodeBreakLoop:
                CmdBreakLoop(*this);
                break;
            case kCodeEraseEvent:
                return CmdEraseEvent(*this);
            case kCodeReturnToTitle:
                RunReturnToTitle(*this);
                return 1;
            case kCodeEndGame:
                return CmdEndGame(*this);
            case kCodeContinueLoop:
                RunContinueLoop(*this);
                break;
            case kCodeFreezeScreen:
                RunFreezeScreen();
                return 1;
            case kCodeUnfreezeScreen:
                RunUnfreezeScreen();
                return 1;
            case kCodeCountedLoop:
                RunCountedLoop(*this, command);
                break;
            case kCodeWait:
                waitCounter = ReadValue(CommandArg(command, 1)) < 0 ? 0 : ReadValue(CommandArg(command, 1));
                return 1;
            case kCodeMoveRoute:
                return CmdMoveRoute(*this);
            case kCodeWaitAllMoves:
                allMovesWait = 1;
                return 1;
            case kCodeCallEvent:
                return CmdCallEvent(*this);
            case kCodeReserveEvent:
                RunReserveEvent(*this, command);
                return 1;
            case kCodeJumpToLabel:
                CmdJumpToLabel(*this);
                break;
            case kCodeSaveLoad:
                return CmdSaveLoad(*this);
            case kCodeReadSaveData:
                return CmdReadSaveData(*this);
            case kCodeWriteSaveData:
                return CmdWriteSaveData(*this);
            case kCodeMoveDuringEventsOn:
                RunMoveDuringEvents(true);
                return 1;
            case kCodeMoveDuringEventsOff:
                RunMoveDuringEvents(false);
                return 1;
            case kCodeTileFlags:
                RunChangeTileFlags(*this, command);
                return 1;
            case kCodeSwitchTileset:
                RunSwitchTileset(*this, command);
                return 1;
            case kCodeChangeMapChip:
                return CmdChangeMapChip(*this);
            case kCodeDatabaseOperation:
                CmdDatabaseOperation(*this);
                break;
            case kCodeDatabaseCsv:
                CmdDatabaseCsv(*this);
                break;
            case kCodeDatabaseInsertRemove:
                CmdDatabaseInsertRemove(*this);
                break;
            case kCodeDownload:
                return CmdDownload(*this);
            case kCodePartyOperation:
                return CmdPartyOperation(*this);
            case kCodeScreenShake:
                RunScreenShake(*this, command);
                return 1;
            case kCodeScrollScreen:
                return CmdScrollScreen(*this);
            case kCodeEffect:
                return CmdEffect(*this);
            case kCodeCallCommonByName:
                return CmdCallCommonByName(*this);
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
                return CmdSystemOperation(*this);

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
                RunFastDatabaseOperation(*this, command);
                break;
            default:
                // Every other code does nothing.
                break;
        }
        if (++g_Runtime.commandCounter >= kFrameCommandBudget) return 1;
    }
}
