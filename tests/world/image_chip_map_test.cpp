/*
 * Draws maps whose cells hold whole chip images and checks the back screen by single pixels and
 * reference pictures, beside two tests of the arithmetic for draw ranges and cell values. The
 * fixture writes small pictures to a temporary data folder, enters them in the chip table of
 * g_CoreState and leaves an empty map in g_WorldState. A test then fills cells, constructs a
 * MapTileRenderer, which loads the chip images at that moment, and draws through DrawFrame. Chips
 * and their files must therefore be in place before the renderer is built, while zoom, view and
 * frame counter may change between frames.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/map_tile_renderer.h"
#include "world/world_state.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/opaque_colours.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_tile.h"

namespace {

// With tiles of 16 pixels this shows 8 x 6 cells, fewer than the fixture's map has.
constexpr int kChipScreenW = 128, kChipScreenH = 96;
constexpr uint32_t kRock = 0xFF5070A0u;
// Four distinct colours, so that one centre pixel tells which frame was drawn.
constexpr uint32_t kLampFrames[4] = {0xFFD03030u, 0xFF30D030u, 0xFF3030D0u, 0xFFE0E040u};
// Cell values: the rock is chip 3, the lamp chip 38 (cell 5), the tree chip 2.
constexpr int32_t kEmpty = 100000, kRockCell = 300000, kLampCell = 5, kTreeCell = 200000;

TEST(ChipDrawRangeTest, ZoomWidensTheRangeWithinItsCap) {
    struct Case {
        int32_t zoom, firstColumn, columnEnd, firstRow, rowEnd, columnOffset, rowOffset;
    };
    // At zoom 50 the 640 pixels cover 40 columns of 32 pixels instead of 20, and the range grows
    // from 24 columns to 51. The offsets are the negated starts, so firstColumn + columnOffset is
    // 0.
    for (const Case& c : {Case{100, -1, 23, -11, 18, 1, 11}, Case{50, -12, 39, -19, 31, 12, 19}}) {
        const MapDrawRange r = ComputeChipDrawRange({640, 480, 1, 32, c.zoom, 320, 240});
        EXPECT_EQ(std::vector<int32_t>({r.firstColumn, r.columnEnd, r.firstRow, r.rowEnd, r.columnOffset, r.rowOffset}),
                  std::vector<int32_t>({c.firstColumn, c.columnEnd, c.firstRow, c.rowEnd, c.columnOffset, c.rowOffset}))
            << "zoom " << c.zoom;
    }
    // Zoom 20 alone would need 3200 / 16 = 200 columns and zoom 1 would need 4000, so these limits
    // hold only if the range is capped.
    for (int32_t zoom : {1, 5, 20}) {
        const MapDrawRange r = ComputeChipDrawRange({640, 480, 1, 16, zoom, 320, 240});
        EXPECT_LT(r.columnEnd - r.firstColumn, 150) << zoom;
        EXPECT_LT(r.rowEnd - r.firstRow, 150) << zoom;
    }
}

TEST(ChipNumberTest, CellValuesSelectChips) {
    struct Case {
        int32_t value, chip;
    };
    // Small values count up from chip 33, so 5 gives 38. 300000 / 100000 gives chip 3, but 100000
    // and 104444 mean no chip, while 100001 is chip 1.
    for (const Case& c :
         {Case{5, 38}, Case{0, 33}, Case{300000, 3}, Case{100000, -1}, Case{104444, -1}, Case{100001, 1}})
        EXPECT_EQ(ChipNumberOfCell(c.value), c.chip) << c.value;
}

class ImageChipMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameScreen(kChipScreenW, kChipScreenH, kTile);
        ASSERT_EQ(StartGraphics(kChipScreenW, kChipScreenH), 0);
        StartFreshFrame();
        // The old paths are kept before the globals are redirected, for TearDown to put back. The
        // new ones end in a slash because file names are appended directly.
        saved_ = {g_ExeFolder, g_DataPath};
        g_ExeFolder = temp_.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(temp_.path() / "Data");
        WriteImage("rock.png", kTile, kTile, [](int x, int y) { return x == 0 && y == 0 ? 0xFF101010u : kRock; });
        // The frames are stacked downwards: row 20 lies in frame 20 / 16 = 1.
        WriteImage("lamp.png", kTile, 4 * kTile, [](int, int y) { return kLampFrames[y / kTile]; });
        // A tree larger than its cell: a green crown over a brown trunk, drawn up and left of the cell.
        WriteImage("tree.png", 24, 40, [](int x, int y) {
            if (y < 24) return (x - 12) * (x - 12) + (y - 12) * (y - 12) < 120 ? 0xFF208040u : 0u;
            return x >= 9 && x < 15 ? 0xFF805020u : 0u;
        });
        g_CoreState.systemState.ImageChipMode = 1;
        // The size is held in the settings and again in the layers, so a test that changes one has
        // to change both.
        g_WorldState.currentMap.mapData.settings.width = 12;
        g_WorldState.currentMap.mapData.settings.height = 10;
        for (auto& layer : g_WorldState.currentMap.mapData.layers) layer = MapLayer(12, 10, kEmpty);
        g_WorldState.currentMap.tileFlags.assign(64, 0);
        g_WorldState.currentMap.zoomCenterX = kChipScreenW / 2, g_WorldState.currentMap.zoomCenterY = kChipScreenH / 2;
        SetChip(3, "rock.png", 0, 0, 1, 1);
        SetChip(38, "lamp.png", 0, 0, 4, 10);
        // The 24 x 40 tree overhangs its cell by 4 pixels on either side, and with 40 - 24 = 16
        // its trunk ends at the cell's lower edge.
        SetChip(2, "tree.png", -4, -24, 1, 1);
    }
    void TearDown() override {
        // Cached images are released while graphics still run.
        ReleaseCachedGraphics();
        EndFreshFrame();
        ShutdownGraphics();
        g_ExeFolder = saved_.first;
        g_DataPath = saved_.second;
        screen_.Restore();
    }

    template <class Paint>
    void WriteImage(const std::string& name, int w, int h, Paint paint) {
        const int image = CreateImage(w, h);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) SetImagePixel(image, x, y, paint(x, y));
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // Chip table entry i, as the map-setting command writes it.
    static void SetChip(size_t i, const std::string& name, int32_t x, int32_t y, int32_t frames, int32_t wait) {
        Game_SystemState& s = g_CoreState.systemState;
        // Lists only grow, so entries set earlier keep their values. Chip 38 stretches them to at
        // least 39 entries, with gaps filled by 1.
        for (auto* list : {&s.chipOffsetX, &s.chipOffsetY, &s.chipFrameCounts, &s.chipFrameWaits})
            if (list->size() <= i) list->resize(i + 1, 1);
        if (s.chipImageNames.size() <= i) s.chipImageNames.resize(i + 1);
        s.chipImageNames[i] = name;
        s.chipOffsetX[i] = x, s.chipOffsetY[i] = y, s.chipFrameCounts[i] = frames, s.chipFrameWaits[i] = wait;
    }
    static void SetCell(int layer, int x, int y, int32_t value) {
        // Layers are indexed by column first, then by row.
        g_WorldState.currentMap.mapData.layers[static_cast<size_t>(layer)][static_cast<size_t>(x)][y] = value;
    }
    static void DrawFrame(MapTileRenderer& renderer, int viewX = 0, int viewY = 0) {
        ClearDrawTarget(0);
        renderer.rendererViewX = viewX;
        renderer.rendererViewY = viewY;
        g_CoreState.runtime.rendererValues[0] = -99999;
        renderer.DrawLayers(0, -1);
        // The middle layer is drawn row by row between the other two, starting above the map and
        // ending below it.
        for (int row = -12; row < g_WorldState.currentMap.GetHeight() + 4; ++row) renderer.DrawLayers(1, row);
        renderer.DrawLayers(2, -1);
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }
    // Holds only at zoom 100 with the view on a tile boundary: cell (2, 2) is read at (40, 40).
    static uint32_t Centre(int tx, int ty) { return Pixel(tx * kTile + 8, ty * kTile + 8); }
    std::string Log() const { return ReadFileText(temp_.path() / "Game_ErrorLog.txt"); }

    TempFolder temp_;
    std::pair<std::string, std::string> saved_;
    SavedFrameScreen screen_;
};

TEST_F(ImageChipMapTest, ChipsAreDrawnWithOffsetsAtZoom100And50) {
    SetCell(0, 1, 1, kRockCell), SetCell(0, 2, 1, kRockCell), SetCell(0, 5, 3, kLampCell);
    SetCell(1, 3, 4, kTreeCell), SetCell(0, 3, 4, kRockCell), SetCell(2, 7, 5, kTreeCell);
    MapTileRenderer renderer;
    // One frame's size is packed as width * 10000 + height. The lamp's 64 pixel rows over 4 frames
    // give 16.
    EXPECT_EQ(g_CoreState.systemState.chipPieceSizes[38], 16 * 10000 + 16);
    EXPECT_EQ(g_CoreState.systemState.chipPieceSizes[2], 24 * 10000 + 40);
    DrawFrame(renderer);
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/chips_zoom100.png");
    EXPECT_EQ(Centre(1, 1), kRock);
    EXPECT_EQ(Centre(5, 3), kLampFrames[0]);
    // This is pixel (56, 52), 12 pixels above the top of cell (3, 4) at y 64.
    EXPECT_EQ(Pixel(3 * kTile - 4 + 12, 4 * kTile - 24 + 12), 0xFF208040u);  // the crown above the cell
    g_WorldState.currentMap.zoomPercent = 50;
    DrawFrame(renderer);
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/chips_zoom50.png");
    g_WorldState.currentMap.zoomPercent = 0;
    DrawFrame(renderer);
    // Zoom 0 draws no chips, so the cleared screen remains.
    EXPECT_EQ(Centre(1, 1), kBlack);
    // Extreme zooms and far zoom centres reach past the cell grids; what lies outside is not drawn.
    struct Far {
        int32_t zoom, x, y;
    };
    for (const Far& f : {Far{1, 64, 48}, Far{5, -3000, 9000}, Far{1000, 100000, -100000}, Far{30000, 64, 48}}) {
        g_WorldState.currentMap.zoomPercent = f.zoom, g_WorldState.currentMap.zoomCenterX = f.x,
        g_WorldState.currentMap.zoomCenterY = f.y;
        DrawFrame(renderer);
    }
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
}

TEST_F(ImageChipMapTest, FramesFollowTheFrameCounterAndTheirWait) {
    SetCell(0, 2, 2, kLampCell);
    MapTileRenderer renderer;
    struct Case {
        int32_t counter;
        int frame;
    };
    // The frame is counter / wait % count: 25 / 10 = 2, and 40 / 10 = 4 wraps to 0.
    for (const Case& c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{25, 2}, Case{39, 3}, Case{40, 0}}) {
        g_WorldState.currentMap.frameCounter = c.counter;
        DrawFrame(renderer);
        EXPECT_EQ(Centre(2, 2), kLampFrames[c.frame]) << "counter " << c.counter;
    }
    // Counts and waits of 0, and lists shorter than the names, count as one frame of one update.
    g_CoreState.systemState.chipFrameCounts[38] = 0;
    g_CoreState.systemState.chipFrameWaits[38] = 0;
    g_CoreState.systemState.chipFrameWaits.resize(3);
    MapTileRenderer zeros;
    // 77 / 1 % 1 = 0 selects the first colour; with four frames it would be 77 % 4 = 1.
    g_WorldState.currentMap.frameCounter = 77;
    DrawFrame(zeros);
    EXPECT_EQ(Centre(2, 2), 0xFFD03030u);
}

// The chain records which columns hold chips when it is built, and drawing visits only those.
// Cells filled later depend on a rebuild, which a new view cell or chipSkipRebuild brings about.
TEST_F(ImageChipMapTest, TheSkipChainPassesOverEmptyColumns) {
    // The chain starts at the range's corner cell: a view inside a larger map, so that the rows
    // on the screen have their chains.
    for (auto& layer : g_WorldState.currentMap.mapData.layers) layer = MapLayer(40, 30, kEmpty);
    g_WorldState.currentMap.mapData.settings.width = 40;
    g_WorldState.currentMap.mapData.settings.height = 30;
    const int viewX = 10 * kTile, viewY = 12 * kTile;  // map cell (10 + c, 12 + r) at screen cell (c, r)
    SetCell(0, 12, 14, kRockCell);
    MapTileRenderer renderer;
    DrawFrame(renderer, viewX, viewY);
    EXPECT_EQ(Centre(2, 2), kRock);
    // A chip painted without asking for a rebuild stays unseen while the view keeps its cell...
    SetCell(1, 15, 14, kRockCell);
    DrawFrame(renderer, viewX + 5, viewY);
    // The view moved 5 pixels within the same cell, so map column 15 would appear at screen column
    // 5, shifted left by 5.
    EXPECT_EQ(Pixel(5 * kTile + 8 - 5, 2 * kTile + 8), kBlack);
    EXPECT_EQ(Pixel(2 * kTile + 8 - 5, 2 * kTile + 8), kRock);
    // ...and appears once the view crosses a tile boundary, or when a rebuild is asked for.
    DrawFrame(renderer, viewX + kTile, viewY);
    // The view now starts at map column 11, which puts column 15 at screen column 4.
    EXPECT_EQ(Centre(4, 2), kRock);
    SetCell(2, 17, 14, kRockCell);
    DrawFrame(renderer, viewX + kTile, viewY);
    EXPECT_EQ(Centre(6, 2), kBlack);
    g_CoreState.runtime.chipSkipRebuild = 1;
    DrawFrame(renderer, viewX + kTile, viewY);
    EXPECT_EQ(Centre(6, 2), kRock);
    // The range's corner cell wraps to the map's last column at the left edge; the chain wraps
    // with the cells, so that the columns after it are still visited.
    SetCell(0, 0, 14, kRockCell), SetCell(0, 36, 14, kRockCell), SetCell(0, 1, 13, kRockCell);
    // Moving the view to another cell also rebuilds the chain, so these three new chips need no
    // request.
    DrawFrame(renderer, 0, viewY);
    EXPECT_EQ(Centre(0, 2), kRock);
    EXPECT_EQ(Centre(1, 1), kRock);
    EXPECT_EQ(Centre(5, 2), kBlack);
    DrawFrame(renderer, 34 * kTile, viewY);  // past the right edge the columns wrap
    EXPECT_EQ(Centre(2, 2), kRock);          // map column 36
    // Screen column 6 is map column 34 + 6 = 40, which wraps to 0 on a map 40 wide.
    EXPECT_EQ(Centre(6, 2), kRock);          // map column 0 again
    EXPECT_EQ(Centre(7, 1), kRock);
}

TEST_F(ImageChipMapTest, BadChipImagesDrawNothing) {
    // Two pixel rows shared by the 4 frames set below leave 2 / 4 = 0 rows for each.
    WriteImage("short.png", kTile, 2, [](int, int) { return kRock; });
    WriteFileText(temp_.path() / "Data" / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    SetChip(6, "gone.png", 0, 0, 1, 1);
    SetChip(7, "broken.png", 0, 0, 1, 1);
    SetChip(8, "short.png", 0, 0, 4, 1);  // lower than its frame count
    // These select chips 6 to 9; chip 9 has no image name in the table.
    SetCell(0, 1, 1, 600000), SetCell(0, 2, 1, 700000), SetCell(0, 3, 1, 800000), SetCell(0, 4, 1, 900000);
    SetCell(0, 5, 1, kRockCell);
    MapTileRenderer renderer;
    // Checked before the first draw, since loading happens when the renderer is constructed.
    for (size_t chip : {6, 7, 8}) EXPECT_EQ(renderer.chipImageHandles[chip], -1) << chip;
    DrawFrame(renderer);
    for (int x = 1; x <= 4; ++x) EXPECT_EQ(Centre(x, 1), kBlack) << x;
    // A good chip in the same row is still drawn after the bad ones.
    EXPECT_EQ(Centre(5, 1), kRock);
    EXPECT_NE(Log().find("gone.png"), std::string::npos) << Log();
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);
}

}  // namespace
