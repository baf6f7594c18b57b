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

// Codes 210000 + 10 x assignment (= += -= *=) + calculation (+ - x), 210040 and 210041, by the
// code's last two digits. Always inline: the hottest path of a precompiled list, where a call
// costs as much as the work. Each form reads its operands itself: from one read before the jump,
// shared by all forms, the processor cannot learn which earlier write each operation waits for,
// and a loop whose operations read each other's results stalls on it.
template <int Form>
__attribute__((always_inline)) inline void ApplyFastForm(int32_t* target, const int32_t* a, const int32_t* b) {
    constexpr int kAssign = Form / 10;
    constexpr int kCalc = Form % 10;
    if constexpr (kAssign == 4) {
        const int32_t divisor = kCalc == 0 ? WrapAdd(*a, *b) : WrapSub(*a, *b);
        if (divisor != 0) *target = WrapDiv(*target, divisor);
    } else {
        const int32_t r = kCalc == 0 ? WrapAdd(*a, *b) : kCalc == 1 ? WrapSub(*a, *b) : WrapMul(*a, *b);
        if constexpr (kAssign == 0) *target = r;
        if constexpr (kAssign == 1) *target = WrapAdd(*target, r);
        if constexpr (kAssign == 2) *target = WrapSub(*target, r);
        if constexpr (kAssign == 3) *target = WrapMul(*target, r);
    }
}

// Any of the codes above; others do nothing.
__attribute__((always_inline)) inline void ApplyFastOperation(int32_t code, int32_t* target, const int32_t* a,
                                                              const int32_t* b) {
    // One jump over every form.
    switch (code - 210000) {
        case 0: return ApplyFastForm<0>(target, a, b);
        case 1: return ApplyFastForm<1>(target, a, b);
        case 2: return ApplyFastForm<2>(target, a, b);
        case 10: return ApplyFastForm<10>(target, a, b);
        case 11: return ApplyFastForm<11>(target, a, b);
        case 12: return ApplyFastForm<12>(target, a, b);
        case 20: return ApplyFastForm<20>(target, a, b);
        case 21: return ApplyFastForm<21>(target, a, b);
        case 22: return ApplyFastForm<22>(target, a, b);
        case 30: return ApplyFastForm<30>(target, a, b);
        case 31: return ApplyFastForm<31>(target, a, b);
        case 32: return ApplyFastForm<32>(target, a, b);
        case 40: return ApplyFastForm<40>(target, a, b);
        case 41: return ApplyFastForm<41>(target, a, b);
        default: return;
    }
}

// Comparison codes of the variable condition: 0 >, 1 >=, 2 ==, 3 <=, 4 <, 5 !=, 6 all bits of
// the right set in the left; others never hold.
inline bool CompareVariables(int op, int32_t left, int32_t right) { return CompareByOperator(op, left, right); }
