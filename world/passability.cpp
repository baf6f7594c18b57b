// Where characters may stand and move: the tile flags of the three layers.
#include "world/current_map.h"

namespace {

constexpr int32_t kNoTile = -1;

// Any other direction gives 0, which matches no flag, so the side tests that use this bit are
// skipped.
int32_t DirectionBit(int direction) {
    switch (direction) {
        case 2: return kTileBlockDown;
        case 4: return kTileBlockLeft;
        case 6: return kTileBlockRight;
        case 8: return kTileBlockUp;
        default: return 0;
    }
}

// True when the quarter of (cx, cy) inside its tile is closed; a negative odd coordinate
// names no quarter.
bool QuarterClosed(int32_t flags, int32_t cx, int32_t cy) {
    // Bits by quarter: 0x8 top left, 0x4 top right, 0x2 bottom left, 0x1 bottom right. Cell (5, 2)
    // has remainders 1 and 0 and so tests 0x4.
    const int32_t px = cx % 2, py = cy % 2;
    if (px == 0) return (py == 1 && (flags & 0x2)) || (py == 0 && (flags & 0x8));
    if (px == 1) return (py == 0 && (flags & 0x4)) || (py == 1 && (flags & 0x1));
    return false;
}

// The topmost layer at or below `from` whose tile is not the empty cell; layer 0 otherwise.
int TopLayer(const CurrentMap& map, int32_t x, int32_t y, int from) {
    for (int layer = from; layer > 0; --layer) {
        if (map.GetTile(x, y, layer) != 0) return layer;
    }
    return 0;
}

}  // namespace

// Coordinates are half tiles. A character covers two cells side by side, x and x + 1, in the row y
// + 1, and both must let it stand.
bool CurrentMap::IsPassable(int32_t x, int32_t y, int direction, int stepMode, uint8_t isTall) const {
    const int32_t w2 = 2 * GetWidth(), h2 = 2 * GetHeight();
    // The last column is left out because x + 1 must also lie on the map: 20 tiles make 40 cells,
    // so x ends at 38.
    if (!loopHorizontal && (x < 0 || x >= w2 - 1)) return false;
    if (!loopVertical && (y < (isTall ? -1 : 0) || y >= h2 - 1)) return false;
    const int32_t ry = y + 1;
    const int32_t bit = DirectionBit(direction);
    for (int i = 0; i < 2; ++i) {
        const int32_t cx = x + i;
        for (int layer = TopLayer(*this, cx, ry, 2); layer >= 0;) {
            const int32_t tile = GetTile(cx, ry, layer);
            if (tile == kNoTile || static_cast<size_t>(tile) >= tileFlags.size()) return false;
            const int32_t f = tileFlags[static_cast<size_t>(tile)];
            if (f & kTileQuarter) {
                if (stepMode == 2 && (f & kTileClosed)) return false;
                if (QuarterClosed(f, cx, ry)) return false;
            } else {
                // At an odd x the two cells straddle a tile border. For x = 5 they are cells 5 and
                // 6, in tiles 2 and 3, so going right asks tile 2 for its right side and going
                // left asks tile 3 for its left side.
                const bool odd = x % 2 == 1;
                if (direction == 6 && i == 0 && (f & kTileBlockRight) && odd) return false;
                if (direction == 4 && i == 1 && (f & kTileBlockLeft) && odd) return false;
                // Step mode 1 minds a blocked side only in certain halves: down when y is even,
                // which puts y + 1 in the tile's lower half, and up when y is odd. Step mode 2
                // refuses in either half.
                if (stepMode == 1 && (f & bit)) {
                    if ((direction == 6 || direction == 4) && i == 0 && x % 2 == 0) return false;
                    if (direction == 2 && y % 2 == 0) return false;
                    if (direction == 8 && y % 2 == 1) return false;
                } else if (stepMode == 2 && (f & bit)) {
                    return false;
                }
                // All the closed bits must be set here; a tile with just some sides blocked can
                // still be stood on.
                if ((f & kTileClosed) == kTileClosed) return false;
            }
            // This tile settles the column unless it passes the question to the next non-empty
            // layer below. Layer 0 has nothing under it and ends the search.
            if (!(f & kTileTestBelow) || layer == 0) break;
            layer = TopLayer(*this, cx, ry, layer - 1);
        }
    }
    return true;
}

bool CurrentMap::IsCellPassable(int32_t x, int32_t y) const {
    if (!loopHorizontal && (x < 0 || x >= 2 * GetWidth())) return false;
    if (!loopVertical && (y < 0 || y >= 2 * GetHeight())) return false;
    for (int layer = TopLayer(*this, x, y, 2);;) {
        const int32_t f = FlagsOf(GetTile(x, y, layer));
        if ((f & kTileClosed) == kTileClosed) return false;
        // A quarter tile decides by its quarters unless it asks for the layer below first.
        if ((f & kTileQuarter) && !(f & kTileTestBelow)) return !QuarterClosed(f, x, y);
        // Either flag sends the search one layer down, where a closed tile can still refuse the
        // cell.
        if (!(f & kTileTestBelow) && !(f & kTileBelowDecides)) return true;
        if (layer == 0) return true;
        layer = TopLayer(*this, x, y, layer - 1);
    }
}

bool CurrentMap::IsCounterAt(int32_t x, int32_t y) const {
    if (mapId < 0) return false;
    // The cell itself comes first, so a count of 1 tests it alone; six cells add its left and
    // right neighbours and the three below.
    static constexpr int32_t kNeighbours[6][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, 1}, {-1, 1}, {1, 1}};
    const int cells = GameOption(8) == 1 ? 1 : 6;
    for (int layer = 2; layer >= 0; --layer) {
        for (int i = 0; i < cells; ++i) {
            if (FlagsOf(GetTile(x + kNeighbours[i][0], y + kNeighbours[i][1], layer)) & kTileCounter) return true;
        }
    }
    return false;
}

uint8_t CurrentMap::GetTileTag(int32_t x, int32_t y) const {
    if (mapId < 0) return 0;
    auto tagOf = [&](int32_t tile) -> int {
        const int tag = tile >= 0 && static_cast<size_t>(tile) < tileTags.size() ? tileTags[static_cast<size_t>(tile)]
                                                                                 : 0;
        // Untagged tiles rank below every tag, so tags 0 and 3 give 3, while two untagged cells
        // give -10000 and the next layer down is asked.
        return tag == 0 ? -10000 : tag;
    };
    for (int layer = 2; layer >= 0; --layer) {
        const int m = std::max(tagOf(GetTile(x, y + 1, layer)), tagOf(GetTile(x + 1, y + 1, layer)));
        if (m != -10000) return static_cast<uint8_t>(m);
    }
    return 0;
}
