#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "data/data_state.h"
#include "data/database.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/current_map.h"
#include "world/screen_filters.h"
#include "world/world_state.h"
#include "game/game_loop.h"
#include "game/game_scene.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/temp_folder.h"

namespace {

// A reset that comes while the screen filters draw into their own screen must leave drawing on
// the whole back screen, not on what is left of the released filter screen's settings.
TEST(ReinitialiseGraphics, DrawingGoesBackToTheWholeBackScreen) {
    SavedFrameScreen saved;
    SetFrameScreen(32, 24, 16);
    ASSERT_EQ(StartGraphics(32, 24), 0);
    StartFreshFrame();
    {
        GameScene scene;
        g_CoreState.systemState.filtersOn = 1;
        ApplyScreenFilters(g_CoreState.systemState, FilterStage::ChooseTarget);
        ASSERT_NE(GetDrawTarget(), GetBackScreen());
        SetDrawArea(0, 0, 4, 4);

        ReleaseGameGraphics(scene);
        EXPECT_EQ(GetDrawTarget(), GetBackScreen());
        SetDrawBlendMode(BlendMode::None, 255);
        SetDrawBrightness(255, 255, 255);
        DrawBox(0, 0, 32, 24, 0x00FF00, true);
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 20, 20) & 0xFFFFFF, 0x00FF00u);
    }
    EndFreshFrame();
    ShutdownGraphics();
    saved.Restore();
}

// A reset leaves the live objects wired to each other even when the previous run pointed them
// elsewhere (a save slot's store, a database read alone).
TEST(ResetGameObjects, WiresTheFreshObjectsTogether) {
    Game_SystemState slot;
    g_InterpreterState.variables.systemState = &slot;
    g_DataState.userDatabase.variableDb = nullptr;
    g_DataState.systemDatabase.userDb = nullptr;
    g_WorldState.currentMap.mapId = 12;
    ResetGameObjects();
    EXPECT_EQ(g_InterpreterState.variables.systemState, &g_CoreState.systemState);
    for (Database* db : {&g_DataState.systemDatabase, &g_DataState.userDatabase, &g_DataState.variableDatabase}) {
        EXPECT_EQ(db->systemDb, &g_DataState.systemDatabase);
        EXPECT_EQ(db->userDb, &g_DataState.userDatabase);
        EXPECT_EQ(db->variableDb, &g_DataState.variableDatabase);
    }
    EXPECT_EQ(g_DataState.variableDatabase.kind, 1);
    EXPECT_EQ(g_WorldState.currentMap.mapId, CurrentMap().mapId);
}

// A read past a database's end left over from the game before (its start map's row missing, the
// game ended before any command) is not reported against the next game's first command.
TEST(ResetGameObjects, ForgetsAReadPastADatabaseEndOfTheGameBefore) {
    g_DataState.databaseOutOfRangeFlag = 1;
    ResetGameObjects();
    EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, 0);
}

// What a game run leaves in the globals that no record holds is back at its start value after a
// reset: an error outside any command in the next game must not name the last game's event.
TEST(ResetGameObjects, ForgetsTheExecutionPointOfTheGameBefore) {
    TempFolder folder;
    GameDescription game = ResultGame({}, "");
    game.commonEvents[0].commands = {SetVariable(1, 7), SetVariable(0, 1)};
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    InProcessGame run(folder.path(), 64, 48);
    ASSERT_TRUE(run.Start());
    run.DrawnFrames(2);
    ASSERT_EQ(g_CoreState.runningCommonEventId, 0);  // the game ran its common event

    ResetGameObjects();
    struct State {
        const char* name;
        long long value, start;
    };
    for (const State& state :
         {State{"running context", g_CoreState.runningInterpreter != nullptr, 0},
          State{"map event", g_CoreState.runningMapEventId, -1},
          State{"common event", g_CoreState.runningCommonEventId, -1}, State{"line", g_CoreState.runningLine, 0}}) {
        EXPECT_EQ(state.value, state.start) << state.name;
    }
}

}  // namespace
