#pragma once
// The saves' per-game state: the cached save slots.
#include "save/save_manager.h"

struct SaveState {
    SaveManager saveManager;

    // No cached slot. Pending writes into saves are flushed before any
    // layer's state goes (see ResetGameObjects), not here.
    void Reset();
    bool operator==(const SaveState&) const = default;
};

extern SaveState g_SaveState;

// Save's state fresh, after the states its reset reads (none).
void ResetThroughSave();
// Every open string input of the running game closed, as cancelled, while the records it
// writes into are still that game's.
void CloseEveryStringInput();
// Every layer's state fresh, lowest first (each after the states its reset reads): what a
// reset of the game renews. Open string inputs are closed first.
void ResetEveryLayer();
