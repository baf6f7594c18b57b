#pragma once
// Test play: the data an author has just edited, read again without restarting the game.
#include <cstdint>

// What the reload reaches in the game above it, installed by the scene; skipped when empty.
struct MapReloadPorts {
    void (*rebuildSprites)() = nullptr;  // the scene's sprites follow the rebuilt map events
};
extern MapReloadPorts g_MapReloadPorts;

// Reads the common events, the user and system databases, the tilesets and the current map
// again, keeping the view, the variables, the player and the pictures; the map's events,
// parallel common events and the main interpreter start afresh. The variable database is not
// read again. The result is kLoadFatal when a file was found damaged (the loader has said
// why, and the game must stop), else kLoadRead.
int32_t ReloadGameDataAfterEdit();
