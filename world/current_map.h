#pragma once
#include <vector>

#include "data/tileset.h"

// The loaded current map.
struct CurrentMap {
    int mapId = -1;
    std::vector<Tileset> tilesets;
};

extern CurrentMap g_CurrentMap;
