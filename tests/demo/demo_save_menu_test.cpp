// The demo's save record: a game saved during one start of the bundled demo is resumed by the
// next start, in process on the demo's own files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "interpreter/game_variables.h"
#include "save/save_game.h"
#include "save/save_manager.h"
#include "tests/support/in_process_game.h"
#include "tests/support/temp_folder.h"
#include "world/game_player.h"

namespace {

TEST(DemoSaveMenu, NextStartResumesWhereTheGameWasSaved) {
    TempFolder demo;
    const std::string command =
        std::string(ZANT_BINARY_DIR) + "/tools/make-demo " + demo.path().string() + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    InProcessGame game(demo.path(), 640, 480);

    // The first start finds no record; the hero walks to the pond's shore and the game is saved.
    ASSERT_TRUE(game.Start());
    game.DrawnFrames(5);
    EXPECT_EQ(g_Variables.GetNumber(15000000 + 100 * 1), 1) << "the resume event (common event 1) looked for a record";
    EXPECT_FALSE(std::filesystem::exists(demo.path() / "Save/SaveData01.sav"));
    g_Player.MoveTo(2 * 12, 2 * 12, 1);
    ASSERT_TRUE(SaveGame(1, kNumberedSavePrefix));

    // The next start loads it by itself.
    ASSERT_TRUE(game.Start());
    EXPECT_NE(g_Player.x, 2 * 12);
    game.DrawnFrames(5);
    EXPECT_EQ(g_Player.x, 2 * 12);
    EXPECT_EQ(g_Player.y, 2 * 12);
    EXPECT_EQ(g_SystemState.lastSaveSlot, 1);
}

}  // namespace
