#pragma once
// The key-enable switches of InputState and their copy in the saved game-wide state.

struct Game_SystemState;

// Copies the switches into the record's save copy just before a save is written.
void StoreKeyEnableSwitches(Game_SystemState& record);
// Puts a loaded record's copy back into InputState.
void RestoreKeyEnableSwitches(const Game_SystemState& record);
