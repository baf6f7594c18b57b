#pragma once
// The map's per-game state: the current map and the player.
#include "world/current_map.h"
#include "world/game_player.h"

struct WorldState {
    Game_Player player;
    CurrentMap currentMap;

    // A fresh player, built from the core's state record, and no map; the map's tilesets are
    // read again by the reset's reloads.
    void Reset();
    bool operator==(const WorldState&) const = default;
};

extern WorldState g_WorldState;

// World's state fresh, after the states its reset reads (core).
void ResetThroughWorld();
