#include <gtest/gtest.h>

#include <vector>

#include "game/draw_order_rows.h"

namespace {

DrawOrderCharacter Character(int code, int sortY, bool below = false, bool above = false, int height = 0) {
    DrawOrderCharacter c;
    c.code = code, c.sortY = sortY, c.below = below, c.above = above, c.heightValue = height;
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
        Character(0, 100),              // row 25, normal
        Character(1, 100, true),        // below
        Character(2, 40, true, true),   // both flags: above only
        Character(3, -8),               // above the map: not placed
        Character(4, 4 * 140),          // beyond the rows on screen
        Character(5, 4 * 140, false, false, 32 * 5),  // tall enough to reach in
    };
    std::vector<DrawOrderCharacter> group;
    for (int n = 4; n >= 0; --n) group.push_back(Character(-11 - n, -50));  // negative: row 0
    group.push_back(Character(DrawOrderRows::kPlayerCode, 64));              // row 16
    DrawOrderRows rows;
    int tileRowOffset = -99999;
    rows.BuildFrom(view, events, group, false, false, tileRowOffset);
    EXPECT_EQ(rows.rowCount(), 15 + 2 + 1);
    EXPECT_EQ(tileRowOffset, -99999);  // untouched outside the zoomed modes
    std::vector<int> codes = ReadAll(rows, 0);
    std::vector<int> head(codes.begin(), codes.begin() + 13);
    EXPECT_EQ(head, (std::vector<int>{1, -15, -14, -13, -12, -11, -998, -1000, -10, -1001, -1002, 0, -1003}));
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
    for (int flags = 0; flags < 3; ++flags) {
        DrawOrderRows rows;
        int offset = 0;
        rows.BuildFrom(view, {Character(0, 8)}, {Character(DrawOrderRows::kPlayerCode, 8)}, flags == 1, flags == 2,
                       offset);
        std::vector<int> codes = ReadAll(rows, 0);
        std::vector<int> characters;
        for (int code : codes) {
            if (code == 0 || code == DrawOrderRows::kPlayerCode) characters.push_back(code);
        }
        // Below: the player before the event; normal: same row, event first; above: after it.
        std::vector<int> want = flags == 1 ? std::vector<int>{-10, 0} : std::vector<int>{0, -10};
        EXPECT_EQ(characters, want) << flags;
    }
}

TEST(DrawOrderRows, ZoomedModesPullTheTileRowOffsetBelowZero) {
    DrawOrderView view;
    view.tileSize = 32, view.gameHeight = 480, view.mapHeight = 20;
    view.tileMode = 1;
    view.zoomPercent = 0;  // never set by the game; must not divide by zero
    DrawOrderRows rows;
    int offset = 0;
    rows.BuildFrom(view, {}, {}, false, false, offset);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(rows.rowOffset(), 8);
    std::vector<int> codes = ReadAll(rows, 0);
    EXPECT_EQ(codes.back(), DrawOrderRows::kEnd);
}

}  // namespace
