/*
 * Keeps a slot's variable store pointing at the state record inside the same slot, through
 * construction, copy, move and reset. The store holds that record's address, so a plain memberwise
 * copy could leave it reading another slot's state; each path here therefore ends its record
 * changes with Relink.
 */
#include "save/save_slot.h"

#include <utility>

SaveSlot::SaveSlot() {
    pictures.Clear(false);
    variableDb.kind = 1;
    Relink();
    state.savedDataFlag = 0;
}

SaveSlot::SaveSlot(const SaveSlot& other)
    : map(other.map),
      state(other.state),
      variables(other.variables),
      party(other.party),
      pictures(other.pictures),
      variableDb(other.variableDb),
      replay(other.replay) {
    Relink();
}

// The state record has no move form: it is copied, as everywhere a containing record moves.
SaveSlot::SaveSlot(SaveSlot&& other) noexcept
    : map(std::move(other.map)),
      state(other.state),
      variables(std::move(other.variables)),
      party(std::move(other.party)),
      pictures(std::move(other.pictures)),
      variableDb(std::move(other.variableDb)),
      replay(std::move(other.replay)) {
    Relink();
}

SaveSlot& SaveSlot::operator=(const SaveSlot& other) {
    if (this == &other) return *this;
    map = other.map;
    state = other.state;
    variables = other.variables;
    party = other.party;
    pictures = other.pictures;
    variableDb = other.variableDb;
    replay = other.replay;
    Relink();
    return *this;
}

SaveSlot& SaveSlot::operator=(SaveSlot&& other) noexcept {
    // Without this test a slot moved onto itself would have its records moved from and into the
    // same objects.
    if (this == &other) return *this;
    map = std::move(other.map);
    state = other.state;
    variables = std::move(other.variables);
    party = std::move(other.party);
    pictures = std::move(other.pictures);
    variableDb = std::move(other.variableDb);
    replay = std::move(other.replay);
    Relink();
    return *this;
}

// The records are replaced in place, so a reference obtained from SaveManager::Slot stays valid.
void SaveSlot::ResetRecords() {
    map = CurrentMap();
    variables = Game_Variables();
    party = Game_Player();
    state = Game_SystemState();
    pictures.Clear(false);
    variableDb = Database();
    // Has to follow the assignment above, which replaces the whole database, its kind included.
    variableDb.kind = 1;
    Relink();
    // Stays 0 until a load accepts the file or a write is attempted; both then set it to 1.
    state.savedDataFlag = 0;
}
