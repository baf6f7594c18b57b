/*
 * Runs whole frames of a context and checks what starts, what holds it and what ends it. A frame
 * sets the command counter to 0 and calls Run, which lets a child go before its caller's own list;
 * an idle main context can also start a reserved common event or autorun ones. Reservations, scene
 * requests, transitions and transfers sit in the shared runtime, while message and download waits
 * belong to the context. Most checks count additions to a variable, so a command run twice or too
 * early shows in the sum.
 */
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "interpreter_fixture.h"

namespace {

using RunLoopTest = InterpreterTest;

// Reset(1) makes the context the main one and collects the autorun common events as they are at
// that moment, so a test must set their triggers before calling this.
EventInterpreter MainContext() {
    EventInterpreter context;
    context.Reset(1);
    return context;
}

// 500003 names common event 3 directly. Its write to 1600004 lands in 15000304 because the context
// takes over common id 3, while the map event id 12 stays for commands that refer to the calling
// event.
TEST_F(RunLoopTest, ReservedCommonEventStartsWhenTheMainContextIsIdleAndKeepsTheEventId) {
    g_DataState.commonEvents[3].commands = WithEnd({Op(1600004, 33, 0, 0, 0), Op(Var(1), 1600004, 0, 0, 0)});
    EventInterpreter context = MainContext();
    context.eventId = 12;
    Start(context, {Cmd(kCodeReserveEvent, {500003})});
    Frame(context);
    // The reserving list ended; the reserved one started in the same frame.
    EXPECT_EQ(Get(1), 33);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(15000304), 33);
    EXPECT_EQ(context.commonId, 3);
    EXPECT_EQ(context.eventId, 12);
    EXPECT_EQ(g_CoreState.runtime.reservedCommonEvent, -1);
}

// The running context's common id, the command's argument, and the index that should then be
// reserved.
struct ReserveCase {
    int32_t commonId;
    int32_t value;
    int32_t expected;
};

class ReserveIndexes : public RunLoopTest, public testing::WithParamInterface<ReserveCase> {};

// This context is not the main one, so the reservation is still there to be read after the frame.
TEST_P(ReserveIndexes, RelativeReservationsAreClampedToTheList) {
    EventInterpreter context;
    context.commonId = GetParam().commonId;
    Start(context, {Cmd(kCodeReserveEvent, {GetParam().value})});
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.reservedCommonEvent, GetParam().expected);
}

// From 600000 on, the index is the running id plus value - 600100, held to 0-4 for the fixture's
// five events: 2 + 1 = 3, 2 - 100 gives 0, and -1 + 0 gives 0. Below that it is value - 500000 and
// is not clamped, so 599999 stays 99999.
INSTANTIATE_TEST_SUITE_P(RunLoop, ReserveIndexes,
                         testing::Values(ReserveCase{2, 600100, 2},  // the running common event itself
                                         ReserveCase{2, 600101, 3}, ReserveCase{2, 600000, 0},
                                         ReserveCase{2, 699999, 4}, ReserveCase{-1, 600100, 0},
                                         ReserveCase{0, 500004, 4}, ReserveCase{0, 599999, 99999}));

// An absolute reservation can lie past the list, so the index is checked when it is taken up. It
// is also reset to -1, or it would be tried again on later frames.
TEST_F(RunLoopTest, AReservationPastTheListIsDroppedWithoutStartingAnything) {
    EventInterpreter context = MainContext();
    g_CoreState.runtime.reservedCommonEvent = 99999;
    Frame(context);
    EXPECT_EQ(context.list, nullptr);
    EXPECT_EQ(g_CoreState.runtime.reservedCommonEvent, -1);
}

// The low hex digit 1 of the trigger means autorun and the high digit is the comparison. Both
// lists end by making their own condition false, which is why the third frame adds nothing.
TEST_F(RunLoopTest, AutorunCommonEventsStartInOrderWhileTheirConditionHolds) {
    g_DataState.commonEvents[1].trigger = 0x21;  // autorun while the variable == value
    g_DataState.commonEvents[1].conditionVariable = Var(9);
    g_DataState.commonEvents[1].conditionValue = 1;
    g_DataState.commonEvents[1].commands = WithEnd({Op(Var(2), 1, 0, 1, 0), Op(Var(9), 0, 0, 0, 0)});
    g_DataState.commonEvents[4].trigger = 0x01;               // autorun while the variable > value
    g_DataState.commonEvents[4].conditionVariable = 1600050;  // its own self variable 50
    g_DataState.commonEvents[4].conditionValue = 0;
    g_DataState.commonEvents[4].commands = WithEnd({Op(Var(3), 1, 0, 1, 0), Op(1600050, 0, 0, 0, 0)});
    EventInterpreter context = MainContext();
    ASSERT_EQ(context.autorunCopies.size(), 2u);

    Frame(context);
    EXPECT_EQ(Get(2) + Get(3), 0);  // no condition holds
    Set(9, 1);
    // Self variable 50 of common event 4 is 15000000 + 4 * 100 + 50. The condition's 1600050 is
    // resolved against the event that owns it, as no list is running yet.
    g_InterpreterState.variables.SetNumber(15000450, 5);
    Frame(context);
    EXPECT_EQ(Get(2), 1);  // the earlier one first, then the next in the same frame
    EXPECT_EQ(Get(3), 1);
    Frame(context);
    EXPECT_EQ(Get(2) + Get(3), 2);
}

// Event 1 becomes autorun only after the copies were made. A count of 2 would mean that Reset(0)
// had collected them again.
TEST_F(RunLoopTest, ResetWithoutTheMainFlagKeepsTheAutorunCopies) {
    g_DataState.commonEvents[0].trigger = 0x01;
    EventInterpreter context = MainContext();
    ASSERT_EQ(context.autorunCopies.size(), 1u);
    g_DataState.commonEvents[1].trigger = 0x01;
    context.Reset(0);
    EXPECT_EQ(context.autorunCopies.size(), 1u);
    EXPECT_EQ(context.isMain, 0);
}

// The caller copies variable 4, which only the child sets, so 77 in variable 5 proves the order.
// The return value comes from 15000210, self variable 10 of common event 2, which the child writes
// as 1600010.
TEST_F(RunLoopTest, ChildRunsFirstAndHandsBackNumberAndStringReturnValues) {
    EventInterpreter context;
    context.commonId = 1;
    Start(context, {Op(Var(5), Var(4), 0, 0, 0)});
    EventInterpreter child;
    child.commonId = 2;
    child.callDepth = 1;
    Start(child, {Op(Var(4), 77, 0, 0, 0), Op(1600010, 5, 0, 0, 0)});
    context.children.push_back(child);
    context.returnDestination = Var(6);
    context.returnSource = 15000210;

    Frame(context);
    EXPECT_TRUE(context.children.empty());
    EXPECT_EQ(Get(6), 5);   // returned before the caller's next command ran
    EXPECT_EQ(Get(5), 77);  // the caller saw the child's write
    EXPECT_EQ(context.returnDestination, 0);

    // The same hand-back with text: the source is an absolute id, so it is found although this
    // child has no common id.
    EventInterpreter stringCaller;
    Start(stringCaller, {});
    EventInterpreter stringChild;
    Start(stringChild, {});
    g_InterpreterState.variables.SetString(15000207, nullptr, "from child");
    stringCaller.children.push_back(stringChild);
    stringCaller.returnDestination = 3000000;
    stringCaller.returnSource = 15000207;
    Frame(stringCaller);
    EXPECT_EQ(g_InterpreterState.variables.GetString(3000000), "from child");
}

// The children add 1 and 10 to the same variable, so the sum tells which of them have run: 0, then
// 1, then 11.
TEST_F(RunLoopTest, AWaitingChildHoldsItsCallerAndTheChildrenBehindIt) {
    EventInterpreter context;
    Start(context, {Op(Var(1), 1, 0, 0, 0)});
    EventInterpreter waiting;
    Start(waiting, {Cmd(kCodeWait, {1}), Op(Var(2), 1, 0, 1, 0)});
    EventInterpreter next;
    Start(next, {Op(Var(2), 10, 0, 1, 0)});
    context.children = {waiting, next};

    Frame(context);
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(Get(2), 0);
    ASSERT_EQ(context.children.size(), 2u);
    Frame(context);
    EXPECT_EQ(Get(2), 1);  // the first child finished; the second waits for the next frame
    EXPECT_EQ(context.children.size(), 1u);
    // Removing the first child moves the second to a new address, so its list pointer has to
    // follow.
    EXPECT_EQ(context.children[0].list, &context.children[0].ownList);  // moved up, reads its own copy
    Frame(context);
    EXPECT_EQ(Get(2), 11);
    EXPECT_EQ(Get(1), 1);  // no child left: the caller went on in the same frame
}

// Two frames are run under each hold, so one that lasted a single frame would fail. The transition
// and transfer flags are shared, and clearing them also keeps them from holding the next case.
TEST_F(RunLoopTest, WaitsHoldTheListUntilCleared) {
    struct Hold {
        const char* name;
        void (*set)(EventInterpreter&);
        void (*clear)(EventInterpreter&);
    };
    const Hold holds[] = {
        {"message", [](EventInterpreter& c) { c.messageWait = 1; }, [](EventInterpreter& c) { c.messageWait = 0; }},
        {"download", [](EventInterpreter& c) { c.downloadWait = 1; }, [](EventInterpreter& c) { c.downloadWait = 0; }},
        {"transition",
         [](EventInterpreter&) {
             g_CoreState.runtime.transition.running = 1, g_CoreState.runtime.transition.option = 1;
         },
         [](EventInterpreter&) { g_CoreState.runtime.transition.running = 0; }},
        {"transfer",
         [](EventInterpreter&) {
             g_CoreState.runtime.request.transfer.pending = 1, g_CoreState.runtime.request.transfer.map = 9;
         },
         [](EventInterpreter&) { g_CoreState.runtime.request.transfer.pending = 0; }},
    };
    for (const Hold& hold : holds) {
        Set(1, 0);
        EventInterpreter context;
        Start(context, {Op(Var(1), 1, 0, 1, 0)});
        hold.set(context);
        Frame(context);
        Frame(context);
        EXPECT_EQ(Get(1), 0) << hold.name;
        hold.clear(context);
        Frame(context);
        EXPECT_EQ(Get(1), 1) << hold.name;
    }
}

// Both additions are still to come after the first frame, so the second gives 1 + 10 = 11.
TEST_F(RunLoopTest, MessageStepZeroStepsPastTheCurrentLineOnce) {
    EventInterpreter context;
    Start(context, {Cmd(kCodeWait, {0}), Op(Var(1), 1, 0, 1, 0), Op(Var(1), 10, 0, 1, 0)});
    context.line = 0;
    context.messageStep = 0;
    Frame(context);
    EXPECT_EQ(Get(1), 0);  // stepped onto line 1 and returned
    EXPECT_EQ(context.line, 1);
    Frame(context);
    EXPECT_EQ(Get(1), 11);  // the run goes on from the line it stepped to
}

// Neither stop ends the list: it keeps its place and runs once both are lifted. The load flag is
// cleared before the scene is changed, so that each stop is tested alone.
TEST_F(RunLoopTest, SkipRestOfFrameAndSceneZeroStopTheRun) {
    EventInterpreter context;
    Start(context, {Op(Var(1), 1, 0, 1, 0)});
    g_CoreState.runtime.request.loadedThisFrame = 1;
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    g_CoreState.runtime.request.loadedThisFrame = 0;
    g_CoreState.runtime.request.scene = SceneState::Reset;
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    g_CoreState.runtime.request.scene = SceneState::Run;
    Frame(context);
    EXPECT_EQ(Get(1), 1);
}

// The list is dropped, not paused: the addition after the command can no longer run, even when the
// scene is set back.
TEST_F(RunLoopTest, ReturnToTitleSetsSceneZeroAndEndsTheList) {
    EventInterpreter context;
    Start(context, {Cmd(kCodeReturnToTitle), Op(Var(1), 1, 0, 1, 0)});
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Reset);
    EXPECT_EQ(context.list, nullptr);
    EXPECT_EQ(Get(1), 0);
}

}  // namespace
