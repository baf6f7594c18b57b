/*
 * Runs short command lists through EventInterpreter and checks where control goes: yields, waits,
 * loops, branches, the shared command budget, precompiled jumps and malformed lists. A test loads
 * a list into a context, advances it with Frame or a direct ExecuteCommands call, and reads the
 * outcome from variables that the commands changed. A finished list leaves context.list null.
 * Direct calls show the line before the run loop adds 1 to it, which matters wherever a test
 * checks context.line. The budget is counted in g_CoreState.runtime.commandCounter, outside the
 * context.
 */
#include "core/core_state.h"
#include "data/data_state.h"
#include "interpreter/common_event_precompiler.h"
#include "interpreter_fixture.h"

namespace {

using DispatcherTest = InterpreterTest;

TEST_F(DispatcherTest, ContinuingCommandsRunToTheEndInOneCall) {
    EventInterpreter context;
    // The first operation sets 5 and the last, with 1 as its fourth argument, adds 2. The sum of 7
    // shows that nothing in between stopped or held the list.
    Start(context, {Op(Var(1), 5, 0, 0, 0), Cmd(0), Cmd(1000), Cmd(1001), Cmd(kCodeComment), Cmd(123456),
                    Op(Var(1), 2, 0, 1, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 7);
    EXPECT_EQ(context.list, nullptr);
}

TEST_F(DispatcherTest, YieldReturnsToTheRunLoopWhichGoesOnInTheSameFrame) {
    EventInterpreter context;
    Start(context, {Op(Var(1), 1, 0, 0, 0), Cmd(kCodeYield), Op(Var(1), 2, 0, 0, 0)});
    // The direct call returns 1 at the yield, before the third command, so variable 1 is still 1.
    // The second half of the test runs the same kind of list through Frame, which goes on past the
    // yield.
    EXPECT_EQ(context.ExecuteCommands(), 1);
    EXPECT_EQ(context.line, 1);  // on the yield
    EXPECT_EQ(Get(1), 1);

    EventInterpreter held;
    Start(held, {Op(Var(2), 1, 0, 0, 0), Cmd(kCodeYield), Op(Var(2), 2, 0, 0, 0)});
    Frame(held);
    EXPECT_EQ(Get(2), 2);
    EXPECT_EQ(held.list, nullptr);
}

TEST_F(DispatcherTest, WaitHoldsTheListForItsFramesAndANegativeWaitNone) {
    EventInterpreter context;
    // The first frame passes the wait of -5, adds 1 and enters the wait of 2; the second is held;
    // the third adds 10, giving 11.
    Start(context, {Cmd(kCodeWait, {-5}), Op(Var(1), 1, 0, 1, 0), Cmd(kCodeWait, {2}), Op(Var(1), 10, 0, 1, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 1);  // the negative wait finished at once
    Frame(context);
    EXPECT_EQ(Get(1), 1);  // the wait of 2 counts its first frame at once
    Frame(context);
    EXPECT_EQ(Get(1), 11);
}

struct LoopCase {
    int32_t count;
    int32_t expected;
};

class CountedLoops : public DispatcherTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(CountedLoops, BodyRunsCountTimesAndNeverForZeroOrLess) {
    EventInterpreter context;
    // The count reaches the loop through variable 2, so the command must read the variable rather
    // than take its argument as the number.
    Set(2, GetParam().count);
    Start(context,
          {Cmd(kCodeCountedLoop, {Var(2)}), Op(Var(1), 1, 0, 1, 0, 0, 1), Cmd(kCodeLoopEnd), Op(Var(3), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), GetParam().expected);
    EXPECT_EQ(Get(3), 1);
    // A loop has to remove its entry from the loop stack even when its body never ran.
    EXPECT_TRUE(context.loopIndents.empty());
}

INSTANTIATE_TEST_SUITE_P(Dispatcher, CountedLoops,
                         testing::Values(LoopCase{-3, 0}, LoopCase{0, 0}, LoopCase{1, 1}, LoopCase{4, 4}));

TEST_F(DispatcherTest, EndlessLoopLeftByABreakInsideABranch) {
    // loop { v1 += 1; if v1 >= 5 { break } ; v2 += 1 }
    EventInterpreter context;
    // The break stands at indent 2, inside a case inside the loop, and must leave both. The fifth
    // pass breaks before the second addition, so variable 1 ends at 5 and variable 2 at 4.
    Start(context, {Cmd(kCodeLoopStart), Op(Var(1), 1, 0, 1, 0, 0, 1), If(Var(1), 5, 1, 1), Cmd(kCodeCase, {1}, 1),
                    Cmd(kCodeBreakLoop, {}, 2), Cmd(kCodeBranchEnd, {}, 1), Op(Var(2), 1, 0, 1, 0, 0, 1),
                    Cmd(kCodeLoopEnd), Op(Var(3), 9, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 5);
    EXPECT_EQ(Get(2), 4);
    EXPECT_EQ(Get(3), 9);
}

TEST_F(DispatcherTest, ContinueSkipsTheRestOfThePass) {
    // 3 times { v1 += 1; continue; v2 += 1 }
    EventInterpreter context;
    // A continued pass still uses up one of the three counts, so variable 1 stops at 3 while the
    // addition after the continue is never reached.
    Start(context, {Cmd(kCodeCountedLoop, {3}), Op(Var(1), 1, 0, 1, 0, 0, 1), Cmd(kCodeContinueLoop, {}, 1),
                    Op(Var(2), 1, 0, 1, 0, 0, 1), Cmd(kCodeLoopEnd)});
    Frame(context);
    EXPECT_EQ(Get(1), 3);
    EXPECT_EQ(Get(2), 0);
}

TEST_F(DispatcherTest, BranchRunsTheChosenCaseOnlyAndElseWhenNoneHolds) {
    for (int32_t value : {1, 2, 3}) {
        // Variables outlive the context, so both are set anew for each value. The value 3 meets
        // neither condition and takes the else case, which gives 30.
        Set(1, value);
        Set(2, 0);
        EventInterpreter context;
        // if v1 == 1 | v1 == 2 -> case 1: v2 = 10, case 2: v2 = 20, else: v2 = 30
        Start(context, {Cmd(kCodeVariableCondition, {2, Var(1), 1, 2, Var(1), 2, 2}), Cmd(kCodeCase, {1}),
                        Op(Var(2), 10, 0, 0, 0, 0, 1), Cmd(kCodeCase, {2}), Op(Var(2), 20, 0, 0, 0, 0, 1),
                        Cmd(kCodeElseCase, {0}), Op(Var(2), 30, 0, 0, 0, 0, 1), Cmd(kCodeBranchEnd)});
        Frame(context);
        EXPECT_EQ(Get(2), value * 10) << value;
    }
}

TEST_F(DispatcherTest, SharedBudgetStopsAnEndlessLoopWithAReportAndAPause) {
    EventInterpreter context;
    Start(context, {Cmd(kCodeLoopStart), Op(Var(1), 1, 0, 1, 0, 0, 1), Cmd(kCodeLoopEnd)});
    Frame(context);
    int32_t afterFirst = Get(1);
    // A pass spends at least two commands, the addition and the loop end, so the number of passes
    // stays well below the budget.
    EXPECT_GT(afterFirst, 1000000);
    EXPECT_LT(afterFirst, kFrameCommandBudget);
    EXPECT_NE(context.list, nullptr);  // the list is not ended
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(
                  L"1フレームあたりの処理が500万回を越えました！ 無限ループに入った疑いがあります")),
              std::string::npos);
    Frame(context);
    Frame(context);
    EXPECT_EQ(Get(1), afterFirst);  // three frames of pause, the first spent in the overrun frame
    Frame(context);
    EXPECT_GT(Get(1), afterFirst);
}

TEST_F(DispatcherTest, ASpentBudgetRunsNoFurtherCommandThisFrame) {
    EventInterpreter context;
    Start(context, {Op(Var(2), 1, 0, 0, 0)});
    // With the counter at its limit beforehand, the budget must be tested before a command runs; a
    // test afterwards would let the operation set variable 2.
    g_CoreState.runtime.commandCounter = kFrameCommandBudget;
    EXPECT_EQ(context.ExecuteCommands(), 1);
    EXPECT_EQ(context.line, -1);  // the run loop adds 1 and tries the same command again
    EXPECT_EQ(Get(2), 0);
}

TEST_F(DispatcherTest, ABudgetSpentOnAPrecompiledJumpLeavesTheLineOnItsTarget) {
    // loop { v1 += 1 } v2 = 9, precompiled: the loop end jumps back to the loop start.
    g_DataState.commonEvents[0].commands =
        WithEnd({Cmd(kCodeLoopStart), Op(Var(1), 1, 0, 1, 0, 0, 1), Cmd(kCodeLoopEnd), Op(Var(2), 9, 0, 0, 0)});
    PrecompileCommonEvents();
    // Makes sure the fast codes are in place; with ordinary commands the rest would test a
    // different path.
    ASSERT_EQ(g_DataState.commonEvents[0].commands[1].args[0], kFastOperationFirst + 10);
    ASSERT_EQ(g_DataState.commonEvents[0].commands[2].args[0], kFastEndlessLoopEnd);
    EventInterpreter context;
    context.commonId = 0;
    // StartList gets the address of the common event's own list, so the rewritten commands are the
    // ones that run.
    context.StartList(&g_DataState.commonEvents[0].commands);
    // The loop start, the addition and the loop end spend the budget.
    g_CoreState.runtime.commandCounter = kFrameCommandBudget - 3;
    EXPECT_EQ(context.ExecuteCommands(), 1);
    EXPECT_EQ(context.line, 0);  // the loop end's target: the run loop goes on inside the loop
    EXPECT_EQ(Get(1), 1);
    // Stands in for the run loop's step: from 0 to 1, onto the addition. Only the addition and the
    // loop end run this time, hence a budget short by 2 instead of 3.
    context.line += 1;
    g_CoreState.runtime.commandCounter = kFrameCommandBudget - 2;
    EXPECT_EQ(context.ExecuteCommands(), 1);
    EXPECT_EQ(context.line, 0);
    EXPECT_EQ(Get(1), 2);
    EXPECT_EQ(Get(2), 0);
    // Still one entry: going on after the jump did not run the loop start again, which would have
    // entered the loop twice.
    EXPECT_EQ(context.loopIndents.size(), 1u);
}

struct BadList {
    const char* name;
    std::vector<EventCommand> list;
};

// The parameter is an index into the cases built in the test body.
class MalformedLists : public DispatcherTest, public testing::WithParamInterface<int> {};

// Lists no editor writes: they end or go on safely, never read outside the list or hang.
TEST_P(MalformedLists, EndOrGoOnWithoutReadingOutside) {
    std::vector<BadList> cases = {
        {"no end command", {Op(Var(1), 1, 0, 0, 0)}},
        {"loop end with an empty loop stack", {Cmd(kCodeLoopEnd), Cmd(kCodeContinueLoop), Cmd(kCodeListEnd)}},
        {"case without a branch end", {If(Var(1), 0, 2), Cmd(kCodeCase, {7}), Cmd(kCodeCase, {8}, 3)}},
        {"negative indent", {Cmd(kCodeBranchEnd, {}, -5), Cmd(kCodeCase, {0}, -3), Cmd(kCodeListEnd, {}, -3)}},
        {"commands without arguments",
         {Cmd(kCodeVariableCondition), Cmd(kCodeVariableOperation), Cmd(kCodeCountedLoop), Cmd(kCodeWait),
          Cmd(kCodeCase), Cmd(kCodeReserveEvent), Cmd(kCodeListEnd)}},
        {"fast codes that no precompiler made",
         {Cmd(210000), Cmd(111002), Cmd(103000), Cmd(171000), Cmd(176000), Cmd(179000), Cmd(250100), Cmd(420000),
          Cmd(498000), Cmd(498001), Cmd(kCodeListEnd)}},
        {"jump far past the end", {}},
        {"loop without an end",
         {Cmd(kCodeCountedLoop, {0}), Cmd(kCodeLoopStart), Cmd(kCodeBreakLoop), Cmd(kCodeListEnd)}},
    };
    // This command needs its jump target set after construction, so its list is filled in here by
    // position; index 6 must remain the "jump far past the end" case. The target of 1000000 lies
    // far outside a list of two commands.
    EventCommand far = Cmd(103000);
    far.extras.SetJumpTargets({1000000});
    cases[6].list = {far, Cmd(kCodeListEnd)};

    const BadList& bad = cases[GetParam()];
    EventInterpreter context;
    // StartList takes a pointer, so the list is kept in the context that runs it.
    context.ownList = bad.list;
    context.StartList(&context.ownList);
    // Three frames leave room for a list that holds for a frame; one still running after them
    // fails the check below.
    for (int frame = 0; frame < 3 && context.list != nullptr; ++frame) Frame(context);
    EXPECT_EQ(context.list, nullptr) << bad.name;
}

// The range must match the eight cases above: a new case needs a higher bound, and a bound beyond
// the cases would index outside the vector.
INSTANTIATE_TEST_SUITE_P(Dispatcher, MalformedLists, testing::Range(0, 8));

TEST_F(DispatcherTest, ExecutionPointFollowsTheRunningLine) {
    EventInterpreter context;
    context.commonId = 3;
    Start(context, {Cmd(kCodeComment), Cmd(kCodeWait, {1})});
    Frame(context);
    EXPECT_EQ(g_CoreState.runningCommonEventId, 3);
    EXPECT_EQ(g_CoreState.runningLine, 1);
    // Once the context stops running, the report no longer reaches it.
    EXPECT_EQ(g_CoreState.runningInterpreter, nullptr);
}

}  // namespace
