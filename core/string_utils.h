#pragma once
// Small string helpers shared by the whole player. Texts are UTF-8 and may hold internal text
// codes: 0x01, n, then n - 1 further bytes (n + 1 bytes in all; the third byte is the code number).
#include <cstddef>
#include <cstdint>
#include <string>

// printf-style formatting of an already translated message.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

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
