// The tileset switch as a player sees it: a game run in process draws its checkered map with the
// tiles of its first tileset, switches to the second, whose image paints the same tiles in other
// colours, and the map is drawn with those from then on; a switch to a tileset the game does not
// have leaves the map as it was. The frames are compared as pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/in_process_game.h"
#include "tests/support/png_bytes.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"

// Named, as the unity build puts this file beside others with names of their own.
namespace tileset_switch_game {
namespace {

constexpr int kWidth = 160, kHeight = 120, kTile = 16;

// Tiles 1 and 2 of a tileset's image, each of one colour.
bool WriteTiles(const std::filesystem::path& file, uint32_t first, uint32_t second) {
    std::filesystem::create_directories(file.parent_path());
    const int tiles = CreateImage(8 * kTile, kTile);
    for (int x = 0; x < 8 * kTile; ++x)
        for (int y = 0; y < kTile; ++y) {
            const int tile = x / kTile;
            SetImagePixel(tiles, x, y, tile == 1 ? first : tile == 2 ? second : 0);
        }
    const bool saved = SaveImagePng(tiles, file.string()) == 0;
    DeleteImage(tiles);
    return saved;
}

// One map of 12 x 10 tiles, tiles 1 and 2 in turn, and a second tileset like the first but for
// its image.
GameDescription TwoTilesetGame(const std::vector<EventCommand>& commands) {
    ResultWorld world = OneMapWorld(12, 10);
    MapLayer& ground = world.maps[0].first.map.layers[0];
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y) ground[static_cast<size_t>(x)][y] = (x + y) % 2 == 0 ? 1 : 2;
    world.tileset.imageFiles[0] = "MapChip/blue.png";
    GameDescription game = ResultGame(commands, "", world);
    Tileset second = world.tileset;
    second.imageFiles[0] = "MapChip/warm.png";
    game.tilesets.tilesets.push_back(second);
    return game;
}

EventCommand SwitchTileset(int32_t tileset) { return Code(kCodeSwitchTileset, {tileset}); }

TEST(TilesetSwitchGame, TheMapIsDrawnWithTheNewTilesetsImageFromThen) {
    const struct {
        const char* name;
        int32_t tileset;
        bool switched;
    } cases[] = {
        {"to the second tileset", 1, true},
        {"to a tileset the game does not have", 2, false},
        {"to a negative number", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        ASSERT_TRUE(WriteGame(folder.path().string(), TwoTilesetGame({Wait(5), SwitchTileset(c.tileset), Wait(100)})));
        InProcessGame running(folder.path(), kWidth, kHeight);
        ASSERT_TRUE(WriteTiles(folder.path() / "Data/MapChip/blue.png", 0xFF203050u, 0xFFC0C8D0u));
        ASSERT_TRUE(WriteTiles(folder.path() / "Data/MapChip/warm.png", 0xFF802010u, 0xFFF0D040u));
        ASSERT_TRUE(running.Start());
        running.DrawnFrames(3);
        const std::string before = ImagePng(GetBackScreen());
        running.DrawnFrames(10);
        if (c.switched) {
            EXPECT_FALSE(ImagePng(GetBackScreen()) == before) << "the map's tiles changed";
            ExpectImageMatchesReference(GetBackScreen(), "game/reference/tileset_switched.png");
        } else {
            EXPECT_TRUE(ImagePng(GetBackScreen()) == before) << "the map stands as it was";
        }
    }
}

}  // namespace
}  // namespace tileset_switch_game
