// Cost of one whole frame (update and draw pass) of a 640 x 480 village map with three tile
// layers, 50 walking characters and a screen tone, against the 16.7 ms of a frame and against
// memcpy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/world_state.h"
#include "game/game_scene.h"
#include "bench/memcpy_reference.h"
#include "tests/support/fresh_frame.h"

namespace {

// The map is 30 x 24 tiles of 32 pixels, 960 x 768 in all, so it is larger than the 640 x 480
// screen, which shows 20 x 15 tiles.
constexpr int kWidth = 640, kHeight = 480, kTile = 32, kMapW = 30, kMapH = 24, kCharacters = 50;

// Tiles of flat shades with a light edge, the lower half of every second tile see-through.
void WriteTiles(const std::string& path) {
    int image = CreateImage(8 * kTile, 4 * kTile);
    for (int y = 0; y < 4 * kTile; ++y)
        for (int x = 0; x < 8 * kTile; ++x) {
            const int tile = (y / kTile) * 8 + x / kTile;
            const bool clear = tile % 2 == 1 && y % kTile >= kTile / 2;
            // The last tile, 31, gets 0x30 + 155 = 203, which still fits a byte, so the
            // multiplication repeats one grey value in red, green and blue without a carry between
            // them. More tiles or a bigger step could break that.
            const uint32_t shade = static_cast<uint32_t>(0x30 + 5 * tile) * 0x010101u;
            SetImagePixel(image, x, y, clear ? 0 : 0xFF000000u | (x % kTile == 0 ? 0xA0A0A0u : shade));
        }
    SaveImagePng(image, path);
    DeleteImage(image);
}

// Three patterns by four directions of 32 x 32 figures with soft edges.
void WriteChip(const std::string& path) {
    int image = CreateImage(3 * kTile, 4 * kTile);
    for (int y = 0; y < 4 * kTile; ++y)
        for (int x = 0; x < 3 * kTile; ++x) {
            const int inX = x % kTile;
            // Across a 32-pixel cell, columns 10 to 21 are opaque, 8, 9, 22 and 23 half covered,
            // and the rest empty, so drawing a figure involves all three kinds of pixel.
            const uint32_t alpha = inX < 8 || inX >= 24 ? 0 : inX < 10 || inX >= 22 ? 128 : 255;
            // Red grows by 4 a row from 0x20 to 156 at row 31, so the sum never spills into the
            // alpha byte.
            SetImagePixel(image, x, y, alpha << 24 | (0x204080u + static_cast<uint32_t>(y % kTile) * 0x040000u));
        }
    SaveImagePng(image, path);
    DeleteImage(image);
}

void MakeVillage() {
    CurrentMap& map = g_WorldState.currentMap;
    map.mapData.settings.width = kMapW;
    map.mapData.settings.height = kMapH;
    map.mapData.layers[0] = MapLayer(kMapW, kMapH, 0);
    map.mapData.layers[1] = MapLayer(kMapW, kMapH, 100000);
    map.mapData.layers[2] = MapLayer(kMapW, kMapH, 100000);
    for (int x = 0; x < kMapW; ++x)
        for (int y = 0; y < kMapH; ++y) {
            map.mapData.layers[0][static_cast<size_t>(x)][y] = (x * 3 + y) % 8;
            // Cells that fail the test keep 100000, the empty value. This one picks every fifth
            // cell of a row, with tile 9 in even columns and 10 in odd ones.
            if ((x + 2 * y) % 5 == 0) map.mapData.layers[1][static_cast<size_t>(x)][y] = 9 + (x % 2);
            if ((x * y) % 7 == 3) map.mapData.layers[2][static_cast<size_t>(x)][y] = 17;
        }
    // The flags of tile n sit at index 32 + n, so the 32 tiles of the image need 64 entries.
    map.tileFlags.assign(32 + 32, 0);
    map.tileFlags[32 + 9] = map.tileFlags[32 + 10] = 0x100;  // fences between the characters
    map.tileFlags[32 + 17] = 0x10;                           // roofs above them
    map.tilesetImageName = "tiles.png";
    for (int i = 0; i < kCharacters; ++i) {
        MapEventDef definition;
        definition.eventId = i;
        definition.x = (i * 7) % 20;
        // Both coordinates stay within the first 20 x 15 tiles, one screenful. Adding i / 20 keeps
        // start cells distinct: characters 0, 20 and 40 share column 0 but get rows 0, 1 and 2,
        // where i * 3 alone would put all three on row 0.
        definition.y = (i * 3 + i / 20) % 15;
        EventPage page;
        page.graphicFile = "walker.png";
        page.route.settings = {2, 2, 3, 6, 0x02, 0x1};  // random walk
        definition.pages = {page};
        definition.pageCount = 1;
        map.mapData.events.push_back(definition);
    }
    map.events.clear();
    // A separate loop, because push_back may move the definitions in memory while the list is
    // still growing.
    for (const MapEventDef& definition : map.mapData.events) map.events.emplace_back(map.mapId, definition);
}

// Google Benchmark may call this several times while it settles the iteration count, so each call
// builds its own set-up and takes it down again.
void BM_MapFrame(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("map_frame_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    SetFrameScreen(kWidth, kHeight, kTile);
    StartGraphics(kWidth, kHeight);
    StartFreshFrame();
    g_DataPath = folder.string() + "/";
    WriteTiles(g_DataPath + "tiles.png");
    WriteChip(g_DataPath + "walker.png");
    g_GameInfo.Options[1] = 4;
    g_GameInfo.Options[7] = 3;
    MakeVillage();
    g_CoreState.systemState.screenTone[0] = -60, g_CoreState.systemState.screenTone[1] = -30,
    g_CoreState.systemState.screenTone[2] = 20;
    {
        // The inner block destroys the scene before the cached images are released and graphics
        // shut down.
        auto scene = std::make_unique<GameScene>();
        MeasureFrameWork(state, kWidth, kHeight, [&] {
            // Set anew before every frame so that each measured one includes the draw pass.
            scene->pacing.drawThisFrame = true;
            scene->Frame();
        });
    }
    ReleaseCachedGraphics();
    EndFreshFrame();
    ShutdownGraphics();
    std::filesystem::remove_all(folder);
}

}  // namespace

// In this unit the 16.7 ms of a frame read as 16,700.
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
