#pragma once
// One cached save file: a copy of every record a save holds, by value, and an input recording.
// The slot's variable store reads its system values from the slot's own state record.
#include "core/game_system_state.h"
#include "core/input_replay.h"
#include "data/database.h"
#include "interpreter/game_variables.h"
#include "world/current_map.h"
#include "world/game_player.h"
#include "screen/picture_list.h"

struct SaveSlot {
    CurrentMap map;
    Game_SystemState state;
    Game_Variables variables;
    Game_Player party;
    Game_PictureList pictures;
    Database variableDb;
    InputReplay replay;

    SaveSlot();
    SaveSlot(const SaveSlot& other);
    SaveSlot(SaveSlot&& other) noexcept;
    SaveSlot& operator=(const SaveSlot& other);
    SaveSlot& operator=(SaveSlot&& other) noexcept;

    // Newly built records in place of the saved ones; the input recording stays. What a load
    // starts from, and what a save created from nothing holds.
    void ResetRecords();
    // Points the store at this slot's own state record.
    void Relink() { variables.systemState = &state; }
    bool operator==(const SaveSlot&) const = default;
};
