#pragma once
// Label jumps: the search for a jump's label and the loop stack changes on the way there, shared
// by the jump command at run time and by whatever resolves jumps ahead of time.
#include <cstdint>
#include <functional>
#include <vector>

#include "data/event_command.h"

// One change of the loop stack that a jump makes: leave the innermost loop, or enter a loop
// (endless or counted) at an indent.
struct LoopStackChange {
    bool leave = false;
    int indent = 0;
    bool endless = false;
};

struct LabelTarget {
    int32_t line = -1;  // the label command; -1 when none was found
    std::vector<LoopStackChange> changes;
};

// The label the jump at `jumpLine` continues after: the first matching label before the jump,
// else the first one after it, with the loops left and entered on the way.
LabelTarget FindLabelTarget(const std::vector<EventCommand>& list, int32_t jumpLine,
                            const std::function<bool(const EventCommand&)>& isTarget);
