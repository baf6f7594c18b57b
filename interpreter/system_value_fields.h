#pragma once
// The state record's fields behind system values: a field is an address and a width, so that
// one read and one write serve the int32, int16 and byte fields alike.
#include <cstddef>
#include <cstdint>
#include <string>

struct Game_SystemState;

// A field of the state record: its address and width in bytes (4, 2 or 1).
struct SystemStateField {
    void* address = nullptr;
    int width = 4;
};

constexpr SystemStateField FieldAt(int32_t* address) { return {address, 4}; }
constexpr SystemStateField FieldAt(int16_t* address) { return {address, 2}; }
constexpr SystemStateField FieldAt(uint8_t* address) { return {address, 1}; }

// The field `Member` (element `I` of an array member) of a state record, as a function a table
// row can point to.
template <auto Member>
SystemStateField FieldOf(Game_SystemState& state) {
    return FieldAt(&(state.*Member));
}
template <auto Member, size_t I>
SystemStateField ElementOf(Game_SystemState& state) {
    return FieldAt(&(state.*Member)[I]);
}
template <auto Member>
std::string* TextOf(Game_SystemState& state) {
    return &(state.*Member);
}

// int16 and byte fields sign-extended.
int32_t ReadSystemStateField(const SystemStateField& field);
// Stores the low bits that fit the field's width.
void WriteSystemStateField(const SystemStateField& field, int32_t value);

// Entry 0-4 of the followers' shadow-number list (system values 87-91).
int32_t* FollowerShadowEntry(Game_SystemState& state, int entry);
