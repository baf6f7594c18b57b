#pragma once
// The characters' properties as variables (IDs 9,100,000-9,189,999): fields 0-8 are numbers,
// field 9 is the graphic's file name.
#include <cstdint>
#include <string>

#include "interpreter/variable_id.h"

// A missing party member reads -1, a missing map event 0; field 9 reads 0.
int32_t ReadPropertyNumber(int32_t id);
// Field 9 and missing characters are left alone.
void WritePropertyNumber(int32_t id, int32_t value);
// The graphic's file name of field 9; false for other fields and missing characters.
bool ReadPropertyText(int32_t id, std::string& fileName);
// Gives field 9's character the graphic (a map event refreshes its page first) and has the
// sprites reload their graphics in the next frame; other fields are left alone.
void WritePropertyText(int32_t id, const std::string& fileName);

// The graphic's file name of a character; false when the target does not exist.
bool ReadCharacterGraphic(PropertyTarget target, std::string& fileName);
// Gives the target a graphic (a map event refreshes its page first); false when the target
// does not exist.
bool WriteCharacterGraphic(PropertyTarget target, const std::string& fileName);

// Direction stored by a property write: clamped to 1..9, then diagonals and 5 folded onto
// what a chip without eight directions can show.
int NormalisePropertyDirection(int value, bool mapEvent, bool hasEightDirectionChip);
