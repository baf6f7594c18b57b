#pragma once
// Page and common-event conditions read their variables here.
#include <cstdint>

// The number named by a variable ID (a value below 1,000,000 is its own number).
// Until the variable store can be asked, every other ID reads as 0.
int32_t ReadConditionNumber(int32_t variableId);
