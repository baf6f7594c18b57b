/*
 * Paints the demo's tileset and map chips into Canvas objects and saves each as a PNG.
 * WriteDemoImages runs DrawTile over one shared tileset canvas, while CharacterChip and ObjectChip
 * each build a canvas of three patterns across and four directions down. The painters work from
 * the top left corner of a cell, and later shapes cover earlier ones, so the order of the drawing
 * calls matters. Canvas clips at the edge of the image but not at a cell, so a shape that outgrows
 * its cell would spill into the next one.
 */
#include "tools/demo/demo_images.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/image_files.h"

namespace {

constexpr int kTile = 32;

// A small fixed noise so that grass and sand do not look flat.
int Noise(int x, int y) { return static_cast<int>((x * 73856093u ^ y * 19349663u) % 7u); }

void DrawTile(Canvas& c, int tile) {
    // Eight tiles make a row: kTable, number 10, lands in column 2 of row 1, at x0 = 64, y0 = 32.
    const int x0 = (tile % 8) * kTile, y0 = (tile / 8) * kTile;
    // Fills the tile, then dots roughly one pixel in seven. The noise takes image coordinates, not
    // tile ones, so grass under a tree is dotted differently from the plain grass tile.
    auto speckle = [&](uint32_t base, uint32_t dot) {
        c.Rect(x0, y0, kTile, kTile, base);
        for (int y = 0; y < kTile; ++y)
            for (int x = 0; x < kTile; ++x)
                if (Noise(x + x0, y + y0) == 0) c.Set(x0 + x, y0 + y, dot);
    };
    // There is no default case: a tile number without its own case stays fully transparent.
    switch (tile) {
        case kGrass: speckle(0xFF5DAE4B, 0xFF4A9A3A); break;
        case kPath: speckle(0xFFC9A86A, 0xFFB89558); break;
        case kWater:
            c.Rect(x0, y0, kTile, kTile, 0xFF3C7DD9);
            for (int row = 6; row < kTile; row += 10) c.Rect(x0 + 6, y0 + row, 12, 2, 0xFF8FC1FF);
            break;
        case kTree:
            speckle(0xFF5DAE4B, 0xFF4A9A3A);
            c.Rect(x0 + 13, y0 + 20, 6, 12, 0xFF6B4423);
            c.Disc(x0 + 16, y0 + 13, 11, 0xFF2E7D32);
            c.Disc(x0 + 12, y0 + 10, 4, 0xFF43A047);
            break;
        case kWall:
            c.Rect(x0, y0, kTile, kTile, 0xFF9E9E9E);
            for (int row = 0; row < kTile; row += 8) {
                c.Rect(x0, y0 + row, kTile, 1, 0xFF616161);
                // Upright joints shift by half a brick on every other course: row 0 has them at x
                // = 0 and 16, row 8 at x = 8 and 24.
                for (int col = (row / 8) % 2 * 8; col < kTile; col += 16) c.Rect(x0 + col, y0 + row, 1, 8, 0xFF616161);
            }
            break;
        case kFloor:
            c.Rect(x0, y0, kTile, kTile, 0xFFD7B377);
            for (int row = 0; row < kTile; row += 8) c.Rect(x0, y0 + row, kTile, 1, 0xFFB08A50);
            break;
        case kFlowers:
            speckle(0xFF5DAE4B, 0xFF4A9A3A);
            // (i * 11) % 22 is 0 for even i and 11 for odd i, so the flowers zigzag between y = 6
            // and y = 17.
            for (int i = 0; i < 5; ++i)
                c.Disc(x0 + 5 + i * 6, y0 + 6 + (i * 11) % 22, 2, i % 2 ? 0xFFFFEB3B : 0xFFE91E63);
            break;
        case kSand: speckle(0xFFF0D9A0, 0xFFE0C080); break;
        case kRoof:
            c.Rect(x0, y0, kTile, kTile, 0xFFB23A2E);
            for (int row = 4; row < kTile; row += 8) c.Rect(x0, y0 + row, kTile, 2, 0xFF8C2A20);
            break;
        case kDoor:
            c.Rect(x0, y0, kTile, kTile, 0xFF9E9E9E);
            c.Rect(x0 + 6, y0 + 4, 20, 28, 0xFF7B4A22);
            c.Disc(x0 + 21, y0 + 19, 2, 0xFFFFD54F);
            break;
        case kTable:
            c.Rect(x0, y0, kTile, kTile, 0xFFD7B377);
            c.Rect(x0 + 3, y0 + 8, 26, 14, 0xFF8D6E63);
            c.Rect(x0 + 5, y0 + 22, 3, 8, 0xFF5D4037);
            c.Rect(x0 + 24, y0 + 22, 3, 8, 0xFF5D4037);
            break;
        case kChest:
            c.Rect(x0, y0, kTile, kTile, 0xFFD7B377);
            c.Rect(x0 + 5, y0 + 10, 22, 16, 0xFFA1662F);
            c.Rect(x0 + 5, y0 + 15, 22, 2, 0xFF5D4037);
            c.Rect(x0 + 14, y0 + 14, 4, 5, 0xFFFFD54F);
            break;
        case kStairs:
            // Each step adds 0x10 to red, green and blue alike, from 0x75 up to 0xA5. No channel
            // overflows into its neighbour or the alpha.
            for (int step = 0; step < 4; ++step) c.Rect(x0, y0 + step * 8, kTile, 8, 0xFF757575 + step * 0x00101010);
            break;
        case kShelf:
            c.Rect(x0, y0, kTile, kTile, 0xFF6D4C41);
            // Three boards of books start at y = 3, 13 and 23; the last ends at y = 29, inside the
            // tile.
            for (int row = 3; row < kTile; row += 10)
                for (int b = 0; b < 6; ++b) c.Rect(x0 + 3 + b * 5, y0 + row, 3, 7, b % 2 ? 0xFF1E88E5 : 0xFFC62828);
            break;
        case kPot:
            c.Rect(x0, y0, kTile, kTile, 0xFFD7B377);
            c.Disc(x0 + 16, y0 + 19, 9, 0xFF8D5524);
            c.Rect(x0 + 11, y0 + 7, 10, 4, 0xFF6D3C14);
            break;
        case kRug:
            c.Rect(x0, y0, kTile, kTile, 0xFFD7B377);
            c.Rect(x0 + 2, y0 + 2, 28, 28, 0xFF8E244D);
            c.Rect(x0 + 6, y0 + 6, 20, 20, 0xFFC2185B);
            break;
    }
}

// Three patterns by four directions (down, left, right, up) of a simple figure, a tile wide and
// a tile and a half tall: a bush hides the lowest half tile of a chip, which is its legs. Seen
// from the side, the hair covers the back of the head, so each way it faces looks its own.
Canvas CharacterChip(uint32_t body, uint32_t hair) {
    // 48 pixels: the tunic ends at row 31 and the legs start at row 32, so the lowest 16 rows hold
    // nothing but legs.
    constexpr int kHeight = kTile * 3 / 2;
    Canvas c(3 * kTile, 4 * kHeight);
    for (int dir = 0; dir < 4; ++dir) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            const int x0 = pattern * kTile, y0 = dir * kHeight;
            // Only the sign of step is used. Pattern 1 stands with the legs at x = 11 and 17;
            // pattern 0 moves the right leg in to 16, pattern 2 the left leg in to 12.
            const int step = pattern == 1 ? 0 : (pattern == 0 ? -2 : 2);
            c.Rect(x0 + 11 + (step > 0 ? 1 : 0), y0 + kHeight - 16, 4, 15, 0xFF3E2723);  // legs
            c.Rect(x0 + 17 - (step < 0 ? 1 : 0), y0 + kHeight - 16, 4, 15, 0xFF3E2723);
            c.Rect(x0 + 9, y0 + 20, 14, 12, body);    // tunic, down to the legs
            c.Disc(x0 + 16, y0 + 12, 8, 0xFFFFCC99);  // head
            c.Rect(x0 + 8, y0 + 3, 17, 5, hair);
            if (dir == 0) {  // facing down: eyes
                c.Set(x0 + 13, y0 + 13, 0xFF000000);
                c.Set(x0 + 19, y0 + 13, 0xFF000000);
            } else if (dir == 3) {  // the back of the head
                // Covers the face drawn above, but sits one pixel higher than the head, so a thin
                // rim of skin still shows below the hair.
                c.Disc(x0 + 16, y0 + 11, 8, hair);
            } else {  // the side: an eye in front, the hair behind
                // Here dir is 1 or 2. Facing left puts the eye at x = 11 and the hair at 17 to 24;
                // facing right puts them at 21 and 8 to 15.
                const bool left = dir == 1;
                c.Set(x0 + (left ? 11 : 21), y0 + 13, 0xFF000000);
                c.Rect(x0 + (left ? 17 : 8), y0 + 3, 8, 13, hair);
            }
        }
    }
    return c;
}

// A thing that stands on the map: one drawing in every cell of a three-pattern, four-direction
// chip.
template <typename Draw>
Canvas ObjectChip(Draw draw) {
    Canvas c(3 * kTile, 4 * kTile);
    // Cells run left to right, then down: cell 7 is drawn at x = 32, y = 64.
    for (int cell = 0; cell < 12; ++cell) draw(c, (cell % 3) * kTile, (cell / 3) * kTile);
    return c;
}

// A wooden signpost with two arrows.
void Sign(Canvas& c, int x0, int y0) {
    // The post comes first so that the lower board covers it.
    c.Rect(x0 + 14, y0 + 12, 4, 20, 0xFF6B4423);
    c.Rect(x0 + 4, y0 + 4, 24, 8, 0xFFB08050);
    c.Rect(x0 + 6, y0 + 13, 22, 7, 0xFFB08050);
    for (int i = 0; i < 3; ++i) {
        // Each arrowhead is three columns 1, 3 and 5 pixels tall, growing from the tip and centred
        // on its shaft's row, 7 or 16.
        c.Rect(x0 + 7 + i, y0 + 7 - i, 1, 1 + 2 * i, 0xFF3E2723);    // left arrow
        c.Rect(x0 + 25 - i, y0 + 16 - i, 1, 1 + 2 * i, 0xFF3E2723);  // right arrow
    }
    c.Rect(x0 + 9, y0 + 7, 10, 1, 0xFF3E2723);
    c.Rect(x0 + 14, y0 + 16, 10, 1, 0xFF3E2723);
}

// A round bush in full bloom.
void BloomingBush(Canvas& c, int x0, int y0) {
    c.Disc(x0 + 16, y0 + 20, 11, 0xFF2E7D32);
    c.Disc(x0 + 11, y0 + 16, 6, 0xFF43A047);
    const int blooms[7][2] = {{9, 14}, {16, 11}, {23, 15}, {12, 22}, {20, 21}, {16, 17}, {25, 23}};
    for (int i = 0; i < 7; ++i) {
        c.Disc(x0 + blooms[i][0], y0 + blooms[i][1], 2, i % 2 ? 0xFFF090C0 : 0xFFFFFFFF);
        // The yellow centre has to follow the disc, which would paint over it.
        c.Set(x0 + blooms[i][0], y0 + blooms[i][1], 0xFFFFE040);
    }
}

}  // namespace

bool WriteDemoImages(const std::string& dataFolder) {
    // Two rows of eight hold exactly kDemoTileCount tiles. A seventeenth would fall below the
    // canvas and be clipped without an error, so more tiles need a taller canvas.
    Canvas tiles(8 * kTile, 2 * kTile);
    for (int tile = 0; tile < kDemoTileCount; ++tile) DrawTile(tiles, tile);
    bool ok = tiles.Save(dataFolder + "MapChip/demo_tiles.png");
    // Save stands before && ok, so one failed image does not keep the later ones from being
    // written.
    ok = CharacterChip(0xFF1565C0, 0xFF4E342E).Save(dataFolder + "CharaChip/hero.png") && ok;
    ok = CharacterChip(0xFF2E7D32, 0xFFFBC02D).Save(dataFolder + "CharaChip/villager.png") && ok;
    ok = CharacterChip(0xFF6A1B9A, 0xFFECEFF1).Save(dataFolder + "CharaChip/elder.png") && ok;
    ok = CharacterChip(0xFFF06292, 0xFF80DEEA).Save(dataFolder + "CharaChip/fairy.png") && ok;
    ok = ObjectChip(Sign).Save(dataFolder + kDemoSignChip) && ok;
    ok = ObjectChip(BloomingBush).Save(dataFolder + kDemoFlowerBedChip) && ok;
    return ok;
}
