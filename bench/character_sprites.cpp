// Cost of drawing 300 character sprites of 32 x 48 with alpha on a 640 x 480 screen, 30 of them
// in a bush and 30 flashing (two passes each), against memcpy of one frame's bytes.
#include <benchmark/benchmark.h>

#include <deque>
#include <filesystem>

#include <unistd.h>

#include "platform/graphics.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/character_sprite.h"
#include "world/current_map.h"
#include "world/game_character.h"
#include "world/world_state.h"
#include "bench/memcpy_reference.h"
#include "tests/support/fresh_frame.h"

namespace {

// Builds a small scene once and hands MeasureFrameWork a callback that updates the sprites in it.
// The chip image goes to a temporary folder, and the data path and a 20 by 15 map are set in the
// program's globals before the characters are made. Graphics are shut down only after the
// characters and sprites are gone.
constexpr int kWidth = 640, kHeight = 480, kCount = 300;

// Three patterns by four directions of 32 x 48 cells: noisy colours, soft edges.
void WriteChip(const std::string& path) {
    int image = CreateImage(3 * 32, 4 * 48);
    uint32_t seed = 777;
    for (int y = 0; y < 4 * 48; ++y)
        for (int x = 0; x < 3 * 32; ++x) {
            seed = seed * 1103515245 + 12345;
            const int inX = x % 32, inY = y % 48;
            // The top four rows of a cell are clear across its width. Below them x decides: x = 37
            // gives inX = 5 and alpha 128, x = 42 gives inX = 10 and alpha 255.
            const uint32_t alpha = inX < 4 || inX >= 28 || inY < 4 ? 0 : inX < 8 || inX >= 24 ? 128 : 255;
            SetImagePixel(image, x, y, alpha << 24 | (seed & 0xFFFFFF));
        }
    SaveImagePng(image, path);
    DeleteImage(image);
}

void BM_CharacterSprites(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sprites_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    SetFrameScreen(kWidth, kHeight, 32);
    StartGraphics(kWidth, kHeight);
    StartFreshFrame();
    g_DataPath = folder.string() + "/";
    WriteChip(g_DataPath + "walker.png");
    g_GameInfo.Options[7] = 3;
    CurrentMap& map = g_WorldState.currentMap;
    map.mapData.settings.width = 20;
    map.mapData.settings.height = 15;
    map.mapData.layers[0] = MapLayer(20, 15, 0);
    map.mapData.layers[1] = MapLayer(20, 15, 100000);
    map.mapData.layers[2] = MapLayer(20, 15, 100000);
    map.tileFlags.assign(64, 0);
    map.tileFlags[33] = 0x40;
    for (int x = 0; x < 20; ++x) map.mapData.layers[0][static_cast<size_t>(x)][14] = 1;  // the lowest row is bush
    {
        // A deque does not move its elements in emplace_back, so the address given to each sprite
        // stays valid as more characters are added. Declared first, the characters also outlive
        // the sprites that point to them.
        std::deque<Game_Character> characters;
        std::deque<CharacterSprite> sprites;
        for (int i = 0; i < kCount; ++i) {
            Game_Character& c = characters.emplace_back();
            // 30 on the bush row, the rest spread over the screen.
            const int x = i < 30 ? 2 * (i % 20) : (i * 7) % 38, y = i < 30 ? 27 : (i * 3) % 26;
            c.SetCell(x, y);
            // The real position is set to 64 times the cell so that the two agree: i = 100 gives x
            // = 16, y = 14 and a real position of 1024, 896.
            c.realX = x * 64, c.realY = y * 64;
            c.SetGraphic("walker.png");
            c.direction = static_cast<int16_t>(2 + 2 * (i % 4));
            c.pattern = static_cast<int16_t>(i % 3);
            c.shadowIndex = {255};
            // This range starts where the bush row's ends, so no character is given both a bush
            // cell and a flash.
            if (i >= 30 && i < 60) {
                c.flashColor = (200 << 16) | (150 << 8) | 100;
                c.flashFrames = c.flashRemaining = 1000;
            }
            sprites.emplace_back(&c);
        }
        MeasureFrameWork(state, kWidth, kHeight, [&] {
            for (CharacterSprite& sprite : sprites) {
                // Brightness is drawing state shared by the sprites; resetting it keeps one
                // sprite's setting from tinting the next.
                SetDrawBrightness(255, 255, 255);
                sprite.Update();
            }
        });
    }
    ReleaseCachedGraphics();
    EndFreshFrame();
    ShutdownGraphics();
    std::filesystem::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_CharacterSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
