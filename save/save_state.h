#pragma once
// The saves' per-game state: the cached save slots and a load the game asked for.
#include <optional>

#include "save/save_apply.h"
#include "save/save_manager.h"

struct SaveState {
    SaveManager saveManager;
    // A load asked for by the game, applied by the scene between frames.
    std::optional<SaveLoadRequest> saveLoadRequest;

    // No cached slot and no load asked for. Pending writes into saves are flushed before any
    // layer's state goes (see ResetGameObjects), not here.
    void Reset();
};

extern SaveState g_SaveState;

// Save's state and every layer's below it fresh, lowest first.
void ResetThroughSave();
