/*
 * Draws a map's three tile layers around the view, in passes that let other things be drawn
 * between them. Each tile has a draw class of 0, 1 or 2 taken from its flags, and a pass draws the
 * tiles whose class is not above its number. Pass 0 must run first in a frame: it settles the view
 * offset, clears the per-cell grid of layers already drawn and checks whether the zoom holds.
 * Later passes continue each cell from that grid. Loading fills the piece tables that drawing
 * reads, and image-chip mode replaces both loading and drawing with its own routines.
 */
#include "world/map_tile_renderer.h"

#include <cmath>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/kept_stretches.h"
#include "core/core_state.h"
#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "world/current_map.h"
#include "world/world_state.h"

// process-wide: points into the scene, which lives as long as the main loop.
MapTileRenderer* g_LastDrawingRenderer = nullptr;

namespace {

// Entry 0 of the handle list is the whole image, so pieces count from 1. A piece outside the list
// gives -1, which `DrawPiece` skips.
int PieceHandle(int32_t entry, int64_t piece) {
    const std::vector<int>* handles = CachedGraphicHandles(entry);
    if (!handles || piece < 1 || piece >= static_cast<int64_t>(handles->size())) return -1;
    return (*handles)[static_cast<size_t>(piece)];
}

// Loads `name` cut into square cells of `cell` pixels; the entry and the whole image's size, or
// -1 when it did not load (nothing is drawn from it then).
int32_t LoadTileGraphic(const std::string& name, int cell, int& width, int& height) {
    // Both sizes are zero when the load fails, so a caller never sees those of the image before.
    width = height = 0;
    if (!LoadGraphicFile(cell, cell, 1, name, kMaxChipImagePixels)) return -1;
    const int32_t entry = g_GraphicCache.names.at(name);
    GetImageSize(g_GraphicCache.handles[static_cast<size_t>(entry)][0], width, height);
    return entry;
}

// The default height is five tiles because digits 0 to 4 each take one tile row: with 16-pixel
// tiles, 16 x 80. The caller goes on after the report; pieces that a lower image lacks are skipped
// while drawing.
void ReportSmallAutotile(const std::string& name, int width, int height) {
    ShowErrorBox(
        true,
        FormatString(TranslateMessageUtf8(
                         L"オートタイル「%s」が既定値より小さいサイズです！ => 横%d x 縦%dピクセル(既定 %d x %d)"),
                     name.c_str(), width, height, g_TileSize, 5 * g_TileSize),
        TranslateMessageUtf8(L"このままでは強制終了の可能性があります。"),
        TranslateMessageUtf8(L"「タイルセット設定」で適切なタイル用ファイルを選択してください"));
}

}  // namespace

// The code is the value's hundred-thousands, the digits its last four places, one for each quarter
// of the tile: 304123 gives code 3 and digits 4, 1, 2, 3. The ten-thousands place is ignored.
AutotileCell SplitAutotileCell(int32_t value) {
    AutotileCell cell;
    cell.code = value / 100000;
    const int32_t digits = value % 10000;
    cell.digits[0] = digits / 1000;
    cell.digits[1] = digits / 100 % 10;
    cell.digits[2] = digits / 10 % 10;
    cell.digits[3] = digits % 10;
    return cell;
}

// Quarters run top left, top right, bottom left, bottom right. The image is cut into half-tile
// pieces, two per frame across and two per digit down. Quarter 3 of digit 4 in frame 1 of 3 lies
// in piece row 9: 9 * 6 + 2 + 1 + 1 = 58. The constant 1 steps over the whole image at entry 0.
int32_t AutotileQuarterPiece(int quarter, int32_t digit, int32_t frames, int32_t frame) {
    const int32_t pieceRow = 2 * digit + (quarter >= 2 ? 1 : 0);
    return pieceRow * 2 * frames + 2 * frame + 1 + (quarter % 2);
}

// The centre is kept in unscaled pixels, so it is multiplied by the screen scale first. At 200
// percent the factor is 1: with the centre at 160, an edge at 200 moves to 240.
ZoomedRect ZoomAboutCentre(double x1, double y1, double x2, double y2) {
    const CurrentMap& map = g_WorldState.currentMap;
    const double s = std::max(1, g_ScreenScale), factor = (map.zoomPercent - 100) / 100.0;
    const double cx = map.zoomCenterX * s, cy = map.zoomCenterY * s;
    // Every edge moves away from the zoom centre, so neighbouring pieces stay joined.
    return {x1 + (x1 - cx) * factor, y1 + (y1 - cy) * factor, x2 + (x2 - cx) * factor, y2 + (y2 - cy) * factor};
}

// The ends are exclusive and leave at least 32 spare pixels past the screen. For 320 pixels and
// 16-pixel tiles, 21 columns reach 336, short of 352, so the end becomes 22. The last two values
// shift columns and rows into the grid, where negative ones need a place as well.
MapDrawRange ComputeMapDrawRange(int screenWidth, int screenHeight, int screenScale, int tileSize) {
    const int scale = std::max(1, screenScale), tile = std::max(1, tileSize);
    auto end = [&](int size) {
        const int g = size / scale;
        int e = g / tile + 1 + (g % tile > 0 ? 1 : 0);
        if (e * tile < g + 32) ++e;
        return e;
    };
    return {-1, -1, end(screenWidth), end(screenHeight), 1, 2};
}

// What every cell of one pass reads.
struct MapTileRenderer::PassView {
    // The highest draw class this pass may draw.
    int pass;
    int32_t width, height;
    int32_t pieces;  // base tile pieces
    // The map cell at the view's top left; the screen column and row are added to it.
    int32_t viewColumn, viewRow;
    MapDrawRange range;
};

MapTileRenderer::MapTileRenderer()
    : resumeGrid_(kGridSide * kGridSide, -1),
      chipResumeGrid_(kGridSide * kGridSide, -1),
      skipGrid_(kGridSide * kGridSide, 0) {
    autotileGraphics.fill(-1);
    drawClass.assign(g_WorldState.currentMap.tileFlags.size(), 0);
    RefreshTileFlags();
}

// Without this the process-wide pointer would dangle. A pointer to another renderer is left alone.
MapTileRenderer::~MapTileRenderer() {
    if (g_LastDrawingRenderer == this) g_LastDrawingRenderer = nullptr;
}

// The tileset comes first because loading it can lengthen the flag list that is read next. Flag
// 0x10 wins over 0x100 when a tile has both.
void MapTileRenderer::RefreshTileFlags() {
    LoadTileset();
    const std::vector<int32_t>& flags = g_WorldState.currentMap.tileFlags;
    if (drawClass.size() < flags.size()) drawClass.resize(flags.size(), 0);
    for (size_t i = 0; i < flags.size(); ++i) drawClass[i] = (flags[i] & 0x10) ? 2 : (flags[i] & 0x100) ? 1 : 0;
}

void MapTileRenderer::LoadTileset() {
    if (g_CoreState.systemState.ImageChipMode == 1) {
        LoadImageChips();
        return;
    }
    std::array<std::string, 31> autotileNames;
    for (size_t i = 0; i < autotileNames.size(); ++i)
        autotileNames[i] =
            i < g_WorldState.currentMap.autotileImageNames.size() ? g_WorldState.currentMap.autotileImageNames[i] : "";
    // The stretched pieces kept for other images would only take memory now.
    if (tilesetImageName_ != g_WorldState.currentMap.tilesetImageName || autotileImageNames_ != autotileNames)
        DropKeptStretches();
    // The names are noted before loading and whatever its result, so a tileset that fails to load
    // is not tried again at every draw.
    tilesetImageName_ = g_WorldState.currentMap.tilesetImageName;
    autotileImageNames_ = autotileNames;
    // At least 2, so that the half-tile cells of the autotiles are never zero pixels wide.
    const int tile = std::max(2, g_TileSize);
    int width = 0, height = 0;
    tilesetGraphic = tilesetImageName_.empty() ? -1 : LoadTileGraphic(tilesetImageName_, tile, width, height);
    if (tilesetGraphic != -1) {
        if (width != 8 * tile) {
            ShowErrorBox(true,
                         FormatString(TranslateMessageUtf8(
                                          L"基本タイルセットの横サイズが%dピクセルになっていません！ => 横%dピクセル"),
                                      8 * tile, width),
                         TranslateMessageUtf8(L"このままでは強制終了の可能性があります。"),
                         TranslateMessageUtf8(L"「タイルセット設定」で適切なタイル用ファイルを選択してください"));
        }
        // The first 32 flags belong to the autotile codes, then come eight per tileset row: an
        // image 160 high with 16-pixel tiles needs 32 + 80 = 112.
        const size_t needed = 32 + 8 * static_cast<size_t>(height / tile);
        if (g_WorldState.currentMap.tileFlags.size() < needed) g_WorldState.currentMap.tileFlags.resize(needed, 0);
    }
    for (size_t i = 0; i < autotileImageNames_.size(); ++i) {
        autotilePresent[i] = 0;
        autotileGraphics[i] = -1;
        autotileFrames[i] = 0;
        const std::string& name = autotileImageNames_[i];
        if (name.empty()) continue;
        autotileGraphics[i] = LoadTileGraphic(name, tile / 2, width, height);
        if (autotileGraphics[i] == -1) continue;
        autotileFrames[i] = width / tile;
        if (width < tile || height < 5 * tile) ReportSmallAutotile(name, width, height);
        // An image narrower than one tile has no frame to show.
        autotilePresent[i] = autotileFrames[i] > 0 ? 1 : 0;
    }
}

// `row` is a map row and counts in pass 1 only, which draws that single row; the other passes go
// through the whole range.
void MapTileRenderer::DrawLayers(int pass, int row) {
    CurrentMap& map = g_WorldState.currentMap;
    if (map.loadFailed) return;
    // Settings other than -1, 0 and 1 leave the mask as it is.
    if (IsMaskScreenCreated()) {
        const int32_t setting = g_CoreState.systemState.MapMaskSetting;
        if (setting == -1 || setting == 0) SetMaskUse(false);
        else if (setting == 1) SetMaskUse(true);
    }
    if (g_CoreState.systemState.ImageChipMode == 1) {
        DrawImageChips(pass, row);
        return;
    }
    if (tilesetImageName_ != map.tilesetImageName) RefreshTileFlags();
    if (map.zoomPercent <= 0) return;
    const std::vector<int>* base = CachedGraphicHandles(tilesetGraphic);
    PassView view{};
    view.pass = pass;
    view.pieces = base ? static_cast<int32_t>(base->size()) - 1 : 0;
    view.width = map.GetWidth();
    view.height = map.GetHeight();
    g_LastDrawingRenderer = this;
    if (view.width <= 0 || view.height <= 0) return;
    const int tile = std::max(1, g_TileSize);
    const int32_t mapPixels = tile * view.height;
    if (pass == 0) {
        if (rendererViewY < 0) rendererViewY += mapPixels;
        rendererViewY %= mapPixels;
        rendererViewX -= map.shakeOffsetX;
        rendererViewY -= map.shakeOffsetY;
        // Forgets the last frame's progress; otherwise cells would start above the layers they
        // have to draw again.
        std::fill(resumeGrid_.begin(), resumeGrid_.end(), -1);
        HoldZoom();
    } else {
        rendererViewY %= mapPixels;
    }
    // One animation step lasts 20 frame counts: count 45 gives step 2.
    animCounter = map.frameCounter / 20;
    SetDrawBlendMode(BlendMode::None, 255);
    g_CoreState.systemState.rowSortFromRange = 0;
    int32_t* range = g_CoreState.runtime.rendererValues;
    // -99999 marks a range not yet worked out. Any other value means the six stored numbers are
    // used as they are.
    if (range[0] == -99999) {
        const MapDrawRange computed = ComputeMapDrawRange(g_ScreenWidth, g_ScreenHeight, g_ScreenScale, tile);
        range[0] = computed.firstColumn, range[1] = computed.firstRow, range[2] = computed.columnEnd;
        range[3] = computed.rowEnd, range[4] = computed.columnOffset, range[5] = computed.rowOffset;
    }
    view.range = {range[0], range[1], range[2], range[3], range[4], range[5]};
    view.viewColumn = rendererViewX / tile;
    view.viewRow = rendererViewY / tile;
    if (pass == 1) {
        int32_t b = rendererViewY;
        if (rendererViewY + map.shakeOffsetY < 0 && rendererViewY < 0) b += mapPixels;
        // From map row to screen row: with the view at 40 and 16-pixel tiles, map row 5 is screen
        // row 3.
        const int r = row - b / tile;
        if (r > view.range.rowEnd) return;
        if (!map.loopVertical && (view.viewRow + r < 0 || view.viewRow + r >= view.height)) return;
        DrawRow(view, r);
        return;
    }
    for (int r = view.range.firstRow; r < view.range.rowEnd; ++r) {
        if (!map.loopVertical && (view.viewRow + r < 0 || view.viewRow + r >= view.height)) continue;
        if (!DrawRow(view, r)) return;
    }
}

// False ends the whole pass, either because the row has no place in the grid or because a cell was
// reported as negative.
bool MapTileRenderer::DrawRow(const PassView& view, int r) {
    const int g = r + view.range.rowOffset;
    if (g < 0 || g >= kGridSide) return false;
    for (int c = view.range.firstColumn; c < view.range.columnEnd; ++c) {
        const int column = c + view.range.columnOffset;
        if (column < 0 || column >= kGridSide) continue;
        if (!DrawCell(view, r, c, g * kGridSide + column)) return false;
    }
    return true;
}

// Draws a cell's layers upward from the one after the last drawn. The first layer whose class is
// too high stops the cell, so that layers above it cannot slip underneath. With classes 0, 2, 0,
// pass 0 draws the lowest layer, pass 1 nothing and pass 2 the other two.
bool MapTileRenderer::DrawCell(const PassView& view, int r, int c, int k) {
    const CurrentMap& map = g_WorldState.currentMap;
    const int tile = std::max(1, g_TileSize);
    const int32_t mapColumn = view.viewColumn + c;
    if (!map.loopHorizontal && (mapColumn < 0 || mapColumn >= view.width)) return true;
    const int32_t x = WrapInto(mapColumn, view.width), y = WrapInto(int64_t{view.viewRow} + r, view.height);
    // With the view at 40 and 16-pixel tiles, column 0 starts at -8, partly off the screen.
    const int px = c * tile - rendererViewX % tile, py = r * tile - rendererViewY % tile;
    for (int layer = resumeGrid_[static_cast<size_t>(k)] + 1; layer <= 2; ++layer) {
        const int32_t v = map.mapData.layers[static_cast<size_t>(layer)][static_cast<size_t>(x)][y];
        if (v < 0) {
            ReportNegativeCell(v, layer, mapColumn, view.viewRow + r);
            return false;
        }
        if (v < 100000) {
            if (v >= view.pieces) continue;
            if (ClassOf(32 + static_cast<size_t>(v)) > view.pass) return true;
            resumeGrid_[static_cast<size_t>(k)] = layer;
            DrawPiece(PieceHandle(tilesetGraphic, v + 1), px, py, tile);
            continue;
        }
        const AutotileCell cell = SplitAutotileCell(v);
        // Codes 2 to 32 use flags 1 to 31 but image slots 0 to 30, hence the two different
        // offsets.
        if (ClassOf(static_cast<size_t>(cell.code) - 1) > view.pass) return true;
        if (cell.code < 2 || cell.code > 32 || !autotilePresent[static_cast<size_t>(cell.code - 2)]) continue;
        resumeGrid_[static_cast<size_t>(k)] = layer;
        DrawAutotile(cell, px, py);
    }
    return true;
}

// Needs a slot marked in `autotilePresent`: a frame count of zero would divide by zero here.
void MapTileRenderer::DrawAutotile(const AutotileCell& cell, int x, int y) const {
    const size_t slot = static_cast<size_t>(cell.code - 2);
    const int32_t frames = autotileFrames[slot];
    const int32_t frame = animCounter % frames;
    const int half = std::max(1, g_TileSize) / 2;
    // An image whose width is not a whole number of tiles has a spare piece column per row.
    const int32_t entry = autotileGraphics[slot];
    // With 7 columns and 3 frames each row has one spare piece, so piece row 9 adds 9 and piece 58
    // becomes 67.
    const int32_t columns = g_GraphicCache.columns[static_cast<size_t>(entry)];
    for (int q = 0; q < 4; ++q) {
        const int32_t piece = AutotileQuarterPiece(q, cell.digits[q], frames, frame) +
                              (columns - 2 * frames) * (2 * cell.digits[q] + q / 2);
        const int handle = PieceHandle(entry, piece);
        DrawPiece(handle, x + (q % 2) * half, y + (q / 2) * half, half);
    }
}

void MapTileRenderer::DrawPiece(int handle, int x, int y, int size) const {
    if (handle < 0) return;  // a quarter row or piece the image does not have
    const int s = std::max(1, g_ScreenScale);
    const int32_t zoom = g_WorldState.currentMap.zoomPercent;
    if (s == 1 && zoom == 100) {
        DrawImage(x, y, handle, true);
        return;
    }
    const double ds = s;
    // Neighbouring pieces compute a shared edge from the same number, so cutting it to whole
    // pixels leaves no gap.
    ZoomedRect r = ZoomAboutCentre(x * ds, y * ds, (x + size) * ds, (y + size) * ds);
    const bool subPixel = g_CoreState.systemState.SubPixelDrawing == 1;
    if (subPixel) r.y2 += 0.5 * s * zoom / 100.0;
    // Zoomed in, many pieces of the range fall wholly outside the surface.
    if (r.x2 <= 0 || r.y2 <= 0 || r.x1 >= g_ScreenWidth || r.y1 >= g_ScreenHeight) return;
    if (subPixel) {
        DrawImageStretchedF(r.x1, r.y1, r.x2, r.y2, handle, true);
    } else if (zoomHeld_) {
        DrawImageStretchedKept(static_cast<int>(r.x1), static_cast<int>(r.y1), static_cast<int>(r.x2),
                               static_cast<int>(r.y2), handle, true);
    } else {
        DrawImageStretched(static_cast<int>(r.x1), static_cast<int>(r.y1), static_cast<int>(r.x2),
                           static_cast<int>(r.y2), handle, true);
    }
}

// Runs in pass 0 only, so all passes of a frame draw with the same choice.
void MapTileRenderer::HoldZoom() {
    const CurrentMap& map = g_WorldState.currentMap;
    // A zoom on its way to a new value would keep pieces for one frame only: they are kept from
    // the second frame a zoom (or screen scale) holds, and dropped when it changes.
    const bool held = map.zoomPercent == heldZoom_ && g_ScreenScale == heldScale_;
    if (!held && zoomHeld_) DropKeptStretches();
    zoomHeld_ = held;
    heldZoom_ = map.zoomPercent;
    heldScale_ = g_ScreenScale;
}

void MapTileRenderer::ReportNegativeCell(int32_t value, int layer, int column, int row) const {
    ShowErrorBox(true, TranslateMessageUtf8(L"【エラー】"),
                 TranslateMessageUtf8(
                     L"存在しないタイル番号でマップを表示しています、指定箇所を今使用中のチップで上書きしてください"),
                 FormatString(TranslateMessageUtf8(L"　=>　タイルID %d 　座標(レイヤー%d X:%d Y:%d)"), value, layer + 1,
                              column, row));
    // The game stops through the ordered shutdown, with a failure status.
    g_CoreState.runtime.request.Quit();
    // Makes `DrawLayers` return at once from now on, so the report does not repeat while the game
    // shuts down.
    g_WorldState.currentMap.loadFailed = 1;
}

// `x` and `y` count half tiles: 5, 2 is the top right quarter of cell 2, 1. Kind 5 hands back
// `index`, and other kinds outside 0 to 4 come back unchanged.
int MapTileRenderer::GetTileInfo(int kind, int index, int x, int y, int layer, int perQuarter) const {
    const CurrentMap& map = g_WorldState.currentMap;
    if (kind == 5) return index;
    if (kind < 0 || kind > 4) return kind;
    const int32_t w = map.GetWidth(), h = map.GetHeight();
    if (w <= 0 || h <= 0 || layer < 0 || layer > 2) return 0;
    const int32_t v =
        map.mapData.layers[static_cast<size_t>(layer)][static_cast<size_t>(WrapInto(x / 2, w))][WrapInto(y / 2, h)];
    const AutotileCell cell = SplitAutotileCell(v);
    const bool autotile = cell.code >= 2 && cell.code <= 32;
    const int32_t frames = autotile ? autotileFrames[static_cast<size_t>(cell.code - 2)] : 0;
    const int quarter = WrapInto(x, 2) + 2 * WrapInto(y, 2);
    const int32_t digit = cell.digits[quarter];
    switch (kind) {
        // Adding 1111 raises each of the four digits by one, so 4123 becomes 5234.
        case 0: return perQuarter ? digit + 1 : v % 10000 + 1111;
        // A cell without autotile frames counts as having one, which avoids dividing by zero and
        // gives 1.
        case 1: return animCounter % std::max(frames, 1) + 1;
        case 2: return frames;
        case 3:
            if (!perQuarter) return -1;
            return frames > 0 ? AutotileQuarterPiece(quarter, digit, frames, animCounter % frames) : 0;
        default: return frames * 20;
    }
}
