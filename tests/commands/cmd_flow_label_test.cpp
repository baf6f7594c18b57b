// Label jumps run through the real dispatcher, as written and as the common-event precompiler
// resolves them.
#include "data/data_state.h"
#include "interpreter/common_event_precompiler.h"
#include "commands/cmd_label.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

EventCommand Label(const std::string& name, int indent = 0) { return Cmd(kCodeLabel, {}, indent, {name}); }
EventCommand Jump(const std::string& name, int indent = 0) { return Cmd(kCodeJumpToLabel, {}, indent, {name}); }
EventCommand Add(int n, int32_t value, int indent = 0) { return Op(Var(n), value, 0, 1, 0, 0, indent); }

class LabelJumpTest : public InterpreterTest {
protected:
    // Runs `list` once as a map-event list and once as common event 0 after the precompiler,
    // and checks that both leave the same variables 1-4 and loop stack.
    void RunBothWays(const std::vector<EventCommand>& list, const std::vector<int32_t>& expected,
                     size_t openLoops = 0) {
        for (bool precompiled : {false, true}) {
            for (int n = 1; n <= 4; ++n) Set(n, 0);
            EventInterpreter context;
            if (precompiled) {
                g_DataState.commonEvents[0].commands = WithEnd(list);
                PrecompileCommonEvents();
                context.commonId = 0;
                context.StartList(&g_DataState.commonEvents[0].commands);
            } else {
                Start(context, list);
            }
            Frame(context);
            for (size_t n = 0; n < expected.size(); ++n) {
                EXPECT_EQ(Get(static_cast<int>(n) + 1), expected[n])
                    << "variable " << n + 1 << " precompiled " << precompiled;
            }
            EXPECT_EQ(context.loopIndents.size(), openLoops) << "precompiled " << precompiled;
            EXPECT_EQ(context.loopIndents.size(), context.loopCounts.size());
        }
    }
};

TEST_F(LabelJumpTest, ForwardAndBackward) {
    // v1 = 1; jump A; v1 = 2; A: v2 += 1; if v2 < 4 { jump A }
    RunBothWays({Op(Var(1), 1, 0, 0, 0), Jump("A"), Op(Var(1), 2, 0, 0, 0), Label("A"), Add(2, 1), If(Var(2), 4, 4),
                 Cmd(kCodeCase, {1}), Jump("A", 1), Cmd(kCodeBranchEnd)},
                {1, 4});
}

TEST_F(LabelJumpTest, EarlierLabelWinsAndTheFirstOfSeveral) {
    // L: v2 += 1; L: v3 += 1; v1 += 1; if v1 >= 2 { jump end }; jump L; L: v4 += 1; end:
    // A label before the jump wins over one after it; of two before it, the first in the list.
    RunBothWays({Label("L"), Add(2, 1), Label("L"), Add(3, 1), Add(1, 1), If(Var(1), 2, 1), Cmd(kCodeCase, {1}),
                 Jump("end", 1), Cmd(kCodeBranchEnd), Jump("L"), Label("L"), Add(4, 1), Label("end")},
                {2, 2, 2, 0});
}

TEST_F(LabelJumpTest, BackwardOutOfTwoNestedLoopsPopsBoth) {
    // out: v3 += 1; if v3 >= 3 { jump end }; loop { 5 times { v1 += 1; jump out } }; end: wait
    RunBothWays({Label("out"), Add(3, 1), If(Var(3), 3, 1), Cmd(kCodeCase, {1}), Jump("end", 1), Cmd(kCodeBranchEnd),
                 Cmd(kCodeLoopStart), Cmd(kCodeCountedLoop, {5}, 1), Add(1, 1, 2), Jump("out", 2),
                 Cmd(kCodeLoopEnd, {}, 1), Cmd(kCodeLoopEnd), Label("end"), Cmd(kCodeWait, {5})},
                {2, 0, 3}, 0);
}

TEST_F(LabelJumpTest, ForwardOutOfALoopPopsIt) {
    RunBothWays({Cmd(kCodeLoopStart), Add(1, 1, 1), Jump("out", 1), Cmd(kCodeLoopEnd), Label("out"),
                 Cmd(kCodeWait, {5})},
                {1}, 0);
}

TEST_F(LabelJumpTest, BackwardIntoAnEndedCountedLoopRunsOnePassMore) {
    // once { in: v1 += 1 }; if v1 < 3 { jump in }; v2 = 1; wait
    RunBothWays({Cmd(kCodeCountedLoop, {1}), Label("in", 1), Add(1, 1, 1), Cmd(kCodeLoopEnd), If(Var(1), 3, 4),
                 Cmd(kCodeCase, {1}), Jump("in", 1), Cmd(kCodeBranchEnd), Op(Var(2), 1, 0, 0, 0), Cmd(kCodeWait, {5})},
                {3, 1}, 0);
}

TEST_F(LabelJumpTest, ForwardIntoAnEndlessLoopEntersIt) {
    // jump x; loop { x: v1 += 1; if v1 >= 3 { break } }; v2 = v1; wait
    RunBothWays({Jump("x"), Cmd(kCodeLoopStart), Label("x", 1), Add(1, 1, 1), If(Var(1), 3, 1, 1),
                 Cmd(kCodeCase, {1}, 1), Cmd(kCodeBreakLoop, {}, 2), Cmd(kCodeBranchEnd, {}, 1), Cmd(kCodeLoopEnd),
                 Op(Var(2), Var(1), 0, 0, 0), Cmd(kCodeWait, {5})},
                {3, 3}, 0);
}

TEST_F(LabelJumpTest, MissingLabelIsPassedOverInSilence) {
    RunBothWays({Jump("nowhere"), Add(1, 1), Label("somewhere")}, {1});
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(LabelJumpTest, NamesWithTextCodesAreResolvedAtEveryExecution) {
    const std::vector<EventCommand> list = {Jump("L\\v[5]"), Add(1, 1), Label("L1"), Add(2, 1), Label("L2"), Add(3, 1)};
    for (int32_t choice : {1, 2, 3}) {
        Set(5, choice);
        for (int n = 1; n <= 3; ++n) Set(n, 0);
        EventInterpreter context;
        Start(context, list);
        Frame(context);
        EXPECT_EQ(Get(1), choice == 3 ? 1 : 0) << choice;
        EXPECT_EQ(Get(2), choice == 1 || choice == 3 ? 1 : 0) << choice;
        EXPECT_EQ(Get(3), 1) << choice;
    }
    // The precompiler leaves such a jump for run time.
    g_DataState.commonEvents[0].commands = WithEnd(list);
    PrecompileCommonEvents();
    EXPECT_TRUE(g_DataState.commonEvents[0].commands[0].extras.JumpTargets().empty());
}

TEST_F(LabelJumpTest, PrecompiledTargetsAreAppliedAsGiven) {
    EventInterpreter context;
    Start(context, {Jump("ignored"), Add(1, 1), Label("x"), Add(2, 1), Cmd(kCodeWait, {5})});
    context.loopIndents = {0, 1};
    context.loopCounts = {7, 8};
    // Leave one loop, enter an endless loop at indent 3 and a counted one at indent 4.
    context.ownList[0].extras.SetJumpTargets({1, 2, 3, -1, -1, 3, kEndlessLoopCount, 4, 0});
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(Get(2), 1);
    EXPECT_EQ(context.loopIndents, (std::vector<int32_t>{0, 3, 4}));
    EXPECT_EQ(context.loopCounts, (std::vector<int32_t>{7, kEndlessLoopCount, 0}));

    // A damaged target list is not read past its end: the jump searches by name instead.
    EventInterpreter damaged;
    Start(damaged, {Jump("x"), Add(1, 1), Label("x"), Add(3, 1)});
    damaged.ownList[0].extras.SetJumpTargets({1, 2, 40, -1});
    Frame(damaged);
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(Get(3), 1);
}

TEST_F(LabelJumpTest, SearchReportsTheLoopChangesInOrder) {
    // 0 loop, 1 L (inside), 2 5 times, 3 end, 4 end, 5 jump L
    std::vector<EventCommand> list = {Cmd(kCodeLoopStart),      Label("L", 1),     Cmd(kCodeCountedLoop, {5}, 1),
                                      Cmd(kCodeLoopEnd, {}, 1), Cmd(kCodeLoopEnd), Jump("L")};
    LabelTarget target = FindLabelTarget(list, 5, [](const EventCommand& c) { return c.texts[0] == "L"; });
    EXPECT_EQ(target.line, 1);
    ASSERT_EQ(target.changes.size(), 3u);
    // Back into the endless loop; the counted loop opened and closed between is left again.
    EXPECT_FALSE(target.changes[0].leave);
    EXPECT_TRUE(target.changes[0].endless);
    EXPECT_EQ(target.changes[0].indent, 0);
    EXPECT_FALSE(target.changes[1].leave);
    EXPECT_FALSE(target.changes[1].endless);
    EXPECT_EQ(target.changes[1].indent, 1);
    EXPECT_TRUE(target.changes[2].leave);
}

}  // namespace
