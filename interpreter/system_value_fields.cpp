/*
 * Moves values between the state record's fields of different widths and the int32 that callers
 * work with. Any width other than 1 or 2 is handled as four bytes.
 */
#include "interpreter/system_value_fields.h"

#include <cstring>

#include "core/game_system_state.h"

int32_t ReadSystemStateField(const SystemStateField& field) {
    switch (field.width) {
        // The int8_t cast extends the sign: a stored 0xFF reads as -1.
        case 1: return static_cast<int8_t>(*static_cast<uint8_t*>(field.address));
        case 2: {
            int16_t value;
            std::memcpy(&value, field.address, sizeof value);
            return value;
        }
        default: {
            int32_t value;
            std::memcpy(&value, field.address, sizeof value);
            return value;
        }
    }
}

void WriteSystemStateField(const SystemStateField& field, int32_t value) {
    switch (field.width) {
        case 1: *static_cast<uint8_t*>(field.address) = static_cast<uint8_t>(value); break;
        case 2: {
            // Keeps the low 16 bits, so 40000 reads back as -25536.
            int16_t low = static_cast<int16_t>(value);
            std::memcpy(field.address, &low, sizeof low);
            break;
        }
        default: std::memcpy(field.address, &value, sizeof value); break;
    }
}

// Null for an entry outside the list, so callers must check before using the pointer.
int32_t* FollowerShadowEntry(Game_SystemState& state, int entry) {
    if (entry < 0 || static_cast<size_t>(entry) >= state.followerShadowIndices.size()) return nullptr;
    return &state.followerShadowIndices[static_cast<size_t>(entry)];
}
