#pragma once
// Numbers written at the start of a text, as the game's texts and files write them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

inline bool IsNumberBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The number at `i` of a text seen through `at`: blanks skipped, an optional sign, digits; 0
// without digits. Saturates at the int32 range instead of overflowing.
template <class At>
int32_t ParseLeadingNumber(At at, size_t i, size_t size) {
    while (i < size && IsNumberBlank(at(i))) ++i;
    bool negative = false;
    if (i < size && (at(i) == '-' || at(i) == '+')) {
        negative = at(i) == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < size && at(i) >= '0' && at(i) <= '9'; ++i) {
        if (value <= INT32_MAX) value = value * 10 + (at(i) - '0');
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The decimal integer at `start` of `text`: blanks skipped, an optional sign, digits; 0 without
// digits. Saturates at the int32 range instead of overflowing.
int32_t ReadLeadingNumber(const std::string& text, size_t start = 0);
