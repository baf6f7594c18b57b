#pragma once
// The order in which the characters and the upper tile rows are drawn: two lists (normal, and
// above for characters drawn on top) of rows of sprite codes, read back row by row with the upper
// tile rows woven into the normal list.
#include <vector>

#include "world/game_player.h"

// What the rows need of one character.
struct DrawOrderCharacter {
    int code = 0;        // event index (0 or more), -10 the player, -11 - n follower n
    int sortY = 0;       // the character's screen sort Y
    int chipHeight = 0;  // a taller chip reaches further into the rows below the screen
    bool above = false;  // drawn on top
};

// What the rows need of the screen, the map and the state records.
struct DrawOrderView {
    int tileSize = 32;
    int gameHeight = 480;  // screen height / screen scale
    int mapHeight = 0;     // tiles
    bool loopVertical = false;
    int effectValue = 0;
    int tileMode = 0;
    int zoomPercent = 100;
};

class DrawOrderRows {
public:
    // The codes Next returns: a map event's index (0 or more), the player, a follower, an upper
    // tile row, or the end.
    static constexpr int kPlayerCode = -10;
    static constexpr int kEnd = -1;
    static constexpr int FollowerCode(int n) { return -11 - n; }
    static constexpr bool IsFollower(int code) {
        return code <= FollowerCode(0) && code >= FollowerCode(kFollowerCount - 1);
    }
    static constexpr int FollowerOf(int code) { return -11 - code; }
    // Row kRowBeforeMap stands before the map's first row.
    static constexpr int kRowBeforeMap = -2;
    static constexpr int TileRowCode(int m) { return -1000 - m; }
    static constexpr bool IsTileRow(int code) { return code <= TileRowCode(kRowBeforeMap); }
    static constexpr int TileRowOf(int code) { return -1000 - code; }

    // Row unit: tile size / 8 (tile size / 12 for 48).
    void SetTileSize(int tileSize);
    // Builds the rows from the current map, the player and the followers.
    void Build();
    // The same from explicit characters (map events, then the player group in drawing order).
    // `tileRowOffset` is the record's tile-row offset, which the zoomed modes pull below 0.
    void BuildFrom(const DrawOrderView& view, const std::vector<DrawOrderCharacter>& events,
                   const std::vector<DrawOrderCharacter>& playerGroup, bool playerAbove, int& tileRowOffset);
    // The next code, reading from the row base (the view's Y in pixels folded into the map).
    int Next(int base);

    int rowUnit() const { return rowUnit_; }
    int rowCount() const { return rowCount_; }
    int rowOffset() const { return rowOffset_; }

private:
    void Place(int list, const DrawOrderCharacter& c, bool heightTestAlways, bool clampNegative);

    static constexpr int kNormal = 0, kAbove = 1;
    std::vector<std::vector<int>> lists_[2];
    int cursorRow_ = 0;
    int cursorPosition_ = 0;
    int cursorList_ = 0;
    int rowCount_ = 0;
    int rowOffset_ = 0;
    int rowUnit_ = 4;
    // Taken at Build for the placing and the reading.
    DrawOrderView view_;
    int modulo_ = 1;
    int extent_ = 0;
};
