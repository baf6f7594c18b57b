// The screen-shake, freeze and unfreeze commands as a player sees them: a game run in process
// shakes its checkered map sideways or up and down, then stops the shake, or shakes it behind a
// frozen screen; the frames are compared as pictures.
#include <gtest/gtest.h>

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

namespace {

constexpr int kWidth = 160, kHeight = 120, kTile = 16;
constexpr int kVertical = 0, kSideways = 1, kStop = 2;

// Argument 1 of the shake: its axis, an amplitude of 2^3 and a speed of 2^4.
EventCommand Shake(int kind, int32_t frames = 0) { return Code(kCodeScreenShake, {kind << 8 | 4 << 4 | 3, frames}); }

// Tiles 1 and 2 of the tileset: a dark one and a light one with a bright corner, so that a shake
// along either axis moves the pattern.
bool WriteTiles(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    const int tiles = CreateImage(8 * kTile, kTile);
    for (int x = 0; x < 8 * kTile; ++x)
        for (int y = 0; y < kTile; ++y) {
            const int tile = x / kTile, u = x % kTile;
            const uint32_t colour = tile == 1 ? 0xFF203050u : u < 4 && y < 4 ? 0xFFFFE040u : 0xFFC0C8D0u;
            SetImagePixel(tiles, x, y, tile == 0 ? 0 : colour);
        }
    const bool saved = SaveImagePng(tiles, file.string()) == 0;
    DeleteImage(tiles);
    return saved;
}

// One map of 12 x 10 tiles, dark and light in turn, drawn from the tiles of WriteTiles.
ResultWorld CheckeredWorld() {
    ResultWorld world = OneMapWorld(12, 10);
    MapLayer& ground = world.maps[0].first.map.layers[0];
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 10; ++y) ground[static_cast<size_t>(x)][y] = (x + y) % 2 == 0 ? 1 : 2;
    world.tileset.imageFiles[0] = "MapChip/tiles.png";
    return world;
}

TEST(ScreenShakeGame, TheMapShakesAlongItsAxisAndStandsStillOnceStopped) {
    const struct {
        const char* name;
        int kind;
        const char* reference;
    } cases[] = {
        {"sideways", kSideways, "game/reference/screen_shake_sideways.png"},
        {"up and down", kVertical, "game/reference/screen_shake_vertical.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ResultWorld world = CheckeredWorld();
        // Still for 5 frames, shaking (for far longer than the test looks) for 6, then stopped.
        const std::vector<EventCommand> commands = {Wait(5), Shake(c.kind, 1000), Wait(6), Shake(kStop), Wait(100)};
        TempFolder folder;
        ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "", world)));
        InProcessGame running(folder.path(), kWidth, kHeight);
        ASSERT_TRUE(WriteTiles(folder.path() / "Data/MapChip/tiles.png"));
        ASSERT_TRUE(running.Start());
        running.DrawnFrames(3);
        const std::string still = ImagePng(GetBackScreen());
        // The shake's second frame, at its widest.
        running.DrawnFrames(5);
        const std::string shaking = ImagePng(GetBackScreen());
        EXPECT_FALSE(shaking == still) << "the map moved";
        ExpectImageMatchesReference(GetBackScreen(), c.reference);
        running.DrawnFrames(40);
        EXPECT_TRUE(ImagePng(GetBackScreen()) == still) << "the map stands where it stood";
    }
}

// The freeze command shows the screen as it stood while the map goes on underneath: a shake
// begun in the frozen frame does not show until the unfreeze command.
TEST(ScreenShakeGame, AFrozenScreenHidesTheMapUntilItIsUnfrozen) {
    const ResultWorld world = CheckeredWorld();
    const std::vector<EventCommand> commands = {Wait(5), Code(kCodeFreezeScreen),   Shake(kSideways, 1000),
                                                Wait(8), Code(kCodeUnfreezeScreen), Wait(100)};
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "", world)));
    InProcessGame running(folder.path(), kWidth, kHeight);
    ASSERT_TRUE(WriteTiles(folder.path() / "Data/MapChip/tiles.png"));
    ASSERT_TRUE(running.Start());
    running.DrawnFrames(3);
    const std::string still = ImagePng(GetBackScreen());
    // Frozen: every frame of the shake's first swing shows the screen as it stood.
    for (int frame = 0; frame < 6; ++frame) {
        running.DrawnFrames(1);
        EXPECT_TRUE(ImagePng(GetBackScreen()) == still) << "frozen frame " << frame;
    }
    running.DrawnFrames(8);
    bool moved = false;
    for (int frame = 0; frame < 4; ++frame) {
        running.DrawnFrames(1);
        moved = moved || !(ImagePng(GetBackScreen()) == still);
    }
    EXPECT_TRUE(moved) << "unfrozen, the shaking map shows";
}

}  // namespace
