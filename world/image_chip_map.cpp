// Image-chip maps: cells drawn from a table of free-size chip images with offsets and frames,
// over a zoom-aware range whose rows skip runs of empty cells.
#include <algorithm>

#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/map_tile_renderer.h"
#include "world/world_state.h"

namespace {

constexpr int kMaxRangeCells = 150;

// The entry of a chip list, or `fallback` where the list is shorter.
int32_t EntryOr(const std::vector<int32_t>& list, size_t i, int32_t fallback) {
    return i < list.size() ? list[i] : fallback;
}

// Frames and waits below 1 count as 1: a chip always has a frame to show.
int32_t ChipFrameCount(size_t chip) { return std::max(1, EntryOr(g_CoreState.systemState.chipFrameCounts, chip, 1)); }
// Both counts are divisors in DrawChipRow's choice of frame, so the floor of 1 also prevents a
// division by zero.
int32_t ChipFrameWait(size_t chip) { return std::max(1, EntryOr(g_CoreState.systemState.chipFrameWaits, chip, 1)); }

// One axis of the range: first cell and end, from the zoom centre and the surface size.
void ChipAxis(int surface, int scale, int tile, int32_t zoom, int32_t centre, int extraBefore, int minOffset,
              int32_t& first, int32_t& end, int32_t& offset) {
    // With a 640 pixel surface, scale 1, tiles of 32 and zoom 100, the margins are m = 1 and q =
    // 3, so f = -1 and e = 20 + 3 = 23. Zoom 50 widens them to 2 and 6. Zoom must be at least 1
    // here, which ComputeChipDrawRange ensures.
    const int64_t z = std::min<int64_t>(zoom, 100), m = 100 / z, q = 300 / z;
    int64_t f = ((int64_t{zoom} - 100) * centre / tile) / zoom - m - extraBefore;
    int64_t e = ((int64_t{surface} / scale - centre) * 100 / zoom + centre) / tile + q;
    if (surface - (int64_t{tile} * zoom * e) / 100 + 32 >= 1) e += 1 + m;
    // On the same surface with zoom 10 and centre 320, f = -100 and e = 151, so the middle c = 25
    // gives -50 to 100; the last line then lowers the end to 99.
    if (e - f >= kMaxRangeCells) {
        const int64_t c = (e + f) / 2;
        f = c - kMaxRangeCells / 2, e = c + kMaxRangeCells / 2;
    }
    first = static_cast<int32_t>(std::clamp<int64_t>(f, INT32_MIN / 2, INT32_MAX / 2));
    offset = std::max(minOffset, -first);
    end = static_cast<int32_t>(std::min<int64_t>(first + kMaxRangeCells - 1, e));
}

}  // namespace

MapDrawRange ComputeChipDrawRange(const ChipRangeView& v) {
    MapDrawRange range{};
    const int scale = std::max(1, v.screenScale), tile = std::max(1, v.tileSize);
    const int32_t zoom = std::max(1, v.zoomPercent);
    ChipAxis(v.screenWidth, scale, tile, zoom, v.zoomCenterX, 0, 1, range.firstColumn, range.columnEnd,
             range.columnOffset);
    // Rows start 10 cells further out than columns, so a tall chip whose cell lies above the
    // screen is still drawn where its image reaches down into it.
    ChipAxis(v.screenHeight, scale, tile, zoom, v.zoomCenterY, 10, 2, range.firstRow, range.rowEnd, range.rowOffset);
    return range;
}

int32_t ChipNumberOfCell(int32_t value) {
    // DrawChipRow takes -1 as nothing to draw. Values below 100000 are shifted by 33, so 0 is chip
    // 33 and 5 is chip 38; larger ones keep only their hundred thousands, so 100001 is chip 1 and
    // 250000 is chip 2.
    if (value == 100000 || value == 104444) return -1;
    return value < 100000 ? value + 33 : value / 100000;
}

void MapTileRenderer::LoadImageChips() {
    Game_SystemState& s = g_CoreState.systemState;
    const size_t n = s.chipImageNames.size();
    chipImageHandles.assign(n, -1);
    chipFrameHandles.assign(n, {});
    s.chipPieceSizes.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const std::string& name = s.chipImageNames[i];
        // An image that did not load draws nothing, never another cached image.
        if (name.empty() || !LoadGraphicFile(1, ChipFrameCount(i), 0, name)) continue;
        // Its handles are kept below: the entry is never let go.
        const int entry = g_GraphicCache.names.at(name);
        KeepCachedGraphic(entry);
        const std::vector<int>& handles = g_GraphicCache.handles[static_cast<size_t>(entry)];
        int w = 0, h = 0;
        if (handles.size() > 1) GetImageSize(handles[1], w, h);
        // An image lower than its frame count has no frames to cut.
        if (w <= 0 || h <= 0) continue;
        chipImageHandles[i] = handles[0];
        chipFrameHandles[i].assign(handles.begin() + 1, handles.end());
        // Width and height share one number that DrawChip splits again: 64 by 96 is 640096. This
        // works only while the height is below 10000.
        s.chipPieceSizes[i] = w * 10000 + h;
    }
}

struct MapTileRenderer::ChipPass {
    int pass;
    int tile;
    int32_t width, height;
    MapDrawRange range;
};

MapDrawRange MapTileRenderer::ChipRange() const {
    int32_t* stored = g_CoreState.runtime.rendererValues;
    // -99999 in the first slot asks for a new range. Otherwise the stored one is used, so a change
    // of zoom, zoom centre, screen or tile size takes effect only once that mark is set again.
    if (stored[0] == -99999) {
        const CurrentMap& map = g_WorldState.currentMap;
        const MapDrawRange r = ComputeChipDrawRange({g_ScreenWidth, g_ScreenHeight, g_ScreenScale, g_TileSize,
                                                     map.zoomPercent, map.zoomCenterX, map.zoomCenterY});
        stored[0] = r.firstColumn, stored[1] = r.firstRow, stored[2] = r.columnEnd;
        stored[3] = r.rowEnd, stored[4] = r.columnOffset, stored[5] = r.rowOffset;
    }
    return {stored[0], stored[1], stored[2], stored[3], stored[4], stored[5]};
}

void MapTileRenderer::DrawImageChips(int pass, int row) {
    const CurrentMap& map = g_WorldState.currentMap;
    // Zoom 0 or below has no range to compute; nothing is drawn, as in the tile mode.
    if (map.zoomPercent <= 0) return;
    ChipPass view{pass, std::max(1, g_TileSize), map.GetWidth(), map.GetHeight(), {}};
    if (view.width <= 0 || view.height <= 0) return;
    // Pass 0 has to come first in a frame: it alone moves the view by the shake, empties the
    // resume grid and brings the skip grid up to date, and the later passes build on all three.
    if (pass == 0) {
        rendererViewX -= map.shakeOffsetX;
        rendererViewY -= map.shakeOffsetY;
        std::fill(chipResumeGrid_.begin(), chipResumeGrid_.end(), -1);
    }
    animCounter = map.frameCounter / 20;
    SetDrawBlendMode(BlendMode::None, 255);
    view.range = ChipRange();
    if (pass == 0) RebuildSkipGrid(view);
    const int32_t viewRow = rendererViewY / view.tile;
    if (pass == 1) {
        const int r = row - viewRow;
        if (r <= view.range.rowEnd) DrawChipRow(view, r);
        return;
    }
    for (int r = view.range.firstRow; r < view.range.rowEnd; ++r) {
        // DrawChipRow wraps row numbers, so on a map without a vertical loop, rows beyond the edge
        // would show the opposite side.
        if (!map.loopVertical && (viewRow + r < 0 || viewRow + r >= view.height)) continue;
        DrawChipRow(view, r);
    }
}

void MapTileRenderer::RebuildSkipGrid(const ChipPass& view) {
    const MapDrawRange& range = view.range;
    const int32_t ox = WrapInto(int64_t{rendererViewX / view.tile} + range.firstColumn, view.width);
    const int32_t oy = WrapInto(int64_t{rendererViewY / view.tile} + range.firstRow, view.height);
    // The grid is keyed by its wrapped corner cell alone. Whoever changes cells or the range's
    // size under the same corner must set chipSkipRebuild, or the old chains stay.
    if (!g_CoreState.runtime.chipSkipRebuild && ox == skipOriginX_ && oy == skipOriginY_) return;
    skipOriginX_ = ox, skipOriginY_ = oy;
    g_CoreState.runtime.chipSkipRebuild = 0;
    std::fill(skipGrid_.begin(), skipGrid_.end(), 0);
    const int32_t columns = range.columnEnd - range.firstColumn + 1, rows = range.rowEnd - range.firstRow + 1;
    const auto& layers = g_WorldState.currentMap.mapData.layers;
    // The chain wraps as the drawn cells do: a corner cell near the map's right or bottom edge
    // must not hide the cells the range shows from its left or top part.
    for (int32_t i = 0; i < std::min(rows, kGridSide); ++i) {
        const int32_t y = WrapInto(int64_t{oy} + i, view.height);
        const size_t base = static_cast<size_t>(i) * kGridSide;
        int32_t last = 0;
        for (int32_t j = 0; j < std::min(columns, kGridSide); ++j) {
            const int32_t x = WrapInto(int64_t{ox} + j, view.width);
            for (size_t layer = 0; layer < 3; ++layer) {
                const int32_t v = layers[layer][static_cast<size_t>(x)][y];
                if (v >= 100000 && v <= 199999) continue;
                // Each entry holds the next column to visit. With 25 columns and content at 3 and
                // 7, entry 0 holds 3, entry 3 holds 7 and entry 7 holds 25, which ends the row. A
                // second filled layer in one cell briefly points the entry at itself, until the
                // next write replaces it.
                skipGrid_[base + static_cast<size_t>(last)] = j;
                last = j;
            }
        }
        skipGrid_[base + static_cast<size_t>(last)] = columns;
    }
}

void MapTileRenderer::DrawChipRow(const ChipPass& view, int r) {
    const MapDrawRange& range = view.range;
    // The two grids count rows differently: with firstRow = 4 and rowOffset = 2, r = 4 is row 6 of
    // the resume grid but row 0 of the skip grid.
    const int g = r + range.rowOffset, skipRow = r - range.firstRow;
    if (g < 0 || g >= kGridSide || skipRow < 0 || skipRow >= kGridSide) return;
    const auto& layers = g_WorldState.currentMap.mapData.layers;
    const int32_t y = WrapInto(int64_t{rendererViewY / view.tile} + r, view.height);
    const int py = r * view.tile - rendererViewY % view.tile;
    const size_t chips = chipImageHandles.size();
    for (int c = range.firstColumn; c < range.columnEnd;) {
        const int column = c + range.columnOffset;
        if (column >= 0 && column < kGridSide) {
            int32_t& resume = chipResumeGrid_[static_cast<size_t>(g) * kGridSide + static_cast<size_t>(column)];
            const int32_t x = WrapInto(int64_t{rendererViewX / view.tile} + c, view.width);
            for (int layer = resume + 1; layer <= 2; ++layer) {
                const int32_t chip = ChipNumberOfCell(layers[static_cast<size_t>(layer)][static_cast<size_t>(x)][y]);
                if (chip < 0 || static_cast<size_t>(chip) >= chips || chipImageHandles[static_cast<size_t>(chip)] < 0)
                    continue;
                // A chip of a later pass stops the cell, and the layers above it wait too, so the
                // stacking order holds. The resume entry keeps the last layer drawn, and the next
                // pass goes on from the one after it.
                if (ClassOf(static_cast<size_t>(chip) + 1) > view.pass) break;
                resume = layer;
                const size_t i = static_cast<size_t>(chip);
                // With a wait of 10 and 4 frames, frameCounter 57 gives 5 % 4 = frame 1.
                const int32_t frame = g_WorldState.currentMap.frameCounter / ChipFrameWait(i) % ChipFrameCount(i);
                DrawChip(chip, frame, c * view.tile - rendererViewX % view.tile, py);
            }
        }
        const int skipColumn = c - range.firstColumn;
        const int32_t u = skipColumn < kGridSide
                              ? skipGrid_[static_cast<size_t>(skipRow) * kGridSide + static_cast<size_t>(skipColumn)]
                              : 0;
        // An entry that does not point ahead, such as 0, falls back to a step of one cell, so the
        // loop always moves on.
        c = u > skipColumn ? range.firstColumn + u : c + 1;
    }
}

void MapTileRenderer::DrawChip(int32_t chip, int32_t frame, int x, int y) const {
    const size_t i = static_cast<size_t>(chip);
    const std::vector<int32_t>& frames = chipFrameHandles[i];
    if (frame < 0 || static_cast<size_t>(frame) >= frames.size()) return;
    const Game_SystemState& s = g_CoreState.systemState;
    const int32_t offsetX = EntryOr(s.chipOffsetX, i, 0), offsetY = EntryOr(s.chipOffsetY, i, 0);
    const int32_t size = EntryOr(s.chipPieceSizes, i, 0), w = size / 10000, h = size % 10000;
    const int scale = std::max(1, g_ScreenScale);
    if (scale == 1 && g_WorldState.currentMap.zoomPercent == 100) {
        DrawImage(x + offsetX, y + offsetY, frames[static_cast<size_t>(frame)], true);
        return;
    }
    const double k = scale;
    // Offsets are added after scaling and to both corners, so they shift the chip without
    // stretching it: x = 32, w = 64 and offset 5 at scale 2 span 69 to 197 before the zoom.
    const ZoomedRect r =
        ZoomAboutCentre(x * k + offsetX, y * k + offsetY, (x + w) * k + offsetX, (y + h) * k + offsetY);
    if (r.x2 <= 0 || r.y2 <= 0 || r.x1 >= g_ScreenWidth || r.y1 >= g_ScreenHeight) return;
    DrawImageStretchedF(r.x1, r.y1, r.x2, r.y2, frames[static_cast<size_t>(frame)], true);
}
