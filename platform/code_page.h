#pragma once
// Conversion between Windows code pages (932, 936, 949, 950, 1250-1258, 65001 ...) and UTF-8.
#include <string>
#include <string_view>

// Converts `in` from code page `from` to code page `to`. Invalid or incomplete byte
// sequences are replaced by "?" and the result is false; a code page nobody knows gives false
// and an empty output.
bool ConvertCodePage(std::string_view in, int from, int to, std::string& out);

// Strict UTF-8 decoding into wide characters: every malformed, overlong or surrogate sequence
// gives one U+FFFD.
std::wstring DecodeUtf8(std::string_view in);
// Wide characters to UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
std::string EncodeUtf8(const std::wstring& in);
