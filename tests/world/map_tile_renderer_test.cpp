#include "world/map_tile_renderer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/reference_image.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_tile.h"

namespace {

constexpr int kTileScreenW = 128, kTileScreenH = 96;

// Base tiles: 1 red, 2 green, 3 blue (all opaque), 4 a yellow 6-pixel square in a clear tile,
// the rest grey shades. Each tile has a dark top-left pixel so that edges show.
constexpr uint32_t kRed = 0xFFC83232, kGreen = 0xFF32C832, kBlue = 0xFF3232C8, kYellow = 0xFFF0F032;

uint32_t BaseTileColor(int tile) {
    switch (tile) {
        case 1: return kRed;
        case 2: return kGreen;
        case 3: return kBlue;
        default: return 0xFF000000u | static_cast<uint32_t>(0x30 + 8 * tile) * 0x010101u;
    }
}

// An autotile image: `frames` tile columns, 5 tile rows; each quarter shows its tile row by
// its colour and its frame by a bright stripe whose width grows with the frame.
void PaintAutotile(int image, int frames) {
    static const uint32_t kRowColors[5] = {0xFF2060A0, 0xFF20A060, 0xFFA06020, 0xFF8020A0, 0xFFA0A0A0};
    for (int x = 0; x < frames * kTile; ++x)
        for (int y = 0; y < 5 * kTile; ++y) {
            const int frame = x / kTile, inX = x % (kTile / 2);
            SetImagePixel(image, x, y, inX <= frame ? 0xFFFFFFFF : kRowColors[y / kTile]);
        }
}

class MapTileRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetFrameScreen(kTileScreenW, kTileScreenH, kTile);
        ASSERT_EQ(StartGraphics(kTileScreenW, kTileScreenH), 0);
        StartFreshFrame();
        saved_ = {g_ExeFolder, g_DataPath};
        g_ExeFolder = temp_.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(temp_.path() / "Data");
        WriteBaseImage("tiles.png", 8 * kTile, 2 * kTile);
        WriteAutotile("water.png", 3);
        OpenMap(10, 8);
    }
    void TearDown() override {
        ReleaseCachedGraphics();
        EndFreshFrame();
        ShutdownGraphics();
        g_ExeFolder = saved_.first;
        g_DataPath = saved_.second;
        screen_.Restore();
    }

    void WriteBaseImage(const std::string& name, int width, int height) {
        int image = CreateImage(width, height);
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < height; ++y) {
                const int tile = (y / kTile) * 8 + x / kTile, inX = x % kTile, inY = y % kTile;
                uint32_t color = BaseTileColor(tile);
                if (tile == 4) color = (inX >= 5 && inX < 11 && inY >= 5 && inY < 11) ? kYellow : 0;
                if (inX == 0 && inY == 0) color = 0xFF101010;
                SetImagePixel(image, x, y, color);
            }
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    void WriteAutotile(const std::string& name, int frames) {
        int image = CreateImage(frames * kTile, 5 * kTile);
        PaintAutotile(image, frames);
        ASSERT_EQ(SaveImagePng(image, g_DataPath + name), 0);
        DeleteImage(image);
    }
    // A w x h map on tiles.png: layer 0 base tile 5, the upper layers empty autotile cells.
    static void OpenMap(int w, int h) {
        g_WorldState.currentMap.mapData.settings.width = w;
        g_WorldState.currentMap.mapData.settings.height = h;
        g_WorldState.currentMap.mapData.layers[0] = MapLayer(w, h, 5);
        g_WorldState.currentMap.mapData.layers[1] = MapLayer(w, h, 100000);
        g_WorldState.currentMap.mapData.layers[2] = MapLayer(w, h, 100000);
        g_WorldState.currentMap.tileFlags.assign(64, 0);
        g_WorldState.currentMap.tilesetImageName = "tiles.png";
        g_WorldState.currentMap.autotileImageNames[0] = "water.png";
    }
    static void SetTile(int layer, int x, int y, int32_t value) {
        g_WorldState.currentMap.mapData.layers[static_cast<size_t>(layer)][static_cast<size_t>(x)][y] = value;
    }
    // One frame of the three passes, pass 1 for every row in view, on a black screen.
    static void DrawFrame(MapTileRenderer& renderer, int viewX = 0, int viewY = 0) {
        ClearDrawTarget(0);
        renderer.rendererViewX = viewX;
        renderer.rendererViewY = viewY;
        g_CoreState.runtime.rendererValues[0] = -99999;
        renderer.DrawLayers(0, -1);
        for (int row = -2; row < g_WorldState.currentMap.GetHeight() + 2; ++row) renderer.DrawLayers(1, row);
        renderer.DrawLayers(2, -1);
    }
    static uint32_t Pixel(int x, int y) { return GetImagePixel(GetBackScreen(), x, y); }
    // The centre pixel and a pixel near the edge of tile (tx, ty) at view 0.
    static uint32_t Centre(int tx, int ty) { return Pixel(tx * kTile + 8, ty * kTile + 8); }
    static uint32_t Edge(int tx, int ty) { return Pixel(tx * kTile + 2, ty * kTile + 2); }
    std::string Log() const { return ReadFileText(temp_.path() / "Game_ErrorLog.txt"); }

    TempFolder temp_;
    std::pair<std::string, std::string> saved_;
    SavedFrameScreen screen_;
};

TEST(MapDrawRangeTest, CoversTheScreenWithAMargin) {
    struct Case {
        int w, h, scale, tile, columnEnd, rowEnd;
    };
    for (const Case& c : {Case{640, 480, 1, 32, 21, 16}, Case{640, 480, 2, 16, 22, 17}, Case{800, 600, 1, 48, 18, 14},
                          Case{640, 480, 1, 40, 17, 13}}) {
        const MapDrawRange range = ComputeMapDrawRange(c.w, c.h, c.scale, c.tile);
        EXPECT_EQ(range.firstColumn, -1);
        EXPECT_EQ(range.firstRow, -1);
        EXPECT_EQ(range.columnEnd, c.columnEnd) << c.w << "x" << c.h << " tile " << c.tile;
        EXPECT_EQ(range.rowEnd, c.rowEnd) << c.w << "x" << c.h << " tile " << c.tile;
    }
}

TEST(AutotileCellTest, DigitsPickTileRowsAndFramesPickColumns) {
    const AutotileCell cell = SplitAutotileCell(201234);
    EXPECT_EQ(cell.code, 2);
    EXPECT_EQ(std::vector<int>(cell.digits, cell.digits + 4), (std::vector<int>{1, 2, 3, 4}));
    // Three frames: six quarter pieces per piece row, two piece rows per tile row.
    EXPECT_EQ(AutotileQuarterPiece(0, 0, 3, 0), 1);
    EXPECT_EQ(AutotileQuarterPiece(1, 0, 3, 0), 2);
    EXPECT_EQ(AutotileQuarterPiece(2, 0, 3, 0), 7);
    EXPECT_EQ(AutotileQuarterPiece(3, 4, 3, 2), 9 * 6 + 6);
}

TEST_F(MapTileRendererTest, LayersComeOutBelowBetweenAndAboveByDrawClass) {
    g_WorldState.currentMap.tileFlags[32 + 2] = 0x100;              // green: with the characters, row by row
    g_WorldState.currentMap.tileFlags[32 + 3] = 0x10;               // blue: above the characters
    SetTile(0, 1, 1, 1), SetTile(1, 1, 1, 3), SetTile(2, 1, 1, 4);  // red, blue over it, yellow on top
    SetTile(0, 3, 2, 2);                                            // green on the lowest layer
    MapTileRenderer renderer;
    g_CoreState.runtime.rendererValues[0] = -99999;
    renderer.DrawLayers(0, -1);
    EXPECT_EQ(Centre(1, 1), kRed);  // only the lowest layer below the characters
    EXPECT_EQ(Centre(3, 2), 0xFF000000u);
    renderer.DrawLayers(1, 1);  // another row leaves the green tile waiting
    EXPECT_EQ(Centre(3, 2), 0xFF000000u);
    renderer.DrawLayers(1, 2);
    EXPECT_EQ(Centre(3, 2), kGreen);
    EXPECT_EQ(Centre(1, 1), kRed);  // the blue layer waits for the top pass
    renderer.DrawLayers(2, -1);
    EXPECT_EQ(Edge(1, 1), kBlue);
    EXPECT_EQ(Centre(1, 1), kYellow);  // layer 2 after layer 1
    EXPECT_EQ(Centre(3, 2), kGreen);   // nothing is drawn twice
}

TEST_F(MapTileRendererTest, AutotilesAnimateEveryTwentyUpdates) {
    for (int x = 2; x < 6; ++x)
        for (int y = 1; y < 5; ++y) SetTile(1, x, y, 200000 + (x - 2) * 1000 + (y - 1) * 100 + 12);
    SetTile(0, 0, 0, 1), SetTile(0, 9, 7, 3);
    MapTileRenderer renderer;
    EXPECT_EQ(renderer.autotileFrames[0], 3);
    DrawFrame(renderer);
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/tiles_frame0.png");
    const std::vector<uint32_t> first = GetImagePixels(GetBackScreen());
    g_WorldState.currentMap.frameCounter = 20;
    DrawFrame(renderer);
    ExpectImageMatchesReference(GetBackScreen(), "world/reference/tiles_frame1.png");
    g_WorldState.currentMap.frameCounter = 60;  // the fourth step wraps to the first frame
    DrawFrame(renderer);
    EXPECT_EQ(GetImagePixels(GetBackScreen()), first);
}

TEST_F(MapTileRendererTest, ZoomAndScaleMoveTilesAboutTheCentre) {
    SetTile(0, 2, 2, 1), SetTile(0, 3, 2, 2), SetTile(0, 2, 3, 3), SetTile(1, 3, 3, 200000);
    g_WorldState.currentMap.zoomCenterX = 48, g_WorldState.currentMap.zoomCenterY = 40;
    struct Case {
        int zoom, subPixel, scale;
        const char* file;
    };
    for (const Case& c :
         {Case{150, 0, 1, "zoom150.png"}, Case{50, 0, 1, "zoom50.png"}, Case{150, 1, 1, "zoom150_subpixel.png"},
          Case{50, 1, 1, "zoom50_subpixel.png"}, Case{100, 0, 2, "doubled.png"}}) {
        g_WorldState.currentMap.zoomPercent = c.zoom;
        g_CoreState.systemState.SubPixelDrawing = c.subPixel;
        g_ScreenScale = c.scale;
        MapTileRenderer renderer;
        // The second frame draws the stretched pieces kept while the zoom holds.
        for (int frame = 0; frame < 2; ++frame) {
            DrawFrame(renderer);
            ExpectImageMatchesReference(GetBackScreen(), std::string("world/reference/") + c.file);
        }
    }
    g_WorldState.currentMap.zoomPercent = 0;
    g_ScreenScale = 1;
    MapTileRenderer renderer;
    DrawFrame(renderer);
    EXPECT_EQ(Centre(2, 2), 0xFF000000u);
}

TEST_F(MapTileRendererTest, LoopingMapWrapsAcrossItsEdges) {
    SetTile(0, 9, 0, 1), SetTile(0, 0, 7, 2);
    MapTileRenderer renderer;
    DrawFrame(renderer, -kTile, 0);
    EXPECT_EQ(Centre(0, 0), 0xFF000000u);  // no column left of the map without looping
    g_WorldState.currentMap.loopHorizontal = 1;
    g_WorldState.currentMap.loopVertical = 1;
    DrawFrame(renderer, -kTile, -kTile);
    EXPECT_EQ(Centre(0, 1), kRed);       // the last column left of the first
    EXPECT_EQ(Centre(1, 0), kGreen);     // the last row above the first
    DrawFrame(renderer, -kTile - 4, 0);  // a part tile: the remainder shifts the map right
    EXPECT_EQ(Pixel(4 + 8, 8), kRed);
}

TEST_F(MapTileRendererTest, ShakeMovesTheLayers) {
    SetTile(0, 2, 2, 1);
    g_WorldState.currentMap.shakeOffsetX = 5;
    MapTileRenderer renderer;
    DrawFrame(renderer);
    EXPECT_EQ(Pixel(2 * kTile + 5 + 1, 2 * kTile + 8), kRed);
    EXPECT_NE(Pixel(2 * kTile + 2, 2 * kTile + 8), kRed);
}

TEST_F(MapTileRendererTest, AutotileWiderThanItsFramesKeepsItsQuarters) {
    // Half a tile more than three frames: the spare piece column must not shift the quarter rows.
    int image = CreateImage(3 * kTile + kTile / 2, 5 * kTile);
    PaintAutotile(image, 3);
    ASSERT_EQ(SaveImagePng(image, g_DataPath + "wide.png"), 0);
    DeleteImage(image);
    for (int x = 1; x < 5; ++x) SetTile(1, x, 2, 201234 + (x % 2) * 3030);
    g_WorldState.currentMap.frameCounter = 20;
    MapTileRenderer exact;
    DrawFrame(exact);
    const std::vector<uint32_t> want = GetImagePixels(GetBackScreen());
    g_WorldState.currentMap.autotileImageNames[0] = "wide.png";
    MapTileRenderer wide;
    EXPECT_EQ(wide.autotileFrames[0], 3);
    DrawFrame(wide);
    EXPECT_EQ(GetImagePixels(GetBackScreen()), want);
}

TEST_F(MapTileRendererTest, TileInfoDescribesTheAutotileUnderAPosition) {
    SetTile(1, 2, 3, 201234);
    MapTileRenderer renderer;
    g_WorldState.currentMap.frameCounter = 45;
    DrawFrame(renderer);
    struct Case {
        int kind, x, y, perQuarter, want;
    };
    for (const Case& c : {Case{0, 4, 6, 0, 2345}, Case{0, 5, 7, 1, 5}, Case{0, 5, 6, 1, 3}, Case{1, 4, 6, 0, 3},
                          Case{2, 4, 6, 0, 3}, Case{3, 4, 6, 0, -1}, Case{3, 5, 7, 1, 9 * 6 + 2 * 2 + 2},
                          Case{4, 4, 6, 0, 60}, Case{5, 4, 6, 0, 1}, Case{9, 4, 6, 0, 9}}) {
        EXPECT_EQ(renderer.GetTileInfo(c.kind, 1, c.x, c.y, 1, c.perQuarter), c.want) << "kind " << c.kind;
    }
}

TEST_F(MapTileRendererTest, NegativeCellStopsTheGameWithAReport) {
    SetTile(0, 3, 2, -5);
    MapTileRenderer renderer;
    DrawFrame(renderer);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_WorldState.currentMap.loadFailed, 1);
    EXPECT_NE(Log().find("-5"), std::string::npos) << Log();
    EXPECT_EQ(Centre(0, 0), BaseTileColor(5));  // what lay before the damaged cell was drawn
}

TEST_F(MapTileRendererTest, BadImagesAreReportedAndWhatCanBeDrawnIsDrawn) {
    WriteBaseImage("narrow.png", 5 * kTile, kTile);
    int thin = CreateImage(kTile / 2, 5 * kTile);
    ASSERT_EQ(SaveImagePng(thin, g_DataPath + "sliver.png"), 0);
    DeleteImage(thin);
    WriteFileText(temp_.path() / "Data" / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    struct Case {
        std::string base, autotile;
        uint32_t centre;
        bool report;
    };
    for (const Case& c :
         {Case{"narrow.png", "water.png", BaseTileColor(3), true},  // tile 3 still in the image
          Case{"missing.png", "water.png", 0xFF000000u, true}, Case{"broken.png", "water.png", 0xFF000000u, true},
          Case{"tiles.png", "sliver.png", BaseTileColor(3), true}, Case{"", "water.png", 0xFF000000u, false}}) {
        ReleaseCachedGraphics();
        std::filesystem::remove(temp_.path() / "Game_ErrorLog.txt");
        OpenMap(10, 8);
        g_WorldState.currentMap.tilesetImageName = c.base;
        g_WorldState.currentMap.autotileImageNames[0] = c.autotile;
        SetTile(0, 1, 1, 3), SetTile(1, 2, 1, 200000), SetTile(0, 6, 0, 7);
        MapTileRenderer renderer;
        DrawFrame(renderer);
        EXPECT_EQ(Centre(1, 1), c.centre) << c.base;
        EXPECT_EQ(!Log().empty(), c.report) << c.base << " " << c.autotile << Log();
        EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run) << c.base;
        // A slot without a frame counts as absent: nothing drawn, the query has a frame to name.
        if (c.autotile == "sliver.png") {
            EXPECT_EQ(renderer.autotilePresent[0], 0);
            EXPECT_EQ(Centre(2, 1), BaseTileColor(5));
        } else if (c.base.empty()) {
            EXPECT_NE(Centre(2, 1), 0xFF000000u);  // autotiles draw without base tiles
        }
    }
}

}  // namespace
