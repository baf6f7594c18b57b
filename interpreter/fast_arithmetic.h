#pragma once
// Plain 32-bit arithmetic of the precompiled commands: results wrap, nothing is clamped, and a
// zero divisor never traps.
#include <cstdint>

#include "core/compare_operator.h"

inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// a / b for b != 0; the one quotient that does not fit wraps.
inline int32_t WrapDiv(int32_t a, int32_t b) {
    if (b == -1) return WrapSub(0, a);
    return a / b;
}
inline int32_t WrapMod(int32_t a, int32_t b) {
    if (b == -1) return 0;
    return a % b;
}

// Codes 210000 + 10 x assignment (= += -= *=) + calculation (+ - x), 210040 and 210041.
// Always inline: the hottest path of a precompiled list, where a call costs as much as the work.
// Each form reads its operands itself: from one read before the jump, shared by all forms, the
// processor cannot learn which earlier write each operation waits for, and a loop whose
// operations read each other's results stalls on it.
__attribute__((always_inline)) inline void ApplyFastOperation(int32_t code, int32_t* target, const int32_t* a,
                                                              const int32_t* b) {
    // One jump over every form.
    switch (code - 210000) {
        case 0: *target = WrapAdd(*a, *b); return;
        case 1: *target = WrapSub(*a, *b); return;
        case 2: *target = WrapMul(*a, *b); return;
        case 10: *target = WrapAdd(*target, WrapAdd(*a, *b)); return;
        case 11: *target = WrapAdd(*target, WrapSub(*a, *b)); return;
        case 12: *target = WrapAdd(*target, WrapMul(*a, *b)); return;
        case 20: *target = WrapSub(*target, WrapAdd(*a, *b)); return;
        case 21: *target = WrapSub(*target, WrapSub(*a, *b)); return;
        case 22: *target = WrapSub(*target, WrapMul(*a, *b)); return;
        case 30: *target = WrapMul(*target, WrapAdd(*a, *b)); return;
        case 31: *target = WrapMul(*target, WrapSub(*a, *b)); return;
        case 32: *target = WrapMul(*target, WrapMul(*a, *b)); return;
        case 40:
        case 41: {
            const int32_t divisor = code == 210040 ? WrapAdd(*a, *b) : WrapSub(*a, *b);
            if (divisor != 0) *target = WrapDiv(*target, divisor);
            return;
        }
        default: return;
    }
}

// Comparison codes of the variable condition: 0 >, 1 >=, 2 ==, 3 <=, 4 <, 5 !=, 6 all bits of
// the right set in the left; others never hold.
inline bool CompareVariables(int op, int32_t left, int32_t right) { return CompareByOperator(op, left, right); }
