// The demo's save record: once a game was saved during one start of the bundled demo, the next
// start asks whether to continue from it or to start over, in process on the demo's own files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "world/game_player.h"
#include "world/world_state.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "tests/support/in_process_game.h"
#include "tests/support/temp_folder.h"

namespace {

// Frames as the player runs them: the keys read, then the update and the draw.
void Frames(InProcessGame& game, int count) {
    for (int i = 0; i < count; ++i) {
        UpdateInput();
        game.DrawnFrames(1);
    }
}

TEST(DemoSaveMenu, NextStartAsksWhetherToContinueTheRecordOrStartOver) {
    TempFolder demo;
    const std::string command =
        std::string(ZANT_BINARY_DIR) + "/tools/make-demo " + demo.path().string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    InProcessGame game(demo.path(), 640, 480);

    // The first start finds no record and asks nothing; the hero walks to the pond's shore and
    // the game is saved.
    ASSERT_TRUE(game.Start());
    Frames(game, 5);
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(15000000 + 100 * 2), 1)
        << "the resume event (common event 2) looked for a record";
    EXPECT_LT(g_CoreState.runtime.choice.result, 0);
    EXPECT_FALSE(std::filesystem::exists(demo.path() / "Save/SaveData01.sav"));
    g_WorldState.player.MoveTo(2 * 12, 2 * 12, 1);
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));

    struct Case {
        const char* name;
        int downs;     // key presses down to the answer
        bool resumed;  // the record is loaded: the hero on its tile
    };
    for (const Case& c : {Case{"continue", 0, true}, Case{"start over", 1, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(game.Start());
        const int startX = g_WorldState.player.x, startY = g_WorldState.player.y;
        ASSERT_NE(startX, 2 * 12);
        for (int frame = 0; frame < 300 && g_CoreState.runtime.choice.result < 0; ++frame) Frames(game, 1);
        ASSERT_GE(g_CoreState.runtime.choice.result, 0) << "the next start asks";
        for (int down = 0; down < c.downs; ++down) {
            g_CoreState.inputState.simulatedDown = 1;
            Frames(game, 4);
        }
        g_CoreState.inputState.simulatedDecide = 1;
        Frames(game, 10);
        EXPECT_EQ(g_WorldState.player.x, c.resumed ? 2 * 12 : startX);
        EXPECT_EQ(g_WorldState.player.y, c.resumed ? 2 * 12 : startY);
        EXPECT_EQ(g_CoreState.systemState.lastSaveSlot, c.resumed ? 1 : -1);
        EXPECT_TRUE(std::filesystem::exists(demo.path() / "Save/SaveData01.sav")) << "the record stays";
    }
}

}  // namespace
