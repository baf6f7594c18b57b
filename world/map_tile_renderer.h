#pragma once
// Draws the three tile layers of the current map in three passes: pass 0 below the characters,
// pass 1 one tile row at a time between them, pass 2 above them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a cell value of a tile layer draws.
struct AutotileCell {
    int32_t code = 0;                  // value / 100000: 1 empty, 2-32 autotile slot code - 2
    int32_t digits[4] = {0, 0, 0, 0};  // quarter rows: top-left, top-right, bottom-left, bottom-right
};
AutotileCell SplitAutotileCell(int32_t value);

// Quarter piece number (from 1) of an autotile image with `frames` columns of tiles: quarter q
// (0 top-left .. 3 bottom-right) of tile row `digit` in animation frame `frame`.
int32_t AutotileQuarterPiece(int quarter, int32_t digit, int32_t frames, int32_t frame);

// A piece's rectangle in surface pixels moved away from the map's zoom centre by the map zoom.
struct ZoomedRect {
    double x1, y1, x2, y2;
};
ZoomedRect ZoomAboutCentre(double x1, double y1, double x2, double y2);

// The visible cells of one frame, shared by its passes (the run-time record's rendererValues).
struct MapDrawRange {
    int32_t firstColumn, firstRow, columnEnd, rowEnd, columnOffset, rowOffset;
};
// The tile-mode range for the screen size, scale and tile size.
MapDrawRange ComputeMapDrawRange(int screenWidth, int screenHeight, int screenScale, int tileSize);

// What the image-chip range depends on: the screen, the tile size and the map zoom.
struct ChipRangeView {
    int screenWidth, screenHeight, screenScale, tileSize;
    int32_t zoomPercent, zoomCenterX, zoomCenterY;  // zoom above 0
};
// The image-chip range: zoom-aware, at most 150 cells each way, with ten extra rows above.
MapDrawRange ComputeChipDrawRange(const ChipRangeView& view);
// Chip number of a cell value of an image-chip map; -1 for the two empty values.
int32_t ChipNumberOfCell(int32_t value);

class MapTileRenderer {
public:
    static constexpr int kGridSide = 200;

    MapTileRenderer();
    // A renderer that goes away is no longer the one the tile query asks.
    ~MapTileRenderer();
    MapTileRenderer(const MapTileRenderer&) = default;
    MapTileRenderer& operator=(const MapTileRenderer&) = default;
    MapTileRenderer(MapTileRenderer&&) = default;
    MapTileRenderer& operator=(MapTileRenderer&&) = default;
    // Loads the graphics again, then rebuilds the draw classes from the tile flags.
    void RefreshTileFlags();
    // Copies the image names from the current map and loads them.
    void LoadTileset();
    // One pass (0, 1 or 2); `row` is the map row of pass 1, -1 for the others.
    void DrawLayers(int pass, int row);
    // One pass of an image-chip map, drawn from the chip table instead of a tileset.
    void DrawImageChips(int pass, int row);
    // Kind 0-5 of autotile index `index` at half-tile (x, y) of `layer`: 0 quarter digits + 1,
    // 1 animation frame from 1, 2 frame count, 3 quarter piece, 4 frame count x 20, 5 the index.
    int GetTileInfo(int kind, int index, int x, int y, int layer, int perQuarter) const;

    int32_t rendererViewX = 0;  // left and top edge of the view in pixels, set every frame
    int32_t rendererViewY = 0;

    // What the draws read, open to tests.
    int32_t tilesetGraphic = -1;  // GraphicCache entry, -1 none
    std::array<int32_t, 31> autotileGraphics{};
    std::array<int32_t, 31> autotileFrames{};
    std::array<uint8_t, 31> autotilePresent{};
    std::vector<uint8_t> drawClass;
    int32_t animCounter = 0;
    // Image-chip maps: per chip table entry the whole image (-1 none) and its frames, top first.
    std::vector<int32_t> chipImageHandles;
    std::vector<std::vector<int32_t>> chipFrameHandles;

private:
    struct PassView;
    // False when the pass ends (a row outside the grid or a damaged cell).
    bool DrawRow(const PassView& view, int r);
    bool DrawCell(const PassView& view, int r, int c, int k);
    void DrawPiece(int handle, int x, int y, int size) const;
    void DrawAutotile(const AutotileCell& cell, int x, int y) const;
    // Whether this frame draws its zoomed pieces from kept stretches.
    void HoldZoom();
    void ReportNegativeCell(int32_t value, int layer, int column, int row) const;
    uint8_t ClassOf(size_t index) const { return index < drawClass.size() ? drawClass[index] : 0; }
    void LoadImageChips();
    struct ChipPass;
    MapDrawRange ChipRange() const;
    void RebuildSkipGrid(const ChipPass& view);
    void DrawChipRow(const ChipPass& view, int r);
    void DrawChip(int32_t chip, int32_t frame, int x, int y) const;

    std::string tilesetImageName_;
    std::array<std::string, 31> autotileImageNames_;
    std::vector<int32_t> resumeGrid_;
    std::vector<int32_t> chipResumeGrid_;
    std::vector<int32_t> skipGrid_;                // per range row: links from column to the next non-empty column
    int32_t skipOriginX_ = -1, skipOriginY_ = -1;  // map cell of the range's corner at the last rebuild
    int32_t heldZoom_ = 0;
    int heldScale_ = 0;
    bool zoomHeld_ = false;
};

// The renderer that drew the map layers last; none before the first draw.
extern MapTileRenderer* g_LastDrawingRenderer;
