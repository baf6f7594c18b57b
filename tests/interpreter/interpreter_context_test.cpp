/*
 * Checks how one interpreter context turns ids into variables, and what becomes of its list, input
 * and window links when it is copied, cleared or destroyed. The tests set fields on a context
 * directly, call it or run frames, then look at the shared variable store and runtime that it acts
 * on. Lists and waiting windows are linked by pointer, so an object's lifetime is part of what is
 * tested: a copy must read its own list, and a dead context must not stay a window's owner.
 */
#include <memory>

#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/string_utils.h"
#include "interpreter/interpreter_state.h"
#include "interpreter_fixture.h"

namespace {

using ContextTest = InterpreterTest;

// The ids resolve through the context's own numbers: 1600002 in common event 3 becomes 15000000 +
// 3 * 100 + 2 = 15000302, and 1100003 on map event 2 becomes 1000000 + 2 * 10 + 3 = 1000023.
TEST_F(ContextTest, RelativeIdsAreMadeAbsoluteForTheRunningEvent) {
    EventInterpreter context;
    context.commonId = 3;
    context.eventId = 2;
    context.mapId = 4;
    context.SetVariable(1600002, 7);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(15000302), 7);
    EXPECT_EQ(context.ReadValue(1600002), 7);
    context.SetString(1600005, "self text");
    EXPECT_EQ(g_InterpreterState.variables.GetString(15000305), "self text");
    EXPECT_EQ(context.ReadString(1600005), "self text");

    context.SetVariable(1100003, 12);
    EXPECT_EQ(context.ReadValue(1100003), 12);
    // The context wrote to map 4, its own map. A direct read needs the override to look there, and
    // that read uses the override up.
    g_InterpreterState.variables.mapIdOverride = 4;
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(1000023), 12);
}

TEST_F(ContextTest, LiteralsStopBelowAMillion) {
    EventInterpreter context;
    Set(0, 5);
    EXPECT_EQ(context.ReadValue(999999), 999999);
    EXPECT_EQ(context.ReadValue(-4), -4);
    EXPECT_EQ(context.ReadValue(2000000), 5);
    // Without a map event the relative self variable names 999,993: a literal.
    EXPECT_EQ(context.ReadValue(1100003), 999993);
}

// The event id is still -1 here. A common id alone gives 1100003 no owner, so the write ends in an
// error message.
TEST_F(ContextTest, SelfVariableWriteWithoutAMapEventIsRefused) {
    EventInterpreter context;
    context.commonId = 1;
    context.SetVariable(1100003, 9);
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(FormatString(
                  TranslateMessageUtf8(
                      L"マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"),
                  1100003)),
              std::string::npos);
}

// The list pointer must be redirected on assignment: copied as it stands, it would point into the
// source's list, which is freed before the copy runs.
TEST_F(ContextTest, ACopyRunsItsOwnListAfterTheSourceIsGone) {
    auto source = std::make_unique<EventInterpreter>();
    Start(*source, {Cmd(kCodeWait, {1}), Op(Var(1), 3, 0, 0, 0)});
    Frame(*source);
    EventInterpreter copy;
    copy = *source;
    source.reset();
    ASSERT_EQ(copy.list, &copy.ownList);
    Frame(copy);
    Frame(copy);
    EXPECT_EQ(Get(1), 3);
    EXPECT_EQ(copy.list, nullptr);
}

// The two entries left in the own list are the wait and the end that Start adds.
TEST_F(ContextTest, ClearKeepsOwnListAndUpperBranchSlots) {
    EventInterpreter context;
    Start(context, {Cmd(kCodeWait, {5})});
    context.branchSlots[10] = 4;
    context.branchSlots[60] = 4;
    context.loopIndents = {1};
    context.loopCounts = {3};
    context.children.resize(2);
    context.Clear();
    EXPECT_EQ(context.list, nullptr);
    EXPECT_EQ(context.branchSlots[10], 0);
    EXPECT_EQ(context.branchSlots[60], 4);
    EXPECT_TRUE(context.loopIndents.empty() && context.loopCounts.empty() && context.children.empty());
    EXPECT_EQ(context.ownList.size(), 2u);
    EXPECT_EQ(context.eventId, -1);
    EXPECT_EQ(context.commonId, -1);
}

// The inner block ends the context's life, since it is the destructor that stores the text and
// closes the input.
TEST_F(ContextTest, DestroyingAnOpenStringInputStoresThePrefix) {
    {
        EventInterpreter context;
        context.stringInputHandle = 3;
        context.stringInputDestination = 3000000;
        context.stringInputPrefix = "typed so far";
    }
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "typed so far");
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, -1);
}

// A window waiting on a context that is destroyed (a page change, an erase, a map change) is
// cleared; a copy of the waiting context going away leaves the window waiting.
TEST_F(ContextTest, AWindowNeverKeepsAContextThatIsGone) {
    auto waiting = std::make_unique<EventInterpreter>();
    g_CoreState.runtime.message.owner = waiting.get();
    g_CoreState.runtime.message.ownerState = 1;
    g_CoreState.runtime.choice.owner = waiting.get();
    g_CoreState.runtime.choice.indent = 2;
    { EventInterpreter copy = *waiting; }
    EXPECT_EQ(g_CoreState.runtime.message.owner, waiting.get());
    EXPECT_EQ(g_CoreState.runtime.choice.owner, waiting.get());
    waiting.reset();
    EXPECT_EQ(g_CoreState.runtime.message.owner, nullptr);
    EXPECT_EQ(g_CoreState.runtime.message.ownerState, -1);
    EXPECT_EQ(g_CoreState.runtime.choice.owner, nullptr);
    EXPECT_EQ(g_CoreState.runtime.choice.indent, -1);
}

TEST_F(ContextTest, SkipToSameIndentNeverLeavesTheList) {
    EventInterpreter context;
    context.ownList = {Cmd(kCodeCase, {1}, 2), Cmd(kCodeComment, {}, 3), Cmd(kCodeBranchEnd, {}, 2)};
    context.StartList(&context.ownList);
    context.SkipToSameIndent();
    EXPECT_EQ(context.line, 1);  // the branch end runs next
    context.line = 2;
    context.SkipToSameIndent();
    EXPECT_EQ(context.line, 2);  // nothing later: the list runs out
}

TEST_F(ContextTest, CharactersBelowTheLastFollowerNameNothing) {
    EventInterpreter context;
    EXPECT_EQ(context.ResolveCharacter(-8), nullptr);
    EXPECT_EQ(context.ResolveCharacter(-1), nullptr);  // no map event of its own
}

}  // namespace
