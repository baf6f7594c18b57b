#pragma once

#include <cstdint>

// The comparisons that conditions store as a number: 0 ">", 1 ">=", 2 "==", 3 "<=", 4 "<", 5 "!=",
// 6 "left & right equals mask" (a bit test). Any other number never holds.
inline bool CompareByOperator(int op, int32_t left, int32_t right, int32_t mask) {
    switch (op) {
        case 0: return left > right;
        case 1: return left >= right;
        case 2: return left == right;
        case 3: return left <= right;
        case 4: return left < right;
        case 5: return left != right;
        case 6: return (left & right) == mask;
        default: return false;
    }
}

// The bit test asks whether every bit of `right` is set in `left`.
inline bool CompareByOperator(int op, int32_t left, int32_t right) { return CompareByOperator(op, left, right, right); }
