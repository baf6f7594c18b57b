#pragma once
// The variables the store leaves to the running game (its variable port): the system values
// (9,000,000 + n), the characters' properties and the system strings (9,900,000 + n).
#include <cstdint>
#include <string>

struct Game_Variables;

// System value n of `store`'s state record, or a property; -1 for a system value past the
// last, 0 without a state record.
int32_t ReadOutsideNumber(Game_Variables& store, int32_t id);
void WriteOutsideNumber(Game_Variables& store, int32_t id, int32_t value);
// A system string (always found) or a character's graphic.
bool ReadOutsideText(int32_t id, std::string& text);
void WriteOutsideText(int32_t id, std::string text);
