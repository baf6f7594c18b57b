/*
 * Sorts map characters into horizontal rows by their vertical sort position, then hands out their
 * codes one at a time with tile row codes woven in between. Build collects the view and the
 * characters from the global state; BuildFrom sizes the row lists from them, puts the cursor back
 * to the start and files each character through Place. Next then moves that cursor on by one code
 * per call, so a pass needs a build before it.
 */
#include "game/draw_order_rows.h"

#include <algorithm>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "world/world_state.h"

namespace {

DrawOrderCharacter Describe(const Game_Character& c, int code) {
    DrawOrderCharacter d;
    d.code = code;
    d.sortY = c.ScreenSortY();
    // What the sprite draws: its cell height and its top priority.
    d.chipHeight = c.chipHeight;
    d.above = c.drawOnTop != 0;
    return d;
}

}  // namespace

// Pixels per sort row: tile size 48 gives 4 (12 rows to a tile), 32 gives 4 (8 rows), 16 gives 2
// (8 rows). The floor of 1 keeps it usable as a divisor.
void DrawOrderRows::SetTileSize(int tileSize) { rowUnit_ = std::max(1, tileSize == 48 ? tileSize / 12 : tileSize / 8); }

void DrawOrderRows::Build() {
    DrawOrderView view;
    view.tileSize = g_TileSize;
    view.gameHeight = g_ScreenHeight / std::max(1, g_ScreenScale);
    view.mapHeight = g_WorldState.currentMap.GetHeight();
    view.loopVertical = g_WorldState.currentMap.loopVertical;
    view.effectValue = g_CoreState.systemState.MapMaskSetting;
    view.tileMode = g_CoreState.systemState.ImageChipMode;
    view.zoomPercent = g_WorldState.currentMap.zoomPercent;
    std::vector<DrawOrderCharacter> events;
    events.reserve(g_WorldState.currentMap.events.size());
    for (size_t i = 0; i < g_WorldState.currentMap.events.size(); ++i) {
        events.push_back(Describe(g_WorldState.currentMap.events[i], static_cast<int>(i)));
    }
    std::vector<DrawOrderCharacter> group;
    // Codes within a row come out in the order they were filed, so going from the last follower to
    // the first puts the player after all of them.
    for (int n = static_cast<int>(g_WorldState.player.followers.size()) - 1; n >= 0; --n) {
        group.push_back(Describe(g_WorldState.player.followers[n], FollowerCode(n)));
    }
    group.push_back(Describe(g_WorldState.player, kPlayerCode));
    // The last argument is a reference: BuildFrom may lower the stored value to -1, and it stays
    // lowered for later builds.
    BuildFrom(view, events, group, g_WorldState.player.drawOnTop != 0, g_CoreState.runtime.rendererValues[1]);
}

void DrawOrderRows::BuildFrom(const DrawOrderView& view, const std::vector<DrawOrderCharacter>& events,
                              const std::vector<DrawOrderCharacter>& playerGroup, bool playerAbove,
                              int& tileRowOffset) {
    view_ = view;
    SetTileSize(view.tileSize);
    const int tile = std::max(1, view.tileSize);
    const int rowsPerTile = std::max(1, tile / rowUnit_);
    const int tilesOnScreen = view.gameHeight / tile;
    // A zoom of 0 is never set; it would divide by zero here.
    const int zoom = std::max(1, view.zoomPercent);
    cursorRow_ = cursorPosition_ = cursorList_ = 0;
    rowOffset_ = 0;
    modulo_ = rowsPerTile * (view.mapHeight + 1);
    extent_ = tilesOnScreen + 2;
    if (view.effectValue == 1) {
        tileRowOffset = std::min(tileRowOffset, -1);
        // With tiles of 32 and an offset of -1 this is 8, one tile's worth of spare rows ahead of
        // row 0.
        rowOffset_ = std::max(0, -(tileRowOffset * tile / rowUnit_));
        extent_ = std::max(extent_, view.gameHeight * 100 / zoom / tile + 200 / zoom);
    }
    if (view.tileMode == 1) {
        tileRowOffset = std::min(tileRowOffset, -1);
        rowOffset_ = -(tileRowOffset * tile / rowUnit_);
        // Replaces the extent where the case above only widens it: height 240, tile 32 and zoom
        // 200 give 3 + 1 = 4, below the default of 9.
        extent_ = view.gameHeight * 100 / zoom / tile + 200 / zoom;
    }
    // A map no taller than the screen gets two more tiles of rows before positions wrap back to
    // the top.
    if (view.mapHeight <= tilesOnScreen) modulo_ += 2 * rowsPerTile;
    for (auto& list : lists_) {
        list.clear();
        list.resize(static_cast<size_t>(modulo_) + 1 + static_cast<size_t>(rowOffset_));
    }
    rowCount_ = extent_ + 1;

    for (const DrawOrderCharacter& c : events) Place(c.above ? kAbove : kNormal, c, c.above, false);
    // The player's flag decides for the whole group; a follower's own flag is not consulted.
    const int groupList = playerAbove ? kAbove : kNormal;
    for (const DrawOrderCharacter& c : playerGroup) Place(groupList, c, playerAbove, true);
}

void DrawOrderRows::Place(int list, const DrawOrderCharacter& c, bool heightTestAlways, bool clampNegative) {
    const int tile = std::max(1, view_.tileSize);
    const int rowsPerTile = std::max(1, tile / rowUnit_);
    int sortY = clampNegative ? std::max(0, c.sortY) : c.sortY;
    // The remainder keeps its sign, so an event at -12 with rows of 4 gives -3: it lands in row 5
    // when the offset is 8, and is dropped when the offset is 0.
    int r = (sortY / rowUnit_) % modulo_;
    int index = r + rowOffset_;
    if (index < 0 || index >= static_cast<int>(lists_[list].size())) return;
    bool zoomExempt = view_.effectValue == 1 && view_.zoomPercent != 100 && !view_.loopVertical;
    // Skips what starts too far down: chip height 48, tile 32 and extent 9 allow rows up to (1 +
    // 9) * 8 = 80.
    if ((heightTestAlways || !zoomExempt) && r > (c.chipHeight / tile + extent_) * rowsPerTile) return;
    lists_[list][index].push_back(c.code);
}

int DrawOrderRows::Next(int base) {
    const int tile = std::max(1, view_.tileSize);
    const int rowsPerTile = std::max(1, tile / rowUnit_);
    const int tilesOnScreen = view_.gameHeight / tile;
    const int zoom = std::max(1, view_.zoomPercent);
    int limitTiles = tilesOnScreen + 30;
    if (view_.effectValue == 1) limitTiles = std::max(limitTiles, view_.gameHeight * 100 / zoom / tile + 3000 / zoom);
    const int rowsToScan = limitTiles * tile / rowUnit_;
    // Picks which row of each tile ends a tile row: at 8 rows of 4 pixels, base 0 gives 0 and base
    // 4 gives 7. Base is read anew on each call, so it must stay the same through a pass.
    const int phase = (rowsPerTile - (base / rowUnit_) % rowsPerTile) % rowsPerTile;
    for (;;) {
        if (cursorList_ > kAbove) return kEnd;
        auto& list = lists_[cursorList_];
        int limit = std::min(static_cast<int>(list.size()), rowsToScan);
        if (cursorRow_ >= limit) {
            if (cursorList_ < kAbove) {
                ++cursorList_;
                cursorRow_ = cursorPosition_ = 0;
                continue;
            }
            return kEnd;
        }
        const std::vector<int>& row = list[cursorRow_];
        if (cursorPosition_ < static_cast<int>(row.size())) return row[cursorPosition_++];
        int finished = cursorRow_++;
        cursorPosition_ = 0;
        if (cursorList_ != kNormal || finished % rowsPerTile != phase) continue;
        int o = rowOffset_;
        int m;
        if (base < 0 || base >= rowUnit_) {
            // Division truncates toward zero, so rows ahead of the offset need the extra -1;
            // otherwise row 7 with offset 8 and base 4 would count as map row 0.
            m = (finished < o ? base / tile - 1 : (base - rowUnit_) / tile) + (finished - o) / rowsPerTile;
        } else {
            m = (base - rowUnit_) / tile - 1 + (finished - o) / rowsPerTile;
        }
        // On a looping map row -1 becomes the last row; the height test keeps an empty map from
        // looping forever.
        if (view_.loopVertical && view_.mapHeight > 0) {
            while (m < 0) m += view_.mapHeight;
        }
        return TileRowCode(m < 0 ? kRowBeforeMap : m);
    }
}
