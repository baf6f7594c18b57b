// Precompiled loops whose operations the dispatcher runs in decoded runs: long bodies, bodies
// broken by other commands, and a frame's budget running out inside them, against the same
// lists as loaded.
#include "core/core_state.h"
#include "data/data_state.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter/interpreter_state.h"
#include "interpreter_fixture.h"

namespace {

constexpr int kValues = 8;

// v[k % 8] = v[..] + c, = v[..] - c, += c, -= c, *= v[..] - v[..], /= 2: every fast form, with
// values that stay small.
EventCommand BodyOperation(int k, int indent) {
    int32_t target = Var(k % kValues);
    int32_t source = Var((k * 5 + 1) % kValues);
    int32_t constant = k % 7 - 3;
    switch (k % 6) {
        case 0: return Op(target, source, constant, 0, 0, 0, indent);
        case 1: return Op(target, source, constant, 0, 1, 0, indent);
        case 2: return Op(target, constant, 0, 1, 0, 0, indent);
        case 3: return Op(target, constant, 0, 2, 0, 0, indent);
        case 4: return Op(target, Var((k + 3) % kValues), Var((k + 3) % kValues), 3, 1, 0, indent);  // *= 0
        default: return Op(target, 2, 0, 4, 0, 0, indent);
    }
}

// What breaks a body into several runs of operations.
enum class Break { kNone, kComment, kGeneralOperation, kCondition };

void AddBreak(std::vector<EventCommand>& list, Break kind, int k) {
    switch (kind) {
        case Break::kNone: return;
        case Break::kComment: list.push_back(Cmd(kCodeComment, {}, 1)); return;
        // An option bit keeps the general form.
        case Break::kGeneralOperation: list.push_back(Op(Var(k % kValues), 1, 0, 1, 0, 0x2, 1)); return;
        case Break::kCondition:
            list.push_back(If(Var(k % kValues), 0, 1, 1));
            list.push_back(Cmd(kCodeCase, {1}, 1));
            list.push_back(Op(Var((k + 1) % kValues), 1, 0, 2, 0, 0, 2));
            list.push_back(Cmd(kCodeBranchEnd, {}, 1));
            return;
    }
}

class PrecompiledRuns : public InterpreterTest {
protected:
    void Prepare(const std::vector<EventCommand>& list, bool precompile) {
        g_InterpreterState.variables = Game_Variables();
        for (int n = 0; n < kValues; ++n) Set(n, n * 3 - 7);
        g_DataState.commonEvents[0].commands = WithEnd(list);
        if (precompile) PrecompileCommonEvents();
        context_ = EventInterpreter();
        context_.commonId = 0;
        context_.StartList(&g_DataState.commonEvents[0].commands);
    }

    // Runs common event 0 to its end from fresh variables; the variables afterwards.
    std::vector<int32_t> RunToEnd(const std::vector<EventCommand>& list, bool precompile) {
        Prepare(list, precompile);
        for (int frame = 0; frame < 3 && context_.list != nullptr; ++frame) Frame(context_);
        EXPECT_EQ(context_.list, nullptr);
        return Values();
    }

    std::vector<int32_t> Values() {
        std::vector<int32_t> values;
        for (int n = 0; n < kValues; ++n) values.push_back(Get(n));
        return values;
    }

    EventInterpreter context_;
};

TEST_F(PrecompiledRuns, LongAndBrokenLoopBodiesComputeAsLoaded) {
    // Bodies about as long as a decoded run and longer, broken every `every` operations, in a
    // counted loop and in an endless loop left by a condition at its end.
    for (bool endless : {false, true}) {
        for (int length : {1, 5, 16, 17, 40}) {
            for (Break kind : {Break::kNone, Break::kComment, Break::kGeneralOperation, Break::kCondition}) {
                for (int every : {1, 3, 7}) {
                    std::vector<EventCommand> list;
                    list.push_back(endless ? Cmd(kCodeLoopStart) : Cmd(kCodeCountedLoop, {4}));
                    for (int k = 0; k < length; ++k) {
                        if (k > 0 && k % every == 0) AddBreak(list, kind, k);
                        list.push_back(BodyOperation(k, 1));
                    }
                    if (endless) {
                        // v20 counts the passes: leave after the fourth.
                        list.push_back(Op(Var(20), 1, 0, 1, 0, 0, 1));
                        list.push_back(If(Var(20), 4, 1, 1));
                        list.push_back(Cmd(kCodeCase, {1}, 1));
                        list.push_back(Cmd(kCodeBreakLoop, {}, 2));
                        list.push_back(Cmd(kCodeBranchEnd, {}, 1));
                    }
                    list.push_back(Cmd(kCodeLoopEnd));
                    std::vector<int32_t> loaded = RunToEnd(list, false);
                    std::vector<int32_t> precompiled = RunToEnd(list, true);
                    ASSERT_EQ(g_DataState.commonEvents[0].commands[1].args[0] / 100, kFastOperationFirst / 100);
                    EXPECT_EQ(precompiled, loaded) << (endless ? "endless" : "counted") << " loop, body of " << length
                                                   << ", break " << static_cast<int>(kind) << " every " << every;
                }
            }
        }
    }
}

struct BudgetCase {
    const char* name;
    std::vector<EventCommand> list;
    int loopEndLine;
    bool ends;
};

TEST_F(PrecompiledRuns, ABudgetSpentInsideARunStopsWhereTheLoadedListStops) {
    // Every stop of the first 16 commands, in the operations and on the loop end that goes back
    // to them.
    const std::vector<BudgetCase> cases{
        {"3 times { v1 += 1; v2 += v1; v3 -= 1 } v4 = 9",
         {Cmd(kCodeCountedLoop, {3}), Op(Var(1), 1, 0, 1, 0, 0, 1), Op(Var(2), Var(1), 0, 1, 0, 0, 1),
          Op(Var(3), 1, 0, 2, 0, 0, 1), Cmd(kCodeLoopEnd), Op(Var(4), 9, 0, 0, 0)},
         4,
         true},
        {"loop { v1 += 1; v2 += v1 }",
         {Cmd(kCodeLoopStart), Op(Var(1), 1, 0, 1, 0, 0, 1), Op(Var(2), Var(1), 0, 1, 0, 0, 1), Cmd(kCodeLoopEnd)},
         3,
         false},
    };
    struct Stop {
        int32_t line, runningLine, counter;
        size_t loops;
        std::vector<int32_t> values;
        bool operator==(const Stop&) const = default;
    };
    for (const BudgetCase& test : cases) {
        auto stopAfter = [&](int commands, bool precompile) {
            Prepare(test.list, precompile);
            g_CoreState.runtime.commandCounter = kFrameCommandBudget - commands;
            EXPECT_EQ(context_.ExecuteCommands(), 1);
            Stop stop{context_.line, g_CoreState.runningLine, g_CoreState.runtime.commandCounter,
                      context_.loopCounts.size(), Values()};
            if (test.ends) {
                // The next frame finishes the list from there.
                context_.line += 1;
                Frame(context_);
                EXPECT_EQ(context_.list, nullptr);
                stop.values.push_back(Get(4) * 1000 + Get(1));
            }
            return stop;
        };
        for (int commands = 1; commands <= 16; ++commands) {
            Stop loaded = stopAfter(commands, false);
            Stop precompiled = stopAfter(commands, true);
            ASSERT_GE(g_DataState.commonEvents[0].commands[test.loopEndLine].args[0], kFastEndlessLoopEnd) << test.name;
            EXPECT_TRUE(precompiled == loaded)
                << test.name << ", after " << commands << " commands: line " << precompiled.line << " / " << loaded.line
                << ", running line " << precompiled.runningLine << " / " << loaded.runningLine << ", counter "
                << precompiled.counter << " / " << loaded.counter;
        }
    }
}

}  // namespace
