#pragma once
// Small string helpers shared by the whole player. Texts are UTF-8 and may hold internal text
// codes: 0x01, n, then n - 1 further bytes (n + 1 bytes in all; the third byte is the code number).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// printf-style formatting of an already translated message.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The message with its first "%s" replaced by `value` (taken as it is, never as a format).
std::string FillPlaceholder(std::string message, const std::string& value);

// The decimal integer at position `i` of a text of `size` bytes read through `at(i)`: blanks
// and one sign first, then digits up to the first other byte; saturated to int32, 0 when there
// are no digits.
template <class At>
int32_t ReadLeadingNumber(At at, size_t i, size_t size) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < size && blank(at(i))) ++i;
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
inline int32_t ReadLeadingNumber(std::string_view text, size_t start = 0) {
    return ReadLeadingNumber([text](size_t i) { return text[i]; }, start, text.size());
}

// Every line feed not already preceded by a carriage return becomes CR LF.
std::string WithCrLfLineEnds(const std::string& text);
// Byte position of `needle` in `text` from `start`, or -1. Needles of 1 to 3 bytes never match
// inside an internal text code.
int FindSubstring(const std::string& text, const std::string& needle, int start);
// Removes internal text codes: the backslash code becomes "\", a ruby code keeps its base text,
// image codes vanish with their arguments.
std::string StripTextCodes(const std::string& text);
// Replaces every occurrence left to right, continuing after each inserted replacement.
// An empty search text changes nothing.
std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement);
std::wstring ReplaceAllWide(const std::wstring& text, const std::wstring& search, const std::wstring& replacement);
std::string PercentEncode(const std::string& text);
std::string Base64Encode(const uint8_t* bytes, size_t count);
// Decimal text of the value in a ring of 10 results.
const char* IntToTextRing(int value);
// Display width in half-width units.
int MeasureTextWidth(const std::string& text);
// The leading characters that fit in `width` half-width units; ".." marks a cut when asked.
std::string CutTextToWidth(const std::string& text, int width, bool addDots);
