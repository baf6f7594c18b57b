#pragma once
// The parallel common events of the current map, each with the interpreter that runs it.
#include <cstdint>
#include <vector>

#include "interpreter/event_interpreter.h"

// One parallel common event of the current map: idle (no interpreter) or running (one).
struct ParallelCommonSlot {
    int32_t commonEventIndex = 0;
    std::vector<EventInterpreter> interpreters;

    void Refresh();
    bool operator==(const ParallelCommonSlot&) const = default;
};
