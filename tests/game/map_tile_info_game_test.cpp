// The variable operation+ command asks the tile renderer about the autotile under a position:
// the real player runs the game headless and writes the answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/image_files.h"
#include "data/game_info.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kHalf = 0x20;

EventCommand TileInfo(int n, int sub, int x, int y, int32_t bits = 0) {
    return Code(kCodeVariableOperationPlus, {NumberVariable(n), 2 << 12 | sub << 16 | bits, x, y});
}

// The result game's map, 20 x 15 tiles: chip 0 below, nothing on the upper layers.
MapFileDescription OpenResultMap() {
    MapFileDescription file;
    file.fileName = kResultMapFile;
    file.map.settings.width = 20;
    file.map.settings.height = 15;
    file.map.layers[0] = MapLayer(20, 15);
    file.map.layers[1] = MapLayer(20, 15, 100000);
    file.map.layers[2] = MapLayer(20, 15, 100000);
    return file;
}

TEST(MapTileInfoGame, AutotileAnswersComeFromTheRenderer) {
    MapFileDescription file = OpenResultMap();
    file.map.layers[1][3][4] = 201234;  // autotile 1, quarter rows 1 2 3 4
    ResultWorld world;
    world.maps = {{file, 0}};
    world.tileset.imageFiles[1] = "MapChip/water.png";
    world.tileset.tileFlags.assign(40, 0);
    world.tileset.tileTags.assign(40, 0);
    // Wait until the renderer has drawn 25 updates: the animation is on its second frame.
    const std::vector<EventCommand> commands = {Code(kCodeWait, {25}),        TileInfo(1, 11, 3, 4),
                                                TileInfo(2, 11, 7, 9, kHalf), TileInfo(3, 12, 3, 4),
                                                TileInfo(4, 13, 3, 4),        TileInfo(5, 14, 7, 9, kHalf),
                                                TileInfo(6, 15, 3, 4),        TileInfo(7, 11, 5, 5)};
    GameDescription game = ResultGame(commands, "\\v[1] \\v[2] \\v[3] \\v[4] \\v[5] \\v[6] \\v[7]", world);
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    // Three frames of 32-pixel tiles, five tile rows.
    std::vector<uint32_t> pixels(96 * 160, 0xFF3C7DD9);
    std::filesystem::create_directories(folder.path() / "Data" / "MapChip");
    ASSERT_TRUE(WritePngFile((folder.path() / "Data" / "MapChip" / "water.png").string(), pixels.data(), 96, 160));
    const PlayerRun run = RunPlayer(folder.path());
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // Digits + 1111; the bottom-right digit + 1; frame 2 of 3; 3 frames; the bottom-right quarter
    // piece of row 4 in frame 2 (9 x 6 + 2 x 1 + 2); 60 pieces; -1 on a cell without an autotile.
    EXPECT_EQ(ReadResult(folder.path()), "2345 5 2 3 58 60 -1");
}

// The tile-flags command names a chip by a variable: data of editors before 2.30, and data whose
// texts are not UTF-8, number chips from 16 on 16 slots further. The flags it sets make a tile
// impassable, which the variable operation+ then reads at the two chips' places.
TEST(MapTileInfoGame, TileFlagsCommandNumbersVariableChipsAsTheDataSays) {
    const struct {
        const char* name;
        bool utf8;
        int version;  // 0: a new game's
        const char* result;
    } cases[] = {{"UTF-8 texts", true, 0, "1 0"},
                 {"texts not UTF-8", false, kDataVersion3_23, "0 1"},
                 {"before 2.30", true, kDataVersion2_29, "0 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MapFileDescription file = OpenResultMap();
        file.map.layers[1][3][3] = 4;   // chip 4: flag slot 36
        file.map.layers[1][5][3] = 20;  // chip 20: flag slot 52
        ResultWorld world;
        world.maps = {{file, 0}};
        world.tileset.tileFlags.assign(64, 0);
        world.tileset.tileTags.assign(64, 0);
        world.startX = 10;
        world.startY = 10;
        // Sub-kind 2 of the map position: whether the tile blocks the way.
        GameDescription game = ResultGame({SetVariable(5, 36), Code(kCodeTileFlags, {NumberVariable(5), 0xF}),
                                           Code(kCodeWait, {1}), TileInfo(1, 2, 3, 3), TileInfo(2, 2, 5, 3)},
                                          "\\v[1] \\v[2]", world);
        game.form.utf8 = c.utf8;
        if (c.version != 0) game.info.Values[15] = static_cast<int16_t>(c.version);
        TempFolder folder;
        ASSERT_TRUE(WriteGame(folder.path().string(), game));
        const PlayerRun run = RunPlayer(folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        EXPECT_EQ(ReadResult(folder.path()), c.result);
    }
}

}  // namespace
