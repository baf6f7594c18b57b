#include "interpreter/event_page_condition.h"

#include "interpreter/game_variables.h"

bool CheckEventPageCondition(const EventPage& page, int32_t eventId) {
    for (int i = 0; i < 4; ++i) {
        const uint8_t op = page.conditionOperators[i];
        if ((op & 1) == 0) return true;
        int32_t left = page.conditionLeft[i];
        if (left >= 1000000 && left <= 1199999) left = 1000000 + 10 * eventId + left % 10;
        else if (left >= 9190000 && left <= 9199999) left = 9100000 + 10 * eventId + left % 10;
        int32_t right = page.conditionRight[i];
        if (right >= 1100000 && right <= 1199999) right = 1000000 + 10 * eventId + right % 10;
        else if (right >= 9190000 && right <= 9199999) right = 9100000 + 10 * eventId + right % 10;
        // Literals read as themselves; most right-hand sides are literals, and pages are tested
        // on nearly every frame.
        const int32_t l = left < 1000000 ? left : g_Variables.GetNumber(left);
        const int32_t r = right < 1000000 ? right : g_Variables.GetNumber(right);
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
