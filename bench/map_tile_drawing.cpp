// Cost of drawing a 640 x 480 map with three full tile layers (base tiles below, autotiles in the
// middle, half-transparent base tiles on top) at tile size 32 and 16, unzoomed and at zoom 150,
// against memcpy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/map_tile_renderer.h"
#include "world/world_state.h"
#include "bench/memcpy_reference.h"
#include "tests/support/fresh_frame.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

void WriteNoiseImage(const std::string& path, int w, int h, bool holes) {
    int image = CreateImage(w, h);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            // With holes, the lower half of the image lets what lies below show through.
            const uint32_t alpha = holes && y >= h / 2 && (x / 4 + y / 4) % 3 == 0 ? 0 : 255;
            SetImagePixel(image, x, y, alpha << 24 | (seed & 0xFFFFFF));
        }
    SaveImagePng(image, path);
    DeleteImage(image);
}

// A map covering the screen with a margin, its tileset and autotile written to a fresh folder:
// opaque tiles below, autotiles in the middle, tiles with holes on top.
void MakeMap(int tile, const std::filesystem::path& folder) {
    SetFrameScreen(kWidth, kHeight, tile);
    StartGraphics(kWidth, kHeight);
    StartFreshFrame();
    g_DataPath = folder.string() + "/";
    WriteNoiseImage(g_DataPath + "tiles.png", 8 * tile, 8 * tile, true);
    WriteNoiseImage(g_DataPath + "water.png", 3 * tile, 5 * tile, true);
    const int w = kWidth / tile + 4, h = kHeight / tile + 4;
    CurrentMap& map = g_WorldState.currentMap;
    map.mapData.settings.width = w;
    map.mapData.settings.height = h;
    for (int layer = 0; layer < 3; ++layer) map.mapData.layers[static_cast<size_t>(layer)] = MapLayer(w, h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            map.mapData.layers[0][static_cast<size_t>(x)][y] = (x + y) % 64;
            map.mapData.layers[1][static_cast<size_t>(x)][y] = 200000 + (x % 5) * 1000 + (y % 5) * 100 + 23;
            map.mapData.layers[2][static_cast<size_t>(x)][y] = 32 + (x * 7 + y) % 32;
        }
    map.tileFlags.assign(32 + 64, 0);
    map.tilesetImageName = "tiles.png";
    map.autotileImageNames[0] = "water.png";
}

void DrawMap(MapTileRenderer& renderer) {
    renderer.rendererViewX = 8;
    renderer.rendererViewY = 8;
    g_CoreState.runtime.rendererValues[0] = -99999;
    renderer.DrawLayers(0, -1);
    renderer.DrawLayers(2, -1);
}

void BM_MapTiles(benchmark::State& state) {
    const int tile = static_cast<int>(state.range(0));
    const int zoom = static_cast<int>(state.range(1));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("map_tiles_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    MakeMap(tile, folder);
    g_WorldState.currentMap.zoomPercent = zoom;
    g_WorldState.currentMap.zoomCenterX = kWidth / 2;
    g_WorldState.currentMap.zoomCenterY = kHeight / 2;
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

BENCHMARK(BM_MapTiles)
    ->Args({32, 100})
    ->Args({16, 100})
    ->Args({32, 150})
    ->Args({16, 150})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
