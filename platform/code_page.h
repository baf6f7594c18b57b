#pragma once
// Conversion between Windows code pages (932, 936, 949, 950, 1250-1258, 65001 ...) and UTF-8.
#include <string>
#include <string_view>

// Converts `in` from code page `from` to code page `to`. Invalid or incomplete byte
// sequences are replaced by "?" and the result is false; a code page nobody knows gives false
// and an empty output.
bool ConvertCodePage(std::string_view in, int from, int to, std::string& out);
// `in` from code page `from` to UTF-8, written to `out`, which has room for 3 bytes a byte of
// `in` and 4 more; `length` gets the result's length. False when the fast decoder does not
// serve the code page or the text (ConvertCodePage then does).
bool DecodeCodePageInto(std::string_view in, int from, char* out, size_t& length);

// Strict UTF-8 decoding into wide characters: every malformed, overlong or surrogate sequence
// gives one U+FFFD.
std::wstring DecodeUtf8(std::string_view in);
// Wide characters to UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
std::string EncodeUtf8(const std::wstring& in);
