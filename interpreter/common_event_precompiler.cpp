/*
 * Turns what would have to be searched for while a list runs into data kept with each command:
 * jump targets and number addresses in its extras, and often a faster code in argument 0. A list
 * first goes through three linking passes, for comment runs, continues and loop ends, and then
 * through one forward pass over jumps, database operations, cases, conditions and operations. The
 * loop-end pass completes what the continue pass left half filled, so their order is fixed.
 * Conditions and operations that carry a fast code already are set back and worked out anew. A
 * watch text in one list makes the whole run put back the copy taken at its start.
 */
#include "interpreter/common_event_precompiler.h"

#include <cstring>

#include "i18n/message_dictionary.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "core/process_settings.h"
#include "data/common_event.h"
#include "data/data_state.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/variable_id.h"

namespace {

// An argument below this is a plain number, negative ones included; from here up it is a
// variable's ID.
constexpr int32_t kLiteralEnd = 1000000;
// Pointers are cached only below the database IDs: database rows are inserted and removed
// while lists run, and a pointer into a moved row would outlive it.
constexpr int32_t kPointerIdEnd = 1000000000;

int32_t Code(const EventCommand& command) { return command.args.empty() ? 0 : command.args[0]; }
void SetCode(EventCommand& command, int32_t code) {
    if (command.args.empty()) command.args.push_back(code);
    else command.args[0] = code;
}
// A missing argument reads as 0, so a counted loop without a count is treated below like one with
// a literal count of 0.
int32_t Arg(const EventCommand& command, size_t i) { return i < command.args.size() ? command.args[i] : 0; }

// A text shorter than the prefix compares unequal, so it needs no length check of its own.
bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Outside test play the two debug commands count as comments and can be jumped over with them; in
// test play they end a run.
bool IsComment(const EventCommand& command) {
    int32_t code = Code(command);
    if (code == kCodeComment || code == kFastCommentRun) return true;
    return !g_IsTestPlay && (code == kCodeDebugText || code == kCodeClearDebugText);
}

// Label jumps are resolved after the loops were linked, so the rewritten codes must be recognised
// here as well as the plain ones.
bool IsLoopStart(int32_t code) { return code == kCodeLoopStart || code == kCodeCountedLoop || code == kFastSkipLoop; }
bool IsLoopEnd(int32_t code) {
    return code == kCodeLoopEnd || code == kFastEndlessLoopEnd || code == kFastCountedLoopEnd;
}
bool IsCase(int32_t code) { return code == kCodeCase || code == kCodeElseCase || code == kFastElseCase; }

void LinkCommentRuns(std::vector<EventCommand>& list) {
    int32_t n = static_cast<int32_t>(list.size());
    for (int32_t i = 0; i < n;) {
        if (!IsComment(list[i])) {
            ++i;
            continue;
        }
        int32_t last = i;
        while (last + 1 < n && IsComment(list[last + 1])) ++last;
        if (last > i) {
            list[i].extras.SetJumpTargets({last});
            SetCode(list[i], kFastCommentRun);
        }
        i = last + 1;
    }
}

// Keeps a stack of the loop starts that are open at each line; a continue belongs to the topmost.
// The -1 at the bottom stands for "outside of loops", and a continue found there keeps its plain
// code.
void LinkContinues(std::vector<EventCommand>& list) {
    std::vector<int32_t> starts{-1};
    for (int32_t line = 0; line < static_cast<int32_t>(list.size()); ++line) {
        EventCommand& command = list[line];
        int32_t code = Code(command);
        if (IsLoopStart(code)) {
            starts.push_back(line);
        } else if (IsLoopEnd(code)) {
            // The -1 must stay, so that a surplus loop end cannot empty the stack and back()
            // remains valid.
            if (starts.size() > 1) starts.pop_back();
        } else if (code == kCodeContinueLoop && starts.back() != -1) {
            // The second target is a placeholder: LinkLoopEnds replaces it with the line of the
            // loop's end.
            command.extras.SetJumpTargets({starts.back(), starts.back()});
            SetCode(command, kFastContinueLoop);
        }
    }
}

void LinkLoopEnds(std::vector<EventCommand>& list) {
    std::vector<int32_t> ends{-1};
    // Gives -1 for a loop start without an end, and leaves that -1 on the stack for the next one.
    auto popEnd = [&ends]() {
        int32_t top = ends.back();
        if (ends.size() > 1) ends.pop_back();
        return top;
    };
    for (int32_t line = static_cast<int32_t>(list.size()) - 1; line >= 0; --line) {
        EventCommand& command = list[line];
        int32_t code = Code(command);
        if (IsLoopEnd(code)) {
            ends.push_back(line);
        } else if (code == kCodeLoopStart) {
            int32_t end = popEnd();
            if (end != -1) {
                list[end].extras.SetJumpTargets({line});
                SetCode(list[end], kFastEndlessLoopEnd);
            }
        } else if (code == kCodeCountedLoop || code == kFastSkipLoop) {
            // A literal count of 0 skips the loop; without a loop end there is nothing to skip to.
            if (Arg(command, 1) == 0 && ends.back() != -1) {
                // The end has to be read here, before popEnd below takes it off the stack.
                command.extras.SetJumpTargets({ends.back()});
                SetCode(command, kFastSkipLoop);
            }
            int32_t end = popEnd();
            if (end != -1) {
                list[end].extras.SetJumpTargets({line});
                SetCode(list[end], kFastCountedLoopEnd);
            }
        } else if (code == kCodeBreakLoop && ends.back() != -1) {
            command.extras.SetJumpTargets({ends.back()});
            SetCode(command, kFastBreakLoop);
        } else if (code == kFastContinueLoop) {
            // A continue linked to a start whose loop has no end goes back to its plain code,
            // without targets.
            if (ends.back() == -1 || command.extras.JumpTargets().size() < 2) {
                SetCode(command, kCodeContinueLoop);
                command.extras.SetJumpTargets({});
            } else {
                // Target 0 stays the loop's start; target 1 becomes its end.
                command.extras.JumpTargets()[1] = ends.back();
            }
        }
    }
}

// The line before the next command of the same indent, as the dispatcher's jumps want it.
int32_t NextSameIndent(const std::vector<EventCommand>& list, int32_t line) {
    int32_t last = static_cast<int32_t>(list.size()) - 1;
    int32_t next = line + 1;
    while (next <= last && list[next].indent != list[line].indent) ++next;
    return next > last ? last : next - 1;
}

// A literal yields the address of the argument itself, so that numbers and variables are read
// alike through a pointer. That address holds only while the command's argument storage stays in
// place. Null means that the operand cannot be cached, and callers then leave the command to its
// ordinary handling.
int32_t* OperandPointer(EventCommand& command, size_t argument, int commonIndex) {
    int32_t id = command.args[argument];
    if (id < kLiteralEnd) return &command.args[argument];
    if (id >= kPointerIdEnd) return nullptr;
    return g_InterpreterState.variables.GetNumberPointer(id, commonIndex);
}

// First undoes an earlier rewrite, then collects operands and case lines in locals and stores them
// at the very end. An early return therefore leaves a plain condition with cleared extras, not a
// half-linked one.
void PrecompileCondition(std::vector<EventCommand>& list, int32_t line, int commonIndex) {
    EventCommand& command = list[line];
    if (Code(command) >= kFastConditionFirst && Code(command) <= kFastConditionLast)
        SetCode(command, kCodeVariableCondition);
    command.extras.ClearPrecompiled();
    int n = Arg(command, 1) & 0xF;
    // Each comparison takes three arguments from index 2 on, so two comparisons need at least
    // eight arguments.
    if (n > 4 || command.args.size() < 2 + 3 * static_cast<size_t>(n)) return;

    // Slot 0 marks the data as usable, 1 holds the number of comparisons, 2 to 5 their operators,
    // 6 to 9 the case lines and 10 the else case or the branch end. Slot 11 stays 0.
    std::vector<int32_t> jumps(12, 0);
    std::vector<int32_t*> pointers;
    jumps[1] = n;
    for (int k = 0; k < n; ++k) {
        size_t left = 2 + 3 * k;
        size_t right = left + 1;
        int32_t flags = command.args[left + 2];
        if (command.args[left] >= kVariableDbBase) return;
        int32_t* leftPointer = OperandPointer(command, left, commonIndex);
        // Bit 0x10 makes the right side a plain number even where its value lies in the range of
        // variable IDs.
        int32_t* rightPointer = (flags & 0x10) ? &command.args[right] : OperandPointer(command, right, commonIndex);
        if (leftPointer == nullptr || rightPointer == nullptr) return;
        pointers.push_back(leftPointer);
        pointers.push_back(rightPointer);
        jumps[2 + k] = flags & 0xF;
    }

    // The branch: cases at this indent up to its end.
    std::vector<int32_t> caseLines;
    int caseOf401 = 0;
    int32_t branchEnd = -1;
    int32_t elseOrEnd = -1;
    int8_t indent = command.indent;
    for (int32_t j = line + 1; j < static_cast<int32_t>(list.size()); ++j) {
        const EventCommand& next = list[j];
        if (next.indent < indent) break;
        // Deeper commands are the bodies of the cases and may hold branches of their own, which
        // must not be counted here.
        if (next.indent != indent) continue;
        int32_t code = Code(next);
        if (code == kCodeBranchEnd) {
            branchEnd = j;
            // Without an else case, a condition that fails goes to the end of the branch.
            if (elseOrEnd == -1) elseOrEnd = j;
            break;
        }
        // Another command at this indent means that the branch is not closed properly; branchEnd
        // then stays -1 and the link is given up below.
        if (!IsCase(code)) break;
        int k = static_cast<int>(caseLines.size());
        if (code == kCodeCase) {
            if (k < 4) jumps[6 + k] = j;
            ++caseOf401;
        } else if (elseOrEnd == -1) {
            elseOrEnd = j;
        }
        caseLines.push_back(j);
    }
    // Every comparison needs its case, and the branch its end; else the list stays as it is.
    if (branchEnd == -1 || caseLines.size() > 5 || caseOf401 < n) return;
    // The slots count else cases too, so an else case standing before a plain one leaves its slot
    // at 0, which fails here.
    for (int k = 0; k < n; ++k) {
        if (jumps[6 + k] <= line || Code(list[jumps[6 + k]]) != kCodeCase) return;
    }
    jumps[10] = elseOrEnd;
    jumps[0] = 1;
    // As these cases now have targets, PrecompileList leaves them alone when it reaches them later
    // in the same pass.
    for (int32_t caseLine : caseLines) list[caseLine].extras.SetJumpTargets({2, branchEnd});
    command.extras.SetJumpTargets(jumps);
    command.extras.SetOperandPointers(pointers);
    // Operators 0 to 6 have codes of their own: a single comparison with operator 2 becomes
    // kFastConditionFirst + 2. With more comparisons the plain code stays and the extras carry the
    // link.
    if (n == 1 && jumps[2] <= 6) SetCode(command, kFastConditionFirst + jumps[2]);
}

// Reads the target from argument 1, the operands from 2 and 3 and the options from 4. Whatever
// fails a check keeps the plain code and empty extras.
void PrecompileOperation(EventCommand& command, int commonIndex) {
    int32_t code = Code(command);
    if (code >= kFastOperationFirst && code <= kFastOperationLast) SetCode(command, kCodeVariableOperation);
    command.extras.ClearPrecompiled();
    if (command.args.size() < 5) return;
    int32_t target = command.args[1];
    int32_t options = command.args[4];
    int32_t left = command.args[2];
    int32_t right = command.args[3];
    if (target == kVariableDbBase || (options & 0xFF) != 0 || (options & 0x10000) != 0) return;
    if (!IsNumericVariableId(left) || left >= kPointerIdEnd) return;
    if (!IsNumericVariableId(right) || right >= kPointerIdEnd) return;
    // The result needs a variable to go to, so a literal is refused here; OperandPointer would
    // give the address of the command's own argument for it.
    if (target < kLiteralEnd || target >= kPointerIdEnd || !IsNumericVariableId(target)) return;
    int32_t* targetPointer = g_InterpreterState.variables.GetNumberPointer(target, commonIndex);
    int32_t* leftPointer = OperandPointer(command, 2, commonIndex);
    int32_t* rightPointer = OperandPointer(command, 3, commonIndex);
    if (targetPointer == nullptr || leftPointer == nullptr || rightPointer == nullptr) return;
    // Options of 0x1200 give assign 2 and calc 1, and so the code kFastOperationFirst + 21 below.
    int assign = (options >> 8) & 0xF;
    int calc = (options >> 12) & 0xF;
    command.extras.SetOperandPointers({targetPointer, leftPointer, rightPointer});
    command.extras.SetJumpTargets({1, assign, calc});
    if (assign < 4 && calc < 3) {
        SetCode(command, kFastOperationFirst + 10 * assign + calc);
    } else if (assign == 4 && left < kLiteralEnd && right < kLiteralEnd) {
        // Both operands are literals here, so the divisor is known now. It is worked out in 64
        // bits, since large negative literals could overflow 32. A divisor of 0, such as 5 - 5,
        // gets no fast code.
        int64_t divisor = calc == 0 ? int64_t{left} + right : int64_t{left} - right;
        if ((calc == 0 || calc == 1) && divisor != 0) SetCode(command, kFastDivideSum + calc);
    }
}

// The label a jump names, resolved by name as written, with the loop operations on the way.
void PrecompileLabelJump(std::vector<EventCommand>& list, int32_t line) {
    EventCommand& jump = list[line];
    // A name with a backslash may hold a text code whose result is known only when the jump runs.
    if (jump.texts.empty() || jump.texts[0].find('\\') != std::string::npos) return;
    const std::string_view name = jump.texts[0];
    auto isTarget = [&name](const EventCommand& command) {
        return Code(command) == kCodeLabel && !command.texts.empty() && command.texts[0] == name;
    };
    auto loopOperation = [](const EventCommand& command) {
        // Packs a loop into one number: indent 3 gives 31 for an endless loop and 30 for another
        // kind. The units digit is taken apart again when the targets are written.
        return command.indent * 10 + (Code(command) == kCodeLoopStart ? 1 : 0);
    };
    // The scan starts at the top, so a matching label above the jump wins over one below it.
    // Meeting the label first leads to kBetween, which gathers the loops up to the jump; meeting
    // the jump first leads to kAfter, which gathers them up to the label.
    enum { kBefore, kBetween, kAfter } phase = kBefore;
    std::vector<int32_t> nesting;
    std::vector<int32_t> operations;
    int32_t target = -1;
    for (int32_t j = 0; j < static_cast<int32_t>(list.size()); ++j) {
        const EventCommand& command = list[j];
        int32_t code = Code(command);
        if (phase == kBefore) {
            if (j == line) {
                phase = kAfter;
                continue;
            }
            if (IsLoopStart(code)) {
                nesting.push_back(loopOperation(command));
            } else if (IsLoopEnd(code)) {
                if (!nesting.empty()) nesting.pop_back();
            } else if (isTarget(command)) {
                target = j;
                phase = kBetween;
            }
        } else if (phase == kBetween) {
            if (j == line) break;
            if (IsLoopStart(code)) {
                nesting.push_back(loopOperation(command));
                // A backward jump crosses these lines from the bottom up, so operations go in at
                // the front. Crossing a loop's start upwards leaves that loop, written as -1.
                operations.insert(operations.begin(), -1);
            } else if (IsLoopEnd(code) && !nesting.empty()) {
                // Crossing a loop's end upwards enters the loop, so the operation saved at its
                // start is used.
                operations.insert(operations.begin(), nesting.back());
                nesting.pop_back();
            }
        } else {
            if (IsLoopStart(code)) {
                nesting.push_back(loopOperation(command));
                // Going forward the lines are crossed in list order: a start enters its loop and
                // an end leaves it.
                operations.push_back(loopOperation(command));
            } else if (IsLoopEnd(code)) {
                if (!nesting.empty()) nesting.pop_back();
                operations.push_back(-1);
            } else if (isTarget(command)) {
                target = j;
                break;
            }
        }
    }
    if (target == -1) return;
    std::vector<int32_t> jumps{1, target, static_cast<int32_t>(operations.size())};
    for (int32_t operation : operations) {
        if (operation == -1) {
            jumps.push_back(-1);
            jumps.push_back(-1);
        } else {
            jumps.push_back(operation / 10);
            jumps.push_back(operation % 10 == 1 ? kEndlessLoopCount : 0);
        }
    }
    // The code stays the plain one; the targets alone mark the jump as resolved.
    jump.extras.SetJumpTargets(jumps);
}

// Leaves `number` untouched when the name is not in the map.
bool FindName(const DatabaseNameMap& names, std::string_view name, int32_t& number) {
    auto found = names.find(name);
    if (found == names.end()) return false;
    number = found->second;
    return true;
}

// Replaces names by numbers in the arguments and clears the flag of each name that is settled. The
// type comes first, because the maps of data and field names are indexed by it. A name that is not
// found keeps its flag.
void ResolveDatabaseNames(EventCommand& command) {
    if (command.args.size() < 5) return;
    CommandArgs& args = command.args;
    int which = (args[4] >> 8) & 0xF;
    Database* db = DatabaseByNumber(which);
    if (db == nullptr) return;
    if ((args[4] & 0xF0000) && command.texts.size() >= 2 && (args[4] & 0x10000)) {
        int32_t type;
        if (FindName(g_DatabaseTypeNameMaps[which], command.texts[1], type)) {
            args[1] = type;
            // With -3 as data or field number the flag stays set, although the type number is
            // filled in.
            if (args[2] != -3 && args[3] != -3) args[4] &= ~0x10000;
        }
    }
    // The names below can be looked up only under a literal type number.
    if (args[1] < 0 || args[1] >= kLiteralEnd || command.texts.size() < 2) return;
    size_t type = static_cast<size_t>(args[1]);
    int32_t number;
    if ((args[4] & 0x20000) && which != 0 && type < db->types.size() && command.texts.size() >= 3 &&
        type < g_DatabaseDataNameMaps[which].size() &&
        FindName(g_DatabaseDataNameMaps[which][type], command.texts[2], number)) {
        args[2] = number;
        if (args[3] != -3) args[4] &= ~0x20000;
    }
    if ((args[4] & 0x40000) && type < db->types.size() && command.texts.size() >= 4 &&
        type < g_DatabaseFieldNameMaps[which].size() &&
        FindName(g_DatabaseFieldNameMaps[which][type], command.texts[3], number)) {
        args[3] = number;
        if (args[2] != -3) args[4] &= ~0x40000;
    }
}

// Takes on an access whose type and field are literals, whose data number is a literal or a
// cacheable variable, and whose field holds a number kind. Anything else returns before the
// command is changed.
void PrecompileDatabaseOperation(EventCommand& command, int commonIndex) {
    CommandArgs& args = command.args;
    if (args.size() < 6) return;
    if (!IsNumericVariableId(args[5]) || args[5] >= kPointerIdEnd) return;
    if (args[1] < 0 || args[1] >= kLiteralEnd || args[3] < 0 || args[3] >= kLiteralEnd || args[2] < 0) return;
    // A data name that ResolveDatabaseNames could not settle still has its flag here and rules the
    // command out.
    if ((args[4] & 0xF) != 0 || (args[4] & 0x20000) != 0) return;
    if (args[2] >= kPointerIdEnd) return;
    int which = (args[4] >> 8) & 0xF;
    int direction = (args[4] >> 12) & 0xF;
    Database* db = DatabaseByNumber(which);
    if (db == nullptr || direction > 1) return;
    size_t type = static_cast<size_t>(args[1]);
    size_t item = static_cast<size_t>(args[3]);
    if (type >= db->types.size() || item >= db->types[type].slotKinds.size()) return;
    int32_t kind = db->types[type].slotKinds[item];
    if (kind < 1000 || kind > 1999) return;
    if (type >= db->typeDefs.size() || item >= db->typeDefs[type].fieldDefaults.size()) return;
    int32_t* data = OperandPointer(command, 2, commonIndex);
    int32_t* value = OperandPointer(command, 5, commonIndex);
    // This address holds only while the type's list of defaults is not resized.
    int32_t* fallback = &db->typeDefs[type].fieldDefaults[item];
    if (data == nullptr || value == nullptr) return;
    // Set when the row number is a literal and the row exists now: row 4 of 10 gives 1, while a
    // row number held in a variable gives 0.
    int32_t rowKnown = args[2] < kLiteralEnd && args[2] < db->CountRows(args[1]) && which != 0 ? 1 : 0;
    command.extras.SetJumpTargets({1, kind % 1000, (args[4] >> 4) & 0xF, direction, rowKnown, which});
    // The first pointer starts as null: no address of a database cell is taken here, as rows may
    // move.
    command.extras.SetOperandPointers({nullptr, data, value, fallback});
    SetCode(command, kFastDatabaseWrite + direction);
}

// False when a value watch asks for the lists as loaded.
bool PrecompileList(std::vector<EventCommand>& list, int commonIndex) {
    // Continues must be linked before loop ends, which fill in their second target; both must
    // precede the label jumps, whose scan reads the loop codes.
    LinkCommentRuns(list);
    LinkContinues(list);
    LinkLoopEnds(list);
    for (int32_t line = 0; line < static_cast<int32_t>(list.size()); ++line) {
        EventCommand& command = list[line];
        switch (Code(command)) {
            case kCodeDebugText: {
                std::string text = std::string(command.Text(0));
                if (!g_IsTestPlay) {
                    if (!StartsWith(text, "MessageBox:")) SetCode(command, kCodeComment);
                } else if (StartsWith(text, "ValWatch:")) {
                    // Stops with this list partly rewritten; the caller has to put the loaded
                    // lists back.
                    return false;
                }
                break;
            }
            case kCodeJumpToLabel: PrecompileLabelJump(list, line); break;
            case kCodeDatabaseOperation:
                // Must come before the next call, which tests the numbers and flags that this one
                // writes.
                ResolveDatabaseNames(command);
                PrecompileDatabaseOperation(command, commonIndex);
                break;
            case kCodeCase:
            case kCodeElseCase:
                // Reached without targets when no condition has linked the case; it then gets a
                // way past its own body.
                if (command.extras.JumpTargets().empty()) {
                    command.extras.SetJumpTargets({1, NextSameIndent(list, line)});
                    if (Code(command) == kCodeElseCase) SetCode(command, kFastElseCase);
                }
                break;
            default: {
                int32_t code = Code(command);
                if (code == kCodeVariableCondition || (code >= kFastConditionFirst && code <= kFastConditionLast)) {
                    PrecompileCondition(list, line, commonIndex);
                } else if (code == kCodeVariableOperation ||
                           (code >= kFastOperationFirst && code <= kFastOperationLast)) {
                    PrecompileOperation(command, commonIndex);
                }
                break;
            }
        }
    }
    return true;
}

}  // namespace

void PrecompileCommonEvents() {
    // Copied before the first rewrite, because a watch text may turn up in a late list when
    // earlier ones are already changed.
    std::vector<CommonEvent> loaded = g_DataState.commonEvents;
    for (size_t i = 0; i < g_DataState.commonEvents.size(); ++i) {
        // Window messages are handled before lists 0, 40, 80 and so on, so the window still
        // responds during a long run.
        if (i % 40 == 0) ProcessMessages();
        if (!PrecompileList(g_DataState.commonEvents[i].commands, static_cast<int>(i))) {
            g_DataState.commonEvents = std::move(loaded);
            SetWindowTitle(
                TranslateMessageUtf8(L"* ValWatch機能が使われているためコモンイベント高速化「オフ」で起動します。"));
            // Handles pending messages before the wait below blocks for 400 ms.
            ProcessMessages();
            WaitMilliseconds(400);
            return;
        }
    }
}
