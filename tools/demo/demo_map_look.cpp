#include "tools/demo/demo_map_look.h"

#include <functional>

#include "commands/cmd_map_chip.h"
#include "tools/demo/demo_images.h"

namespace {

constexpr int kTile = 32;
constexpr int kFrames = 3;
constexpr int kDigits = 5;  // an autotile image holds one tile row per quarter digit
constexpr const char* kWaterFile = "MapChip/demo_water.png";
constexpr const char* kRugFile = "MapChip/demo_rug.png";
// Autotile slots of the tileset: slot n is drawn for the layer values (n + 1) x 100,000 + digits.
constexpr int kWaterSlot = 1, kRugSlot = 2;

// An edge of `width` pixels drawn along the sides of a quarter whose neighbour differs: digit 0
// on both outer sides, 1 on the left and right, 2 on the top and bottom, 3 at the corner only.
using Edge = std::function<void(Canvas&, int x, int y, int w, int h)>;
void DrawEdges(Canvas& c, int x0, int y0, int digit, int width, const Edge& edge) {
    if (digit == 0 || digit == 2) edge(c, x0, y0, kTile, width), edge(c, x0, y0 + kTile - width, kTile, width);
    if (digit == 0 || digit == 1) edge(c, x0, y0, width, kTile), edge(c, x0 + kTile - width, y0, width, kTile);
    if (digit == 3)
        for (int corner = 0; corner < 4; ++corner)
            edge(c, x0 + (corner % 2) * (kTile - width), y0 + (corner / 2) * (kTile - width), width, width);
}

// Open water with ripples that move each frame, and a sandy rim where the pond meets land.
Canvas WaterAutotile() {
    Canvas c(kFrames * kTile, kDigits * kTile);
    for (int frame = 0; frame < kFrames; ++frame)
        for (int digit = 0; digit < kDigits; ++digit) {
            const int x0 = frame * kTile, y0 = digit * kTile;
            c.Rect(x0, y0, kTile, kTile, 0xFF3C7DD9);
            for (int y = 4; y < kTile; y += 10) c.Rect(x0 + (frame * 5 + y) % 20, y0 + y, 10, 2, 0xFF8FC1FF);
            DrawEdges(c, x0, y0, digit, 3,
                      [](Canvas& to, int x, int y, int w, int h) { to.Rect(x, y, w, h, 0xFFE6D08A); });
        }
    return c;
}

// A rug of one piece however many tiles it covers: a dark border around a red field, the floor
// showing beyond its edge.
Canvas RugAutotile() {
    Canvas c(kTile, kDigits * kTile);
    for (int digit = 0; digit < kDigits; ++digit) {
        const int y0 = digit * kTile;
        c.Rect(0, y0, kTile, kTile, 0xFFC2185B);
        DrawEdges(c, 0, y0, digit, 6, [](Canvas& to, int x, int y, int w, int h) { to.Rect(x, y, w, h, 0xFF8E244D); });
        DrawEdges(c, 0, y0, digit, 2, [](Canvas& to, int x, int y, int w, int h) { to.Rect(x, y, w, h, 0xFFD7B377); });
    }
    return c;
}

// Turns the cells of `tile` on the ground layer into the autotile of `slot`, each quarter
// joined to its neighbours as the map-chip command joins them.
void MakeAutotile(MapLayer& ground, int tile, int slot) {
    const MapLayer before = ground;
    auto same = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= before.Width() || y >= before.Height()) return true;
        return before[static_cast<size_t>(x)][y] == tile;
    };
    for (int x = 0; x < ground.Width(); ++x)
        for (int y = 0; y < ground.Height(); ++y) {
            if (!same(x, y)) continue;
            bool neighbours[9];
            for (int i = 0; i < 9; ++i) neighbours[i] = same(x + i % 3 - 1, y + i / 3 - 1);
            ground[static_cast<size_t>(x)][y] = (slot + 1) * 100000 + ComposeTileId(neighbours);
        }
}

}  // namespace

bool AddDemoMapLook(GameDescription& game, const std::string& dataFolder) {
    if (game.tilesets.tilesets.empty() || game.maps.size() < 2) return false;
    Tileset& tileset = game.tilesets.tilesets[0];
    tileset.imageFiles[kWaterSlot] = kWaterFile;
    tileset.tileFlags[kWaterSlot] = 0xF;  // closed like the water tile
    tileset.imageFiles[kRugSlot] = kRugFile;
    tileset.tileFlags[kRugSlot] = 0;
    MakeAutotile(game.maps[0].map.layers[0], kWater, kWaterSlot);
    MakeAutotile(game.maps[1].map.layers[0], kRug, kRugSlot);
    return WaterAutotile().Save(dataFolder + kWaterFile) && RugAutotile().Save(dataFolder + kRugFile);
}
