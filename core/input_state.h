#pragma once
// The per-frame input record.
#include <cstdint>

struct InputStateRecord {
    uint8_t mouseLeftHeld = 0;
    uint8_t mouseLeftPressed = 0;
    uint8_t recordedDecide = 0;
    uint8_t recordedDecidePressed = 0;
    uint8_t f11Held = 0;
    uint8_t f12Held = 0;
};

extern InputStateRecord InputState;

// Reads the devices into InputState; called once per frame and by modal wait loops.
void UpdateInput();
