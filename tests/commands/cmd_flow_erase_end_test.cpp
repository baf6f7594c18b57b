// Erasing map events and ending the game, run through the real dispatcher.
#include "core/core_state.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/main_interpreter.h"
#include "world/world_state.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/interpreter/map_event_helpers.h"

namespace {

EventCommand Erase(int32_t event, int32_t frames) { return Cmd(kCodeEraseEvent, {event, frames}); }

// The fixture puts two events on the map: id 1 at index 0 and id 3 at index 1. Commands name an
// event by its id while the checks use the index, so Event(1) below is the event with id 3. Its
// start opacity of 200 differs from the 255 of the other, which shows whose value was copied into
// eraseStartOpacity.
class EraseEventTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        AddMapEvent(1);
        AddMapEvent(3).opacity = 200;
    }
    Game_Event& Event(size_t index) { return g_WorldState.currentMap.events[index]; }
};

TEST_F(EraseEventTest, AnotherEventFadesAndTheListGoesOnInTheNextFrame) {
    Set(4, 30);
    EventInterpreter context;
    // Each erase gives up the rest of its frame, so the assignment after it shows up one frame
    // later. The second erase takes its fade length from variable 4, here 30, and the third passes
    // -6 to reach the negative case.
    Start(context, {Erase(3, 0), Op(Var(1), 1, 0, 0, 0), Erase(1, Var(4)), Op(Var(1), 2, 0, 0, 0), Erase(1, -6),
                    Op(Var(1), 3, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(Get(1), 0);
    EXPECT_EQ(Event(1).opacity, 0);  // fade 0 hides it at once
    EXPECT_EQ(Event(1).eraseStartOpacity, 200);
    EXPECT_EQ(Event(1).eraseFrames, 0);
    EXPECT_EQ(Event(1).eraseRemaining, 0);

    Frame(context);
    EXPECT_EQ(Get(1), 1);
    EXPECT_EQ(Event(0).opacity, 255);  // a fade keeps the opacity for the event's own update
    EXPECT_EQ(Event(0).eraseFrames, 30);
    EXPECT_EQ(Event(0).eraseRemaining, 30);

    Frame(context);
    EXPECT_EQ(Get(1), 2);
    EXPECT_EQ(Event(0).eraseFrames, 0);  // a negative fade is none
    Frame(context);
    EXPECT_EQ(Get(1), 3);
    EXPECT_EQ(context.list, nullptr);
}

TEST_F(EraseEventTest, EventsThatDoNotExistAreLeftAlone) {
    Set(4, 9);
    EventInterpreter context;
    // Neither id 7 nor the id 9 read from variable 4 is on the map. Three frames leave room for
    // one frame per erase and one for the assignment.
    Start(context, {Erase(7, 0), Erase(Var(4), 0), Op(Var(1), 1, 0, 0, 0)});
    Frame(context);
    Frame(context);
    Frame(context);
    EXPECT_EQ(Get(1), 1);
    // An eraseFrames of -1 marks an event that no erase has touched; 0 would already mean an erase
    // without a fade.
    for (Game_Event& event : g_WorldState.currentMap.events) EXPECT_EQ(event.eraseFrames, -1);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(EraseEventTest, ACommonEventCannotEraseItself) {
    // A commonId of -1 is a list that belongs to no common event, and 2 is a running common event.
    // Both go on to the next command in the following frame, but the message is expected in the
    // log for 2 alone, which is why the search result is compared with common != -1.
    for (int32_t common : {-1, 2}) {
        EventInterpreter context;
        context.commonId = common;
        Start(context, {Erase(-1, 0), Op(Var(1), 1, 0, 0, 0)});
        // Variables outlive the context, so the 1 stored by the first pass has to be cleared
        // before the second.
        Set(1, 0);
        Frame(context);
        EXPECT_EQ(Get(1), 0);
        EXPECT_NE(context.list, nullptr);
        std::string log = TakeErrorLog();
        EXPECT_EQ(log.find(TranslateMessageUtf8(
                      L"【エラー】イベントの一時消去：コモンイベントを一時消去することはできません。")) !=
                      std::string::npos,
                  common != -1);
        Frame(context);
        EXPECT_EQ(Get(1), 1);
    }
}

TEST_F(EraseEventTest, TheRunningEventEndsItsListAndTheNextEventStarts) {
    g_InterpreterState.mainInterpreter.Reset(1);
    EventInterpreter& main = g_InterpreterState.mainInterpreter;
    main.ownList = WithEnd({Erase(-1, 12), Op(Var(1), 1, 0, 0, 0)});
    main.StartList(&main.ownList);
    // Event -1 means the running event, and it is erased just when the list's map is still the
    // current one. Without this line the erase could be skipped.
    main.mapId = g_WorldState.currentMap.mapId;
    main.eventId = 3;
    g_DataState.commonEvents[2].commands = WithEnd({Op(Var(2), 5, 0, 0, 0)});
    g_CoreState.runtime.reservedCommonEvent = 2;

    Frame(main);
    EXPECT_EQ(Event(1).eraseFrames, 12);
    EXPECT_EQ(Event(1).eraseRemaining, 12);
    EXPECT_EQ(Event(1).eraseStartOpacity, 200);
    EXPECT_EQ(Get(1), 0);
    // The reserved event was started at once and runs from the next frame on.
    EXPECT_EQ(main.commonId, 2);
    EXPECT_EQ(main.line, 0);
    EXPECT_EQ(Get(2), 0);
    Frame(main);
    EXPECT_EQ(Get(2), 5);
}

TEST_F(EraseEventTest, ACalledOrParallelContextOnlyEnds) {
    EventInterpreter context;
    context.eventId = 3;
    context.mapId = g_WorldState.currentMap.mapId;
    // The reservation is made so that the test can see it survive: the main interpreter picks up a
    // reserved common event when its list ends, while this local context must leave it at 2.
    g_CoreState.runtime.reservedCommonEvent = 2;
    Start(context, {Erase(-1, 0), Op(Var(1), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(context.list, nullptr);
    EXPECT_EQ(Event(1).opacity, 0);
    EXPECT_EQ(g_CoreState.runtime.reservedCommonEvent, 2);  // not started here
    Frame(context);
    EXPECT_EQ(Get(1), 0);
}

TEST_F(EraseEventTest, AListStartedOnAnotherMapEndsWithoutErasing) {
    EventInterpreter context;
    context.eventId = 3;
    // The id of a different map makes event 3 of the current map a stranger to this list, so its
    // opacity stays at 200 although the list still ends.
    context.mapId = g_WorldState.currentMap.mapId + 1;
    Start(context, {Erase(-1, 0), Op(Var(1), 1, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(context.list, nullptr);
    EXPECT_EQ(Event(1).eraseFrames, -1);
    EXPECT_EQ(Event(1).opacity, 200);
}

using EndGameTest = InterpreterTest;

// The command asks the game to end: the list stops at once and every run of an interpreter
// stops while the request stands; the process itself goes on until the game ends it.
TEST_F(EndGameTest, StopsTheListAndRequestsTheEnd) {
    EventInterpreter context;
    Start(context, {Op(Var(1), 1, 0, 0, 0), Cmd(kCodeEndGame), Op(Var(1), 2, 0, 0, 0)});
    Frame(context);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_CoreState.runtime.request.end, ProgramEndRequest::End);
    EXPECT_EQ(context.list, nullptr);
    EXPECT_EQ(Get(1), 1);
    // A fresh context has nothing to do with the ended list, so a variable 1 that stays at 1
    // instead of becoming 3 shows that the pending request alone holds it back.
    EventInterpreter other;
    Start(other, {Op(Var(1), 3, 0, 0, 0)});
    Frame(other);
    EXPECT_EQ(Get(1), 1);
}

}  // namespace
