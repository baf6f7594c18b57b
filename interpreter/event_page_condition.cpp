#include "interpreter/event_page_condition.h"

#include "interpreter/game_variables.h"
#include "interpreter/variable_id.h"

namespace {

// A self-variable or event-property reference in the given range names the live event's own.
int32_t ForEvent(int32_t id, int32_t selfFirst, int32_t eventId) {
    if (id >= selfFirst && id <= 1199999) return kSelfVariableBase + 10 * eventId + id % 10;
    if (id >= 9190000 && id <= 9199999) return kEventPropertyBase + 10 * eventId + id % 10;
    return id;
}

// Pages are tested on nearly every frame, so literals and the normal numbered variables are
// read here directly; every other range goes through the store.
int32_t Operand(int32_t id) {
    if (id < kSelfVariableBase) return id;
    if (id >= kNumberedBase && id < kStringBase) {
        g_Variables.mapIdOverride = -1;  // as the store's read leaves it
        return g_Variables.NumberedValue(id);
    }
    return g_Variables.GetNumber(id);
}

}  // namespace

bool CheckEventPageCondition(const EventPage& page, int32_t eventId) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t op = page.conditionOperators[i];
        if ((op & 1) == 0) return true;
        const int32_t l = Operand(ForEvent(page.conditionLeft[i], kSelfVariableBase, eventId));
        const int32_t r = Operand(ForEvent(page.conditionRight[i], 1100000, eventId));
        bool holds = false;
        switch (op >> 4) {
            case 0: holds = l > r; break;
            case 1: holds = l >= r; break;
            case 2: holds = l == r; break;
            case 3: holds = l <= r; break;
            case 4: holds = l < r; break;
            case 5: holds = l != r; break;
            case 6: holds = (l & r) == page.conditionRight[i]; break;
            default: holds = false; break;
        }
        if (!holds) return false;
    }
    return true;
}
