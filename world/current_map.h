#pragma once
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/common_event.h"
#include "interpreter/parallel_common_slot.h"
#include "data/map_file.h"
#include "data/tileset.h"
#include "world/game_character.h"

// The loaded current map.
struct CurrentMap {
    int mapId = -1;
    std::vector<Tileset> tilesets;
    std::vector<Game_Event> events;                   // in the order of the map's event definitions
    std::vector<ParallelCommonSlot> parallelSlots;
    int viewX = 0;                                    // view position in quarter pixels
    int viewY = 0;
    int widthTiles = 0;
    int heightTiles = 0;
    bool loopHorizontal = false;
    bool loopVertical = false;
    int zoomPercent = 100;                            // the characters' shown zoom
    uint8_t refreshPending = 0;                       // page refresh of every event is due

    MapData map;                                      // tile layers, settings, event definitions
    Tileset tileset;                                  // the current tileset record
    std::vector<int32_t> tileFlags;                   // one word per chip
    std::vector<uint8_t> tileTags;                    // one tag per tile value
    int scrollRemainingX = 0;                         // quarter pixels still to scroll
    int scrollRemainingY = 0;
    // Character zoom: shown = target - (target - start) x remaining / total.
    int zoomCenterXTarget = 0, zoomCenterXStart = 0;
    int zoomCenterYTarget = 0, zoomCenterYStart = 0;
    int zoomTarget = 100, zoomStart = 100;
    int zoomFramesTotal = 0, zoomFramesRemaining = 0;
    // Half-tile cells the tile flags block, until passability reads the flags itself.
    std::set<std::pair<int, int>> blockedCells;
    // What the operations below were asked, in order.
    std::vector<std::string> calls;

    // Starts a view scroll by quarter pixels (positive right, down) at speed 0-15.
    void SetScroll(int dx, int dy, int speed);
    // Tile value at a half-tile cell, wrapping: a tileset cell + 32, an autotile number - 1.
    int GetTile(int x, int y, int layer) const;
    // The larger tag of the two lower neighbours' tiles, from layer 2 down; 0 without a map.
    uint8_t GetTileTag(int x, int y) const;
    uint8_t IsPassable(int x, int y, int direction, int mode, uint8_t lastFlag);
    uint8_t IsCellPassable(int x, int y);

    // Loads the map file and builds its events; records the map's ID. A failure sets the
    // scene value to -1.
    void Load(int mapNumber) { mapId = mapNumber; }
    // Loads only the map's tile layers.
    void LoadTiles(int mapNumber) { (void)mapNumber; }
    // Starts the map's BGM and BGS.
    void StartSound() {}
    // Once per frame before any interpreter runs: starts the frame's command budget, refreshes
    // pages, advances scroll and shake, updates every event.
    void Update();
};

extern CurrentMap g_CurrentMap;
// 1 when no map event blocks the half-tile cell.
uint8_t IsCellFreeOfEvents(int x, int y);
// Set for one CurrentMap::Update after a save was applied: every page is refreshed.
extern int LoadRefreshFlag;
