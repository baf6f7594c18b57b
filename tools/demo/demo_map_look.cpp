#include "tools/demo/demo_map_look.h"

#include "tools/demo/demo_images.h"

namespace {

constexpr int kTile = 32;
constexpr int kFrames = 3;
constexpr const char* kWaterFile = "MapChip/demo_water.png";

// Tile row 0 is open water, rows 1 to 4 water along a sandy shore. Each frame moves the ripples.
Canvas WaterAutotile() {
    Canvas c(kFrames * kTile, 5 * kTile);
    for (int frame = 0; frame < kFrames; ++frame)
        for (int row = 0; row < 5; ++row) {
            const int x0 = frame * kTile, y0 = row * kTile;
            c.Rect(x0, y0, kTile, kTile, 0xFF3C7DD9);
            for (int y = 4; y < kTile; y += 10) c.Rect(x0 + (frame * 5 + y) % 20, y0 + y, 10, 2, 0xFF8FC1FF);
            if (row > 0) {
                // A sandy rim around the tile, under the quarters that touch the shore.
                c.Rect(x0, y0, kTile, 3, 0xFFE6D08A), c.Rect(x0, y0 + kTile - 3, kTile, 3, 0xFFE6D08A);
                c.Rect(x0, y0, 3, kTile, 0xFFE6D08A), c.Rect(x0 + kTile - 3, y0, 3, kTile, 0xFFE6D08A);
            }
        }
    return c;
}

// Quarter digit: 0 inside the pond, 1 where the quarter's two outer neighbours are not all water.
int QuarterDigit(const MapLayer& layer, int x, int y, int dx, int dy, int water) {
    auto isWater = [&](int cx, int cy) {
        if (cx < 0 || cy < 0 || cx >= layer.Width() || cy >= layer.Height()) return true;
        return layer[static_cast<size_t>(cx)][cy] == water || layer[static_cast<size_t>(cx)][cy] / 100000 == 2;
    };
    return isWater(x + dx, y) && isWater(x, y + dy) && isWater(x + dx, y + dy) ? 0 : 1;
}

}  // namespace

bool AddDemoMapLook(GameDescription& game, const std::string& dataFolder) {
    if (game.tilesets.tilesets.empty() || game.maps.empty()) return false;
    game.tilesets.tilesets[0].imageFiles[1] = kWaterFile;
    game.tilesets.tilesets[0].tileFlags[1] = 0xF;  // water autotile: closed like the water tile
    MapLayer& ground = game.maps[0].map.layers[0];
    const MapLayer before = ground;
    for (int x = 0; x < ground.Width(); ++x)
        for (int y = 0; y < ground.Height(); ++y) {
            if (before[static_cast<size_t>(x)][y] != kWater) continue;
            const int digits =
                QuarterDigit(before, x, y, -1, -1, kWater) * 1000 + QuarterDigit(before, x, y, 1, -1, kWater) * 100 +
                QuarterDigit(before, x, y, -1, 1, kWater) * 10 + QuarterDigit(before, x, y, 1, 1, kWater);
            ground[static_cast<size_t>(x)][y] = 200000 + digits;
        }
    return WaterAutotile().Save(dataFolder + kWaterFile);
}
