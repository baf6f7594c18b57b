#pragma once
// Where the state record keeps the system values that are plain fields.
#include <cstdint>
#include <string>

struct Game_SystemState;

// A field of the state record: its address and width in bytes (4, 2 or 1). A null address
// with a width means a value the record does not hold yet: it reads as `defaultValue` and
// writes are dropped.
struct SystemStateField {
    void* address = nullptr;
    int width = 4;
    int32_t defaultValue = 0;
};

// The field behind system value n, or a field with a null address and width 0 when n is no
// field of the record.
SystemStateField LocateSystemStateField(Game_SystemState& state, int n);

int32_t ReadSystemStateField(const SystemStateField& field);
// Stores the low bits that fit the field's width.
void WriteSystemStateField(const SystemStateField& field, int32_t value);

// Entry 0-4 of the followers' shadow-number list (system values 87-91).
int32_t* FollowerShadowEntry(Game_SystemState& state, int entry);

// Texts of the state record behind system strings 26, 27 (message front and end texts), 30,
// 31 (panorama and fog file names), 33 and 34 (BGM and BGS file names); null when the record
// does not hold it.
std::string* LocateSystemStateText(Game_SystemState& state, int n);
