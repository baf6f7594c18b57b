// An input box open when the game is reloaded, reset or loaded is closed: it no longer takes the
// typed text, no later string input waits for it, and closing it writes nothing into the records
// of the game that follows. The game runs in process, with a box open in the main context and one
// in a parallel map event.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text_entry.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/scene_request.h"
#include "interpreter/command_codes.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/game_event.h"
#include "world/world_state.h"
#include "devtools/map_reload.h"
#include "save/save_files.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "game/game_loop.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kTypedAppended = 3 | 0x100;  // typed text appended to the destination
constexpr int kMainVariable = 1, kEventVariable = 2;

// Fills string variable n with `text`, then opens a box whose text is appended to it.
std::vector<EventCommand> AppendTypedTo(int n, const std::string& text) {
    return {SetStringVariable(n, text), Code(kCodeStringOperation, {StringVariable(n), kTypedAppended, 10})};
}

std::string StringOf(int n) { return g_InterpreterState.variables.GetString(StringVariable(n)); }

class StringInputReset : public ::testing::Test {
protected:
    void SetUp() override {
        ResultWorld world = OneMapWorld(10, 8);
        EventPage typing;
        typing.startTrigger = 2;  // parallel: the event runs its own context
        typing.commands = AppendTypedTo(kEventVariable, "event's");
        world.maps[0].first.map.events = {EventWithPage(0, 1, 1, typing)};
        GameDescription game = ResultGame(AppendTypedTo(kMainVariable, "main's"), "", world);
        // A save without a variable database is refused at its load.
        game.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {0}}}}});
        ASSERT_TRUE(WriteGame(folder_.path().string(), game));
        ASSERT_TRUE(game_.Start());
        // One box opens at a time: the owner mark is taken away after the first frame, so that
        // both open theirs.
        for (int frame = 0; frame < 3; ++frame) {
            game_.DrawnFrames(1);
            g_CoreState.runtime.stringInputOwner = 0;
        }
        g_CoreState.runtime.stringInputOwner = 1;
        mainBox_ = g_InterpreterState.mainInterpreter.stringInputHandle;
        ASSERT_FALSE(g_WorldState.currentMap.events.front().interpreters.empty());
        eventBox_ = g_WorldState.currentMap.events.front().interpreters.front().stringInputHandle;
        ASSERT_NE(mainBox_, 0);
        ASSERT_NE(eventBox_, 0);
        ASSERT_NE(mainBox_, eventBox_);
        // The opening stored the empty text; a cancel gives the old text back.
        ASSERT_EQ(StringOf(kMainVariable), "");
        ASSERT_EQ(StringOf(kEventVariable), "");
    }
    void TearDown() override { g_CoreState.runtime.request.loadedThisFrame = 0; }

    void ExpectBoxesClosed() {
        EXPECT_EQ(PollTextEntry(mainBox_), kTextEntryCancelled) << "the main context's box is still open";
        EXPECT_EQ(PollTextEntry(eventBox_), kTextEntryCancelled) << "the map event's box is still open";
        EXPECT_EQ(g_CoreState.runtime.stringInputOwner, 0) << "a later string input would wait for ever";
    }

    TempFolder folder_;
    InProcessGame game_{folder_.path(), 160, 120};
    int mainBox_ = 0, eventBox_ = 0;
};

// The test-play reload keeps the game's variables: both inputs end as cancelled, and each
// destination has its text from before the input back.
TEST_F(StringInputReset, ReloadOfEditedDataCancelsTheOpenInputs) {
    ReloadGameDataAfterEdit();
    ExpectBoxesClosed();
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, -1);
    EXPECT_EQ(StringOf(kMainVariable), "main's");
    EXPECT_EQ(StringOf(kEventVariable), "event's");
}

// A reset leaves the fresh records as fresh as a reset with no box open leaves them.
TEST_F(StringInputReset, ResetOfTheGameClosesTheInputsBeforeTheRecordsAreRenewed) {
    ResetGameObjects();
    ExpectBoxesClosed();
    EXPECT_EQ(g_CoreState.systemState.stringInputActive, Game_SystemState().stringInputActive);
    EXPECT_EQ(StringOf(kMainVariable), "");
    EXPECT_EQ(StringOf(kEventVariable), "");
}

// A save made with the boxes open leaves them open; loading it closes them, and the loaded
// variables are the saved ones, not what the cancelled inputs give back.
TEST_F(StringInputReset, LoadOfASaveClosesTheInputsAndKeepsTheSavedVariables) {
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));
    EXPECT_EQ(PollTextEntry(mainBox_), kTextEntryRunning);
    EXPECT_EQ(PollTextEntry(eventBox_), kTextEntryRunning);

    std::optional<SaveLoadRequest> load = CheckSaveForLoad(1, kNumberedSavePrefix);
    ASSERT_TRUE(load.has_value());
    g_CoreState.runtime.request.Load(std::move(*load));  // as the load command hands it back
    game_.DrawnFrames(1);
    ASSERT_FALSE(g_CoreState.runtime.request.load.has_value());
    ExpectBoxesClosed();
    EXPECT_EQ(StringOf(kMainVariable), "");
    EXPECT_EQ(StringOf(kEventVariable), "");
}

// A copy of a context (a save's copy of the map) holds no box, so its end leaves the live box
// open; a context moved into another place (a called event's context moving up, a vector
// growing) takes its box along; the context an assignment replaces closes its own first.
TEST_F(StringInputReset, ACopyHoldsNoBoxAndAMovedContextTakesItsBoxAlong) {
    {
        const CurrentMap copy = g_WorldState.currentMap;
        EXPECT_EQ(copy.events.front().interpreters.front().stringInputHandle, 0);
    }
    EXPECT_EQ(PollTextEntry(eventBox_), kTextEntryRunning) << "a copy of the map closed the live box";
    EXPECT_EQ(StringOf(kEventVariable), "");

    EventInterpreter moved = std::move(g_InterpreterState.mainInterpreter);
    EXPECT_EQ(moved.stringInputHandle, mainBox_);
    EXPECT_EQ(g_InterpreterState.mainInterpreter.stringInputHandle, 0);
    EXPECT_EQ(PollTextEntry(mainBox_), kTextEntryRunning);
    moved = EventInterpreter();
    EXPECT_EQ(PollTextEntry(mainBox_), kTextEntryCancelled);
    EXPECT_EQ(StringOf(kMainVariable), "main's");
}

}  // namespace
