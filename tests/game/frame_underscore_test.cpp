// Underscores are drawn wherever text is, at every size: in a game's message and in the
// test-play overlay's list of loaded files (its small font). The game runs in process; its frames are compared with stored pictures.
#include <gtest/gtest.h>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/image_cache.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "interpreter/command_codes.h"
#include "screen/font_cache.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kUnderscoreWidth = 640, kUnderscoreHeight = 480;

TEST(FrameUnderscore, MessagesAndTheOverlayShowUnderscores) {
    GameDescription game =
        ResultGame({Code(kCodeMessage, {}, 0,
                         {"snake_case_name 22\n\\f[16]file_01.png  __init__ 16\n\\f[20]a_b 20  \\f[11]a_b 11"})},
                   "");
    // The system database's text colours (type 12): white.
    const DatabaseFiles colours = DescribeDatabase(
        {DatabaseTypeDesc{"", {{"R"}, {"G"}, {"B"}}, std::vector<DatabaseRowDesc>(13, {"", {255, 255, 255}})}});
    game.databases[2].types[12] = colours.types[0];
    game.databases[2].typeDefs[12] = colours.typeDefs[0];
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    InProcessGame running(folder.path(), kUnderscoreWidth, kUnderscoreHeight);
    g_TileSize = 32;  // as the player's start takes it from the game
    ASSERT_TRUE(running.Start());
    SelectFontFaceByLanguage(g_FontCache);  // as the player's start does
    running.DrawnFrames(120);               // the message revealed whole
    ExpectImageMatchesReference(GetBackScreen(), "game/reference/underscore_message.png");

    // The overlay's small font lists the loaded chips by name.
    g_IsTestPlay = 1;
    g_GraphicCache.names["CharaChip/demo_sign.png"] = 0;
    g_CoreState.inputState.f8Held = 1;
    running.DrawnFrames(1);
    g_CoreState.inputState.f8Held = 0;
    g_IsTestPlay = 0;
    g_GraphicCache.names.erase("CharaChip/demo_sign.png");
    ExpectImageMatchesReference(GetBackScreen(), "game/reference/underscore_overlay.png");
}

}  // namespace
