// The label jump: continues after the label of the same name, keeping the loop stack in step
// with the loops that the jump leaves or enters.
#include "commands/cmd_label.h"

#include <span>
#include <string>

#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/text_codes.h"
#include "commands/command_handlers.h"

namespace {

// Moves an event list to a label and replays the loop entries and exits that the jump skips over.
// A jump first tries the targets stored with its command; if these are unusable, FindLabelTarget
// scans the list by name and returns a line with an ordered list of changes. Those changes are
// then applied to loopIndents and loopCounts, two parallel stacks that must keep the same length,
// before the line is set. The search itself leaves the stacks alone, so a failed one has nothing
// to undo.
int32_t CodeOf(const EventCommand& command) { return command.args.empty() ? 0 : command.args[0]; }

bool IsLoopStart(int32_t code) { return code == kCodeLoopStart || code == kCodeCountedLoop || code == kFastSkipLoop; }

bool IsLoopEnd(int32_t code) {
    return code == kCodeLoopEnd || code == kFastEndlessLoopEnd || code == kFastCountedLoopEnd;
}

LoopStackChange EnterLoop(const EventCommand& start) {
    return LoopStackChange{false, start.indent, CodeOf(start) == kCodeLoopStart};
}

// Pushes or pops both stacks together. Leaving with no loop open is ignored, and a counted loop
// entered by a jump starts at count 0.
void ApplyChange(EventInterpreter& context, const LoopStackChange& change) {
    if (change.leave) {
        if (context.loopIndents.empty()) return;
        context.loopIndents.pop_back();
        context.loopCounts.pop_back();
        return;
    }
    context.loopIndents.push_back(change.indent);
    context.loopCounts.push_back(change.endless ? kEndlessLoopCount : 0);
}

// The precompiled form: [1, label line, n, then n pairs (-1, -1) leave or (indent, count) enter].
bool JumpPrecompiled(EventInterpreter& context, std::span<const int32_t> jumps) {
    if (jumps.size() < 3 || jumps[2] < 0) return false;
    const size_t pairs = static_cast<size_t>(jumps[2]);
    if (jumps.size() < 3 + 2 * pairs) return false;
    for (size_t k = 0; k < pairs; ++k) {
        int32_t indent = jumps[3 + 2 * k];
        int32_t count = jumps[4 + 2 * k];
        if (indent == -1) {
            ApplyChange(context, LoopStackChange{true, 0, false});
        } else {
            context.loopIndents.push_back(indent);
            context.loopCounts.push_back(count);
        }
    }
    context.line = jumps[1];
    return true;
}

}  // namespace

LabelTarget FindLabelTarget(const std::vector<EventCommand>& list, int32_t jumpLine,
                            const std::function<bool(const EventCommand&)>& isTarget) {
    // The scan runs from the top. Meeting a label first means a jump back, and nesting then holds
    // the loops open at the label; meeting the jump first means a jump forward.
    enum { kBefore, kBetween, kAfter } phase = kBefore;
    std::vector<LoopStackChange> nesting;  // loops open at the scan position
    LabelTarget target;
    for (int32_t j = 0; j < static_cast<int32_t>(list.size()); ++j) {
        const EventCommand& command = list[j];
        const int32_t code = CodeOf(command);
        if (phase == kBefore) {
            if (j == jumpLine) {
                phase = kAfter;
            } else if (IsLoopStart(code)) {
                nesting.push_back(EnterLoop(command));
            } else if (IsLoopEnd(code)) {
                if (!nesting.empty()) nesting.pop_back();
            } else if (code == kCodeLabel && isTarget(command)) {
                target.line = j;
                phase = kBetween;
            }
        } else if (phase == kBetween) {
            // Going back: loops that start between label and jump are left, loops that end
            // there are entered again, innermost last.
            if (j == jumpLine) break;
            if (IsLoopStart(code)) {
                nesting.push_back(EnterLoop(command));
                // The jump travels against the scan, so each change goes to the front. With loops
                // starting at 1 and 2, the label at 3 and their ends at 4 and 5, the result is
                // enter 1, then enter 2.
                target.changes.insert(target.changes.begin(), LoopStackChange{true, 0, false});
            } else if (IsLoopEnd(code) && !nesting.empty()) {
                target.changes.insert(target.changes.begin(), nesting.back());
                nesting.pop_back();
            }
        } else {
            if (IsLoopStart(code)) {
                nesting.push_back(EnterLoop(command));
                // Changes are in travel order here, so a loop passed completely adds an enter and
                // a leave that cancel out.
                target.changes.push_back(EnterLoop(command));
            } else if (IsLoopEnd(code)) {
                if (!nesting.empty()) nesting.pop_back();
                target.changes.push_back(LoopStackChange{true, 0, false});
            } else if (code == kCodeLabel && isTarget(command)) {
                target.line = j;
                break;
            }
        }
    }
    // A forward scan may have gathered changes before running out of lines; they belong to no
    // jump.
    if (target.line == -1) target.changes.clear();
    return target;
}

uint8_t CmdJumpToLabel(EventInterpreter& context) {
    if (context.list == nullptr || context.currentCommand == nullptr) return kCommandContinue;
    const EventCommand& jump = *context.currentCommand;
    if (JumpPrecompiled(context, jump.extras.JumpTargets())) return kCommandContinue;

    // Text codes are expanded in the jump and in each label tested, so the names are compared as
    // they read at the moment of the jump.
    const std::string name = ExpandTextCodes(context, std::string(jump.Text(0)));
    LabelTarget target = FindLabelTarget(*context.list, context.line, [&](const EventCommand& label) {
        return ExpandTextCodes(context, std::string(label.Text(0))) == name;
    });
    // A label that does not exist is passed over in silence.
    if (target.line == -1) return kCommandContinue;
    for (const LoopStackChange& change : target.changes) ApplyChange(context, change);
    context.line = target.line;
    return kCommandContinue;
}
