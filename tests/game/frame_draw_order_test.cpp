#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "world/game_player.h"
#include "world/world_state.h"
#include "game/draw_order_rows.h"
#include "game/game_loop.h"
#include "tests/support/fresh_frame.h"

namespace {

DrawOrderCharacter Character(int code, int sortY, bool above = false, int chipHeight = 0) {
    DrawOrderCharacter c;
    c.code = code, c.sortY = sortY, c.above = above, c.chipHeight = chipHeight;
    return c;
}

std::vector<int> ReadAll(DrawOrderRows& rows, int base) {
    std::vector<int> codes;
    for (int guard = 0; guard < 10000; ++guard) {
        int code = rows.Next(base);
        codes.push_back(code);
        if (code == DrawOrderRows::kEnd) break;
    }
    return codes;
}

TEST(DrawOrderRows, RowUnitByTileSize) {
    struct Case {
        int tile, unit;
    };
    for (Case c : {Case{48, 4}, Case{40, 5}, Case{32, 4}, Case{16, 2}}) {
        DrawOrderRows rows;
        rows.SetTileSize(c.tile);
        EXPECT_EQ(rows.rowUnit(), c.unit) << c.tile;
        EXPECT_EQ(c.tile / rows.rowUnit(), c.tile == 48 ? 12 : 8);
    }
}

TEST(DrawOrderRows, ListsRowsAndUpperTileRowsInDrawingOrder) {
    DrawOrderView view;
    view.tileSize = 32, view.gameHeight = 480, view.mapHeight = 20;
    std::vector<DrawOrderCharacter> events = {
        Character(0, 100),                     // row 25, normal
        Character(1, 100),                     // normal, after event 0 in its row
        Character(2, 40, true),                // above
        Character(3, -8),                      // above the map: not placed
        Character(4, 4 * 140),                 // beyond the rows on screen
        Character(5, 4 * 140, false, 32 * 5),  // tall enough to reach in
    };
    std::vector<DrawOrderCharacter> group;
    for (int n = 4; n >= 0; --n) group.push_back(Character(-11 - n, -50));  // negative: row 0
    group.push_back(Character(DrawOrderRows::kPlayerCode, 64));             // row 16
    DrawOrderRows rows;
    int tileRowOffset = -99999;
    rows.BuildFrom(view, events, group, false, tileRowOffset);
    EXPECT_EQ(rows.rowCount(), 15 + 2 + 1);
    EXPECT_EQ(tileRowOffset, -99999);  // untouched outside the zoomed modes
    std::vector<int> codes = ReadAll(rows, 0);
    std::vector<int> head(codes.begin(), codes.begin() + 13);
    EXPECT_EQ(head, (std::vector<int>{-15, -14, -13, -12, -11, -998, -1000, -10, -1001, -1002, 0, 1, -1003}));
    // One upper tile row per tile of the 169 rows, counting up; then list 2 and the end.
    int tileRows = 0, expectM = 0;
    bool sawTall = false;
    for (int code : codes) {
        if (code <= -1000) {
            EXPECT_EQ(code, -1000 - expectM);
            ++expectM;
            ++tileRows;
        }
        if (code == 4) ADD_FAILURE() << "event 4 lies beyond the screen's rows";
        if (code == 3) ADD_FAILURE() << "event 3 lies above the map";
        if (code == 5) sawTall = true;
    }
    EXPECT_TRUE(sawTall);
    EXPECT_EQ(tileRows + 1, 22);  // rows 0, 8 ... 168, the first given as -998
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[codes.size() - 2], 2);
    EXPECT_EQ(codes.back(), DrawOrderRows::kEnd);
    EXPECT_EQ(rows.Next(0), DrawOrderRows::kEnd);
}

TEST(DrawOrderRows, PlayerGroupFollowsThePlayersFlags) {
    DrawOrderView view;
    view.tileSize = 16, view.gameHeight = 240, view.mapHeight = 10;  // fits the screen: two more tiles
    for (bool above : {false, true}) {
        DrawOrderRows rows;
        int offset = 0;
        rows.BuildFrom(view, {Character(0, 8)}, {Character(DrawOrderRows::kPlayerCode, 8)}, above, offset);
        std::vector<int> codes = ReadAll(rows, 0);
        std::vector<int> characters;
        for (int code : codes) {
            if (code == 0 || code == DrawOrderRows::kPlayerCode) characters.push_back(code);
        }
        // Normal: same row, event first; above: after every row.
        EXPECT_EQ(characters, (std::vector<int>{0, -10})) << above;
        const auto player = std::find(codes.begin(), codes.end(), DrawOrderRows::kPlayerCode);
        const auto lastTileRow = std::find_if(codes.rbegin(), codes.rend(), [](int code) { return code <= -1000; });
        EXPECT_EQ(player >= lastTileRow.base(), above) << above;
    }
}

TEST(DrawOrderRows, ZoomedModesPullTheTileRowOffsetBelowZero) {
    DrawOrderView view;
    view.tileSize = 32, view.gameHeight = 480, view.mapHeight = 20;
    view.tileMode = 1;
    view.zoomPercent = 0;  // never set by the game; must not divide by zero
    DrawOrderRows rows;
    int offset = 0;
    rows.BuildFrom(view, {}, {}, false, offset);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(rows.rowOffset(), 8);
    std::vector<int> codes = ReadAll(rows, 0);
    EXPECT_EQ(codes.back(), DrawOrderRows::kEnd);
}

}  // namespace

// The rows built from the world read what the sprites draw: the chip height the sprite wrote into
// the character, and its top priority.
TEST(DrawOrderRowsFromWorld, ReadTheChipHeightAndTopPriorityOfTheCharacters) {
    const SavedFrameScreen saved;
    SetFrameScreen(640, 480, 32);
    ResetGameObjects();
    g_WorldState.currentMap.mapData.settings.width = 20;
    g_WorldState.currentMap.mapData.settings.height = 40;
    g_WorldState.currentMap.events.resize(3);
    // Sort Y 560: row 140, past the 136 rows on screen; a chip 160 high reaches 40 rows further.
    for (Game_Event& e : g_WorldState.currentMap.events) e.realY = (560 - 32) * 4;
    g_WorldState.currentMap.events[0].chipHeight = 160;
    g_WorldState.currentMap.events[2].realY = 0;
    g_WorldState.currentMap.events[2].drawOnTop = 1;
    g_WorldState.player.realY = 64 * 4;
    DrawOrderRows rows;
    rows.Build();
    const std::vector<int> codes = ReadAll(rows, 0);
    ResetGameObjects();
    saved.Restore();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 0), codes.end()) << "the tall chip reaches into the rows";
    EXPECT_EQ(std::find(codes.begin(), codes.end(), 1), codes.end()) << "a chip without height stays out";
    const auto lastTileRow = std::find_if(codes.rbegin(), codes.rend(), [](int code) { return code <= -1000; });
    const auto onTop = std::find(codes.begin(), codes.end(), 2);
    EXPECT_GE(onTop, lastTileRow.base()) << "drawn on top, after every tile row";
}
