#pragma once
// The game-wide state record inside a save body (record 2): the writer always writes the current
// form, the reader every older one.
struct Game_SystemState;

void WriteSystemStateRecord(Game_SystemState& state);
// False on a damaged record, which is then left as it was. Loading the live record also shows
// or hides the mouse cursor and makes the filter screen as the save had them.
bool ReadSystemStateRecord(Game_SystemState& state);
