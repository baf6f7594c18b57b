#pragma once
// The fixed table of interface texts: each row pairs the Japanese wording, by which code asks
// for a text, with its English text. Constant data, safe to read from any thread.
#include <cstddef>

struct MessageEntry {
    const wchar_t* japanese;
    const wchar_t* english;
};

inline constexpr std::size_t MessageCount = 767;
extern const MessageEntry MessageTable[MessageCount];
