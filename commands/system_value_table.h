#pragma once
// The system values (9,000,000 + n) and system strings (9,900,000 + n) as two tables, one row
// each: where a value is kept, how it reads and writes. Changing a system value is changing its
// row in commands/system_value_table.cpp.
#include <cstdint>
#include <span>
#include <string>

#include "interpreter/system_value_fields.h"

struct Game_SystemState;

struct SystemValueRow {
    int n = 0;
    // The state record's field; null for a value kept elsewhere or no value at all.
    SystemStateField (*field)(Game_SystemState& state) = nullptr;
    // A computed read; null reads the field, or -1 without one.
    int32_t (*read)(Game_SystemState& state, int n) = nullptr;
    // A write with effects beyond the field; null stores the value clamped into the field.
    void (*write)(Game_SystemState& state, int n, int32_t value) = nullptr;
    // What the value becomes when written; null keeps it unchanged.
    int32_t (*clamp)(int32_t value) = nullptr;
    // Writes are ignored.
    bool readOnly = false;
};

struct SystemStringRow {
    int n = 0;
    // The live state record's text; null for a text kept elsewhere.
    std::string* (*text)(Game_SystemState& state) = nullptr;
    // A computed read; null reads the text, or an empty one without one.
    std::string (*read)(int n) = nullptr;
    // Null: writes are ignored.
    void (*write)(int n, std::string value) = nullptr;
};

// Row n is system value n, for every n from 0 to kLastSystemValue.
std::span<const SystemValueRow> SystemValueRows();
// Sorted by number; a number without a row reads empty and ignores writes.
std::span<const SystemStringRow> SystemStringRows();
// The row of system string n, or null.
const SystemStringRow* FindSystemStringRow(int n);

int32_t ReadSystemValue(Game_SystemState& state, int n);
void WriteSystemValue(Game_SystemState& state, int n, int32_t value);
// The value system value n keeps when `value` is written.
int32_t ClampSystemValueWrite(int n, int32_t value);
// Stores `value`, clamped, into system value n's field: the plain write, also the last step of
// some writes with effects.
void StoreSystemValue(Game_SystemState& state, int n, int32_t value);
