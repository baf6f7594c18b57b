// Cost of drawing a 500 x 500 image-chip map, 95 % of its cells empty, at zoom 50, against the
// same view of a map whose lowest layer is full of tileset tiles, and against memcpy of a frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/map_tile_renderer.h"
#include "world/world_state.h"
#include "bench/memcpy_reference.h"
#include "tests/support/fresh_frame.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kTile = 32, kSide = 500;

void WriteSolidImage(const std::string& path, int w, int h, uint32_t argb) {
    const int image = CreateImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) SetImagePixel(image, x, y, argb ^ static_cast<uint32_t>((x + y) & 15));
    SaveImagePng(image, path);
    DeleteImage(image);
}

// chipMode: every twentieth cell a chip of one of eight images, the rest empty on all layers;
// otherwise the lowest layer full of tileset tiles and the upper layers empty.
void MakeMap(bool chipMode, const std::filesystem::path& folder) {
    SetFrameScreen(kWidth, kHeight, kTile);
    StartGraphics(kWidth, kHeight);
    StartFreshFrame();
    g_DataPath = folder.string() + "/";
    WriteSolidImage(g_DataPath + "tiles.png", 8 * kTile, 8 * kTile, 0xFF406080u);
    Game_SystemState& s = g_CoreState.systemState;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "chip" + std::to_string(i) + ".png";
        WriteSolidImage(g_DataPath + name, kTile, 2 * kTile, 0xFF000000u | static_cast<uint32_t>(0x203040 * (i + 1)));
        s.chipImageNames.resize(10), s.chipOffsetX.resize(10), s.chipOffsetY.resize(10);
        s.chipFrameCounts.resize(10, 2), s.chipFrameWaits.resize(10, 30);
        s.chipImageNames[static_cast<size_t>(i) + 2] = name;
    }
    s.ImageChipMode = chipMode ? 1 : 0;
    CurrentMap& map = g_WorldState.currentMap;
    map.mapData.settings.width = kSide;
    map.mapData.settings.height = kSide;
    for (auto& layer : map.mapData.layers) layer = MapLayer(kSide, kSide, 100000);
    uint32_t seed = 99;
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y) {
            seed = seed * 1103515245 + 12345;
            if (!chipMode) map.mapData.layers[0][static_cast<size_t>(x)][y] = static_cast<int32_t>(seed >> 10) % 64;
            else if ((seed >> 8) % 20 == 0)
                map.mapData.layers[(seed >> 4) % 3][static_cast<size_t>(x)][y] =
                    200000 + 100000 * static_cast<int32_t>((seed >> 12) % 8);
        }
    map.tileFlags.assign(32 + 64, 0);
    map.tilesetImageName = "tiles.png";
    map.zoomPercent = 50;
    map.zoomCenterX = kWidth / 2;
    map.zoomCenterY = kHeight / 2;
}

void DrawMap(MapTileRenderer& renderer) {
    renderer.rendererViewX = kSide / 2 * kTile;
    renderer.rendererViewY = kSide / 2 * kTile;
    g_CoreState.runtime.rendererValues[0] = -99999;
    renderer.DrawLayers(0, -1);
    renderer.DrawLayers(2, -1);
    ++g_WorldState.currentMap.frameCounter;
}

void BM_ChipMap(benchmark::State& state) {
    const bool chipMode = state.range(0) != 0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("chip_map_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    MakeMap(chipMode, folder);
    {
        MapTileRenderer renderer;
        MeasureFrameWork(state, kWidth, kHeight, [&] { DrawMap(renderer); });
    }
    ReleaseCachedGraphics();
    EndFreshFrame();
    ShutdownGraphics();
    std::filesystem::remove_all(folder);
}

}  // namespace

// Argument 1: the image-chip map; 0: the full tile map under the same view.
BENCHMARK(BM_ChipMap)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
