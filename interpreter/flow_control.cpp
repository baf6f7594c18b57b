// Flow control: list end, loops, branches, waits and the hand-back to the run loop, with the
// fast forms the common-event precompiler writes in place of the commonest commands. They live
// beside the dispatcher, which runs a stretch of precompiled commands without leaving its loop.
#include "interpreter/flow_control.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/compare_operator.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/fast_arithmetic.h"

namespace {

const EventCommand& Current(const EventInterpreter& context) { return *context.currentCommand; }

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

}  // namespace

// Comments, labels and the codes that are no longer used.
uint8_t RunNothing(EventInterpreter&) { return kCommandContinue; }

uint8_t RunListEnd(EventInterpreter& context) {
    context.End();
    return kCommandFinished;
}

uint8_t RunLoopStart(EventInterpreter& context) {
    PushLoop(context, Current(context).indent, kEndlessLoopCount);
    return kCommandContinue;
}

// Leaves the innermost loop.
uint8_t CmdBreakLoop(EventInterpreter& context) {
    if (context.loopIndents.empty() || context.list == nullptr) return kCommandContinue;
    const std::vector<EventCommand>& list = *context.list;
    int indent = context.loopIndents.back();
    // The list's last command is its end and never a loop end of this loop.
    int32_t last = static_cast<int32_t>(list.size()) - 1;
    for (int32_t j = context.line + 1; j < last; ++j) {
        if (j < 0) continue;
        const EventCommand& command = list[j];
        int32_t code = command.args.empty() ? 0 : command.args[0];
        bool loopEnd = code == kCodeLoopEnd || (code >= 498000 && code <= 498999);
        if (loopEnd && command.indent == indent) {
            context.loopIndents.pop_back();
            context.loopCounts.pop_back();
            context.line = j;
            return kCommandContinue;
        }
    }
    return kCommandContinue;
}

uint8_t RunContinueLoop(EventInterpreter& context) {
    if (context.loopCounts.empty()) return kCommandContinue;
    if (context.loopCounts.back() <= 0) return CmdBreakLoop(context);
    context.loopCounts.back() -= 1;
    MoveBackToIndent(context, context.loopIndents.back());
    return kCommandContinue;
}

uint8_t RunCountedLoop(EventInterpreter& context) {
    const EventCommand& command = Current(context);
    int32_t count = context.ReadValue(CommandArg(command, 1));
    PushLoop(context, command.indent, static_cast<int32_t>(static_cast<int64_t>(count) - (count > INT32_MIN ? 1 : 0)));
    if (context.ReadValue(CommandArg(command, 1)) <= 0) CmdBreakLoop(context);
    return kCommandContinue;
}

uint8_t RunLoopEnd(EventInterpreter& context) {
    if (context.loopCounts.empty()) return kCommandContinue;
    if (context.loopCounts.back() <= 0) {
        PopLoop(context);
        return kCommandContinue;
    }
    context.loopCounts.back() -= 1;
    MoveBackToIndent(context, Current(context).indent);
    return kCommandContinue;
}

uint8_t RunCase(EventInterpreter& context) {
    const EventCommand& command = Current(context);
    const auto jumps = command.extras.JumpTargets();
    bool linked = jumps.size() >= 2;
    if (linked && jumps[0] == 2) {
        context.line = jumps[1];
        return kCommandContinue;
    }
    int32_t& slot = context.BranchSlot(command.indent);
    if (slot == CommandArg(command, 1)) {
        slot = kBranchDone;
    } else if (linked) {
        context.line = jumps[1];
    } else {
        context.SkipToSameIndent();
    }
    return kCommandContinue;
}

uint8_t RunUnlinkedCase(EventInterpreter& context) {
    const EventCommand& command = Current(context);
    int32_t& slot = context.BranchSlot(command.indent);
    if (slot == CommandArg(command, 1)) {
        slot = kBranchDone;
    } else {
        context.SkipToSameIndent();
    }
    return kCommandContinue;
}

uint8_t RunBranchEnd(EventInterpreter& context) {
    context.BranchSlot(Current(context).indent) = kBranchDone;
    return kCommandContinue;
}

uint8_t RunWait(EventInterpreter& context) {
    const int32_t frames = CommandArg(Current(context), 1);
    context.waitCounter = context.ReadValue(frames) < 0 ? 0 : context.ReadValue(frames);
    return kCommandFinished;
}

uint8_t RunWaitAllMoves(EventInterpreter& context) {
    context.allMovesWait = 1;
    return kCommandFinished;
}

// The run loop looks at waits and children before the next command.
uint8_t RunYield(EventInterpreter&) { return kCommandFinished; }

// The fast forms. One whose jump targets or operands are missing does nothing.

namespace {

// What StepPrecompiled gives for a command it does not run.
constexpr int32_t kNotPrecompiled = INT32_MIN;
// The most commands one stretch runs: a fraction of a millisecond of the fastest of them.
constexpr int32_t kStretchCommands = 1 << 16;

// A precompiled operation as a run decoded it: its form and the slots it reads and writes.
struct DecodedOperation {
    uint32_t form;  // code - kFastOperationFirst
    int32_t* target;
    const int32_t* left;
    const int32_t* right;
};

// False, with `operation` untouched, for any other command or one whose operands are missing.
__attribute__((always_inline)) inline bool DecodeOperation(const EventCommand& command, DecodedOperation& operation) {
    if (command.args.empty()) return false;
    const int32_t code = command.args[0];
    if (static_cast<uint32_t>(code - kFastOperationFirst) >
        static_cast<uint32_t>(kFastOperationLast - kFastOperationFirst)) {
        return false;
    }
    const auto p = command.extras.OperandPointers();
    if (p.size() < 3) return false;
    operation = {static_cast<uint32_t>(code - kFastOperationFirst), p[0], p[1], p[2]};
    return true;
}

__attribute__((always_inline)) inline void Apply(const DecodedOperation& operation) {
    ApplyFastOperation(kFastOperationFirst + static_cast<int32_t>(operation.form), operation.target, operation.left,
                       operation.right);
}

// The form that ends a decoded run of operations: one past the last.
constexpr uint32_t kRunEndForm = kFastOperationLast - kFastOperationFirst + 1;

// One operation of ApplyRun: applies it and gives where the next one's form starts. The mark,
// different in each form, keeps the compiler from folding the forms' jumps into one.
template <int Form>
__attribute__((always_inline)) inline const void* ApplyThenNext(const DecodedOperation*& operation,
                                                                const void* const* forms) {
    ApplyFastForm<Form>(operation->target, operation->left, operation->right);
    const void* next = forms[(++operation)->form];
    asm volatile("" : "+r"(next) : "i"(Form));
    return next;
}

// Applies the operations from `first` on up to the run's end form, `passes` times over. Every
// form jumps straight to the next operation's form, so that the processor guesses each jump from
// the form it leaves: one jump shared by all forms must be guessed from the forms before it, and
// on a core shared with a busy program those guesses fail more often.
__attribute__((noinline)) void ApplyRun(const DecodedOperation* first, int32_t passes) {
    // By form, ten to a row.
    static const void* const kForms[] = {&&f00, &&f01, &&f02, &&end, &&end, &&end, &&end, &&end, &&end, &&end,  //
                                         &&f10, &&f11, &&f12, &&end, &&end, &&end, &&end, &&end, &&end, &&end,  //
                                         &&f20, &&f21, &&f22, &&end, &&end, &&end, &&end, &&end, &&end, &&end,  //
                                         &&f30, &&f31, &&f32, &&end, &&end, &&end, &&end, &&end, &&end, &&end,  //
                                         &&f40, &&f41, &&end};
    static_assert(sizeof(kForms) / sizeof(kForms[0]) == kRunEndForm + 1);
    const DecodedOperation* operation = first;
    goto* kForms[operation->form];
f00:
    goto* ApplyThenNext<0>(operation, kForms);
f01:
    goto* ApplyThenNext<1>(operation, kForms);
f02:
    goto* ApplyThenNext<2>(operation, kForms);
f10:
    goto* ApplyThenNext<10>(operation, kForms);
f11:
    goto* ApplyThenNext<11>(operation, kForms);
f12:
    goto* ApplyThenNext<12>(operation, kForms);
f20:
    goto* ApplyThenNext<20>(operation, kForms);
f21:
    goto* ApplyThenNext<21>(operation, kForms);
f22:
    goto* ApplyThenNext<22>(operation, kForms);
f30:
    goto* ApplyThenNext<30>(operation, kForms);
f31:
    goto* ApplyThenNext<31>(operation, kForms);
f32:
    goto* ApplyThenNext<32>(operation, kForms);
f40:
    goto* ApplyThenNext<40>(operation, kForms);
f41:
    goto* ApplyThenNext<41>(operation, kForms);
end:
    if (--passes > 0) {
        operation = first;
        goto* kForms[operation->form];
    }
}

// One command of a precompiled run: the line after it as the dispatcher's loop would leave it
// (the command before the next to run), `line` itself when it does not jump. kNotPrecompiled,
// with nothing changed, for any other command or one whose jump targets or operands are missing.
// Inline: a hot loop's loop end runs it on every pass.
__attribute__((always_inline)) inline int32_t StepPrecompiled(EventInterpreter& context, const EventCommand& command,
                                                              int32_t line) {
    if (command.args.empty()) return kNotPrecompiled;
    const int32_t code = command.args[0];
    const auto jumps = command.extras.JumpTargets();
    const auto p = command.extras.OperandPointers();
    if (DecodedOperation operation; DecodeOperation(command, operation)) {
        Apply(operation);
    } else if (static_cast<uint32_t>(code - kFastConditionFirst) <=
               static_cast<uint32_t>(kFastConditionLast - kFastConditionFirst)) {
        if (p.size() < 2 || jumps.size() < 11) return kNotPrecompiled;
        context.BranchSlot(command.indent) = kBranchDone;
        return CompareByOperator(code - kFastConditionFirst, *p[0], *p[1]) ? jumps[6] : jumps[10];
    } else if (code == kFastCountedLoopEnd) {
        if (jumps.empty() || context.loopCounts.empty()) return kNotPrecompiled;
        if (context.loopCounts.back() <= 0) {
            PopLoop(context);
        } else {
            context.loopCounts.back() -= 1;
            return jumps[0];
        }
    } else if (code == kFastEndlessLoopEnd || code == kFastCommentRun || code == kFastSkipLoop) {
        if (jumps.empty()) return kNotPrecompiled;
        return jumps[0];
    } else if (code == kCodeBranchEnd) {
        context.BranchSlot(command.indent) = kBranchDone;
    } else if ((code == kCodeCase || code == kCodeElseCase) && jumps.size() >= 2 && jumps[0] == 2) {
        return jumps[1];
    } else {
        return kNotPrecompiled;
    }
    return line;
}

// Straight runs of operations, decoded the first time a stretch meets them: a loop's later
// passes run them from here without looking at their commands again, which costs more than the
// arithmetic. Kept for one stretch only: between stretches a list may be replaced in place.
class DecodedRuns {
public:
    static constexpr uint32_t kRuns = 4;  // the runs of a loop body with a few branches
    static constexpr uint32_t kMostOperations = 15;

    struct Run {
        int32_t line = -1;  // of its first operation
        int32_t count = 0;
        // The command after the operations: a loop end that goes back to them, or none.
        int32_t loopEnd = 0;
        // A longer run is cut in several. Not a multiple of kRuns: the pieces of one long run
        // take different places. The one after the last holds kRunEndForm.
        std::array<DecodedOperation, kMostOperations + 1> operations;
    };

    // The run that starts at `line`, or null.
    const Run* Find(int32_t line) const {
        const Run& run = runs_[static_cast<uint32_t>(line) % kRuns];
        return run.line == line ? &run : nullptr;
    }

    // Decodes the operations from `line` on, in place of the run kept at its place; null, with
    // nothing kept, when commands[line] is no operation.
    const Run* Decode(const EventCommand* commands, uint32_t size, int32_t line) {
        Run& run = runs_[static_cast<uint32_t>(line) % kRuns];
        const uint32_t end = std::min<uint32_t>(size, static_cast<uint32_t>(line) + kMostOperations);
        uint32_t count = 0;
        for (uint32_t at = static_cast<uint32_t>(line); at < end; ++at, ++count) {
            if (!DecodeOperation(commands[at], run.operations[count])) break;
        }
        if (count == 0) return nullptr;
        run.operations[count].form = kRunEndForm;
        run.line = line;
        run.count = static_cast<int32_t>(count);
        run.loopEnd = line + static_cast<int32_t>(count) < static_cast<int32_t>(size)
                          ? LoopEndBackTo(commands[line + count], line)
                          : 0;
        return &run;
    }

private:
    // The code of `command` when it is a loop end that goes back to `line`, else 0.
    static int32_t LoopEndBackTo(const EventCommand& command, int32_t line) {
        const int32_t code = command.args.empty() ? 0 : command.args[0];
        if (code != kFastCountedLoopEnd && code != kFastEndlessLoopEnd) return 0;
        const auto jumps = command.extras.JumpTargets();
        return !jumps.empty() && jumps[0] == line - 1 ? code : 0;
    }

    std::array<Run, kRuns> runs_;
};

// The loop end of a run (DecodedRuns::Run::loopEnd) as StepPrecompiled runs it when it jumps
// back: true when it did, false with nothing changed otherwise.
__attribute__((always_inline)) inline bool GoRound(EventInterpreter& context, int32_t loopEnd) {
    if (loopEnd == kFastEndlessLoopEnd) return true;
    if (loopEnd != kFastCountedLoopEnd || context.loopCounts.empty() || context.loopCounts.back() <= 0) return false;
    context.loopCounts.back() -= 1;
    return true;
}

// The whole passes of `run` that may run in one go, taken from a counted loop's count as its loop
// end would take them: each goes round through its loop end, and leaves the stretch's budget and
// the loop's count enough for the next. The pass after them goes one command at a time, since it
// may stop partway.
int32_t TakePassesAhead(EventInterpreter& context, const DecodedRuns::Run& run, int32_t left) {
    const int32_t byBudget = (left - 1) / (run.count + 1);
    if (run.loopEnd == kFastEndlessLoopEnd) return byBudget;
    if (run.loopEnd != kFastCountedLoopEnd || context.loopCounts.empty()) return 0;
    const int32_t passes = std::clamp(context.loopCounts.back(), 0, byBudget);
    context.loopCounts.back() -= passes;
    return passes;
}

}  // namespace

uint8_t RunPrecompiled(EventInterpreter& context) {
    const int32_t next = StepPrecompiled(context, Current(context), context.line);
    if (next != kNotPrecompiled) context.line = next;
    return kCommandContinue;
}

int32_t RunPrecompiledCommands(EventInterpreter& context) {
    // No command of a run changes the list: its commands stay where they are.
    const EventCommand* const commands = context.list->data();
    const uint32_t size = static_cast<uint32_t>(context.list->size());
    int32_t line = context.line;  // the next command to run
    if (static_cast<uint32_t>(line) >= size) return 0;
    // Counted down to the frame's budget, or to the end of this stretch: between stretches the
    // dispatcher looks whether the game must end, so an endless loop of these answers a close.
    const int32_t allowed = std::min(kFrameCommandBudget - g_CoreState.runtime.commandCounter, kStretchCommands);
    int32_t left = allowed;
    if (left <= 0) return 0;
    int32_t last = -1;   // the last command run: the execution point once the run stops
    int32_t resume = 0;  // what the dispatcher's line becomes: the line before the next to run
    DecodedRuns runs;
    for (;;) {
        const DecodedRuns::Run* run = runs.Find(line);
        if (run == nullptr) run = runs.Decode(commands, size, line);
        if (run != nullptr) {
            // A loop of nothing but these operations goes round here, past its loop end's own
            // step: the passes that surely go round in one call, then pass by pass, the last
            // leaving through that step below.
            if (const int32_t passes = TakePassesAhead(context, *run, left); passes > 0) {
                ApplyRun(run->operations.data(), passes);
                left -= passes * (run->count + 1);
            }
            bool stop = false;
            for (;;) {
                const int32_t count = std::min(run->count, left);
                if (count == run->count) {
                    ApplyRun(run->operations.data(), 1);
                } else {
                    for (int32_t i = 0; i < count; ++i) Apply(run->operations[i]);
                }
                line = run->line + count;
                last = line - 1;
                resume = line - 1;
                left -= count;
                stop = left <= 0 || static_cast<uint32_t>(line) >= size;
                if (stop || !GoRound(context, run->loopEnd)) break;
                last = line;
                line = run->line;
                resume = line - 1;
                stop = --left <= 0;
                if (stop) break;
            }
            if (stop) break;
            continue;
        }
        const int32_t next = StepPrecompiled(context, commands[line], line);
        if (next == kNotPrecompiled) {
            resume = line - 1;
            break;
        }
        last = line;
        resume = next;
        // A jump out of the list stops here; the dispatcher ends the list.
        if (--left <= 0 || static_cast<uint32_t>(next) + 1u >= size) break;
        line = next + 1;
    }
    if (last < 0) return 0;
    const int32_t ran = allowed - left;
    g_CoreState.runtime.commandCounter += ran;
    context.currentCommand = &(*context.list)[last];
    g_CoreState.runningLine = last;
    context.line = resume;
    return ran;
}

uint8_t RunFastBreakLoop(EventInterpreter& context) {
    const auto jumps = Current(context).extras.JumpTargets();
    if (jumps.empty()) return kCommandContinue;
    context.line = jumps[0];
    PopLoop(context);
    return kCommandContinue;
}

uint8_t RunFastContinueLoop(EventInterpreter& context) {
    const auto jumps = Current(context).extras.JumpTargets();
    if (jumps.size() < 2) return kCommandContinue;
    if (!context.loopCounts.empty() && context.loopCounts.back() > 0) {
        context.loopCounts.back() -= 1;
        context.line = jumps[0];
    } else {
        context.line = jumps[1];
        PopLoop(context);
    }
    return kCommandContinue;
}

uint8_t RunFastElseCase(EventInterpreter& context) {
    const EventCommand& command = Current(context);
    const auto jumps = command.extras.JumpTargets();
    if (jumps.size() < 2) return kCommandContinue;
    int32_t& slot = context.BranchSlot(command.indent);
    if (slot == CommandArg(command, 1)) {
        slot = kBranchDone;
    } else {
        context.line = jumps[1];
    }
    return kCommandContinue;
}
