/*
 * Paints areas of a small map through the map chip command and checks the cell values it leaves.
 * An autotile cell holds (chip + 1) * 100000 plus four digits for its quarters, and painting one
 * also recomputes those digits around the painted area. Tileset cells are stored as small plain
 * numbers without such digits. Each test starts from three layers filled with kPlain, so a changed
 * cell stands out.
 */
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "world/world_state.h"
#include "commands/cmd_map_chip.h"
#include "tests/interpreter/interpreter_fixture.h"

namespace {

constexpr int kPlain = 7;  // a tileset cell that is no autotile

class MapChipTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        g_WorldState.currentMap.mapData.settings.width = 8;
        g_WorldState.currentMap.mapData.settings.height = 6;
        for (MapLayer& layer : g_WorldState.currentMap.mapData.layers) layer = MapLayer(8, 6, kPlain);
        // The flag table has 100 entries, which sets the highest tileset cell that can be painted.
        // Both this and the text mode are global and affect how a chip number is handled.
        g_WorldState.currentMap.tileFlags.assign(100, 0);
        g_GameInfo.TextsAreUtf8 = 1;
    }

    // The layer counts from 0 here but from 1 in the command, so Paint(1, ...) is checked with
    // Cell(0, ...). Layers are indexed by column first, then row.
    int32_t Cell(int layer, int x, int y) { return g_WorldState.currentMap.mapData.layers[layer][x][y]; }

    void Paint(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t chip) {
        EventInterpreter context;
        Start(context, {Cmd(kCodeChangeMapChip, {layer, x, y, w, h, chip})});
        Frame(context);
    }

    std::array<MapLayer, 3> Layers() { return g_WorldState.currentMap.mapData.layers; }
};

// The flags are the 3 by 3 neighbourhood row by row, with the cell itself at index 4. The digits
// stand for top-left, top-right, bottom-left and bottom-right: 0 joins nothing, 1 the vertical
// neighbour, 2 the horizontal one, 3 both without the diagonal, 4 all three. With right, below and
// below-right set the quarters are 0, 2, 1 and 4, which is 214.
TEST_F(MapChipTest, ComposeTileIdGivesEachCornerItsDigit) {
    struct Case {
        std::array<bool, 9> same;
        int expected;
    } cases[] = {
        {{false, false, false, false, true, false, false, false, false}, 0},
        {{true, true, true, true, true, true, true, true, true}, 4444},
        {{false, true, false, true, true, true, false, true, false}, 3333},
        {{false, true, false, false, true, false, false, false, false}, 1100},
        {{false, false, false, true, true, false, false, false, false}, 2020},
        {{false, false, false, false, true, true, false, true, true}, 214},
    };
    for (const Case& c : cases) {
        bool flags[9];
        std::copy(c.same.begin(), c.same.end(), flags);
        EXPECT_EQ(ComposeTileId(flags), c.expected);
    }
}

TEST_F(MapChipTest, LoneAutotileInOtherTilesHasNoJoinedQuarter) {
    Paint(1, 3, 2, 1, 1, 3);
    EXPECT_EQ(Cell(0, 3, 2), 400000);
    EXPECT_EQ(Cell(0, 2, 2), kPlain);
    EXPECT_EQ(Cell(1, 3, 2), kPlain);  // other layers untouched
}

TEST_F(MapChipTest, BlockReshapesItsEdgeAndKeepsItsCentre) {
    Paint(2, 2, 1, 3, 3, 3);
    // Only right, below and the diagonal between them belong to the block here, the same case as
    // 214 above.
    EXPECT_EQ(Cell(1, 2, 1), 400214);  // top-left
    EXPECT_EQ(Cell(1, 3, 2), 404444);  // centre
    EXPECT_EQ(Cell(1, 4, 1), 402041);  // top-right
    EXPECT_EQ(Cell(1, 3, 1), 402244);  // top edge
    EXPECT_EQ(Cell(1, 4, 3), 404120);  // bottom-right
}

TEST_F(MapChipTest, MapEdgeCountsAsTheSameAutotile) {
    Paint(1, 0, 0, 2, 2, 3);
    EXPECT_EQ(Cell(0, 0, 0), 404444);
    // Above this cell is the map's edge, which counts as joined, while the tile to its right is
    // plain. Both right quarters therefore join vertically only and get 1: 4141.
    EXPECT_EQ(Cell(0, 1, 0), 404141);
    EXPECT_EQ(Cell(0, 0, 1), 404422);
    EXPECT_EQ(Cell(0, 1, 1), 404120);
}

TEST_F(MapChipTest, ChipZeroIsPaintedWholeAndNeverReshaped) {
    Paint(1, 3, 3, 1, 1, 0);
    // The four joined quarters stay although all neighbours are plain; a reshaped cell would read
    // 100000.
    EXPECT_EQ(Cell(0, 3, 3), 104444);
}

TEST_F(MapChipTest, TilesetChipsBecomeCellsAndAreNotReshaped) {
    // Literal chip numbers pass through the chip conversion: 8 becomes tile 32, cell 0.
    Paint(3, 1, 1, 2, 1, 8);
    EXPECT_EQ(Cell(2, 1, 1), 0);
    EXPECT_EQ(Cell(2, 2, 1), 0);
    EXPECT_EQ(Cell(2, 3, 1), kPlain);
}

TEST_F(MapChipTest, AreaIsClippedToTheMap) {
    // Ten columns from x 6 on a map 8 wide leave columns 6 and 7, and ten rows from y 4 leave rows
    // 4 and 5.
    Paint(1, 6, 4, 10, 10, 40);  // chip 40 -> tile 64 -> cell 32
    EXPECT_EQ(Cell(0, 6, 4), 32);
    EXPECT_EQ(Cell(0, 7, 5), 32);
    EXPECT_EQ(Cell(0, 5, 4), kPlain);
}

TEST_F(MapChipTest, VariableChipFollowsTheOldNumbering) {
    struct Case {
        int version;
        int utf8;
        int32_t expected;
    } cases[] = {{230, 1, 21}, {229, 1, 4}, {320, 0, 4}};
    for (const Case& c : cases) {
        // The cell is put back so that each pass shows its own result. A version below 230, or
        // texts that are not UTF-8 whatever the version, selects the old numbering for a chip
        // taken from a variable.
        g_WorldState.currentMap.mapData.layers[0][4][4] = kPlain;
        g_GameInfo.Values[15] = static_cast<int16_t>(c.version);
        g_GameInfo.TextsAreUtf8 = c.utf8;
        Set(5, 20);
        Paint(1, 4, 4, 1, 1, Var(5));
        int32_t v = Cell(0, 4, 4);
        // Chip 20 is autotile 21; raised to 36 it is tileset cell 4.
        EXPECT_EQ(v >= 100000 ? v / 100000 : v, c.expected) << c.version << " " << c.utf8;
    }
}

TEST_F(MapChipTest, InvalidArgumentsLeaveTheMapUnchanged) {
    const std::array<MapLayer, 3> before = Layers();
    const std::initializer_list<int32_t> bad[] = {
        {0, 1, 1, 1, 1, 3},  {4, 1, 1, 1, 1, 3},  {1, 8, 1, 1, 1, 3},   {1, 1, 6, 1, 1, 3},
        {1, -1, 1, 1, 1, 3}, {1, 1, -1, 1, 1, 3}, {1, 1, 1, 1, 1, 200},  // chip beyond the flag table
    };
    for (const auto& args : bad) {
        EventInterpreter context;
        Start(context, {Cmd(kCodeChangeMapChip, args)});
        Frame(context);
    }
    EXPECT_EQ(Layers(), before);
}

TEST_F(MapChipTest, ZeroSizeStillReshapesTheGrownArea) {
    g_WorldState.currentMap.mapData.layers[0][3][3] = 304444;  // a stale quarter code on the grown area's edge
    // Nothing is painted, as the leading 3 remains where chip 3 would give 4. The old cell merely
    // has its quarters computed again, and with plain tiles around it they become 0000.
    Paint(1, 3, 3, 0, 0, 3);
    EXPECT_EQ(Cell(0, 3, 3), 300000);
}

TEST_F(MapChipTest, TileModeOneAsksForTheTileCacheRebuild) {
    g_CoreState.runtime.chipSkipRebuild = 0;
    Paint(1, 1, 1, 1, 1, 3);
    EXPECT_EQ(g_CoreState.runtime.chipSkipRebuild, 0);
    // The second paint repeats the first, so the mode alone decides whether the rebuild is
    // requested.
    g_CoreState.systemState.ImageChipMode = 1;
    Paint(1, 1, 1, 1, 1, 3);
    EXPECT_EQ(g_CoreState.runtime.chipSkipRebuild, 1);
}

TEST_F(MapChipTest, LayerSmallerThanTheDeclaredMapIsNotOverrun) {
    // The settings still declare 8 by 6, so the limits have to come from the layer itself as well.
    // Cells beyond the layer count as joined, which gives cell (1, 1) the digits 0214.
    for (MapLayer& layer : g_WorldState.currentMap.mapData.layers) layer = MapLayer(2, 2, kPlain);
    Paint(1, 1, 1, 5, 5, 3);  // clipped to the one cell the layer has there
    EXPECT_EQ(Cell(0, 1, 1), 400214);
    EXPECT_EQ(Cell(0, 0, 0), kPlain);
    Paint(1, 4, 4, 1, 1, 0);  // inside the declared size, outside the layer
    EXPECT_EQ(Cell(0, 1, 1), 400214);
}

}  // namespace
