/*
 * Resolves a condition's number without consulting any state.
 */
#include "data/condition_value.h"

int32_t ReadConditionNumber(int32_t variableId) {
    // Negative values pass unchanged too: -5 gives -5.
    if (variableId < 1000000) return variableId;
    return 0;
}
