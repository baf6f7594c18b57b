#pragma once
// Steps of the move routes that tests give events and the hero.
#include <cstdint>
#include <utility>
#include <vector>

#include "data/event_command.h"

// The step of `code` with its arguments.
inline MoveCommand Move(uint8_t code, std::vector<int32_t> args = {}) {
    MoveCommand move;
    move.code = code;
    move.args = std::move(args);
    return move;
}
