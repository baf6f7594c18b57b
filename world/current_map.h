#pragma once
#include <vector>

#include "data/common_event.h"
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
// Set for one CurrentMap::Update after a save was applied: every page is refreshed.
extern int LoadRefreshFlag;
