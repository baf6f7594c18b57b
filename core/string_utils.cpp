/*
 * Formats, searches, encodes, measures and cuts byte strings. Some of the functions know internal
 * text codes, which start with the byte 0x01 and carry their own length: FindSubstring and
 * StripTextCodes step over them with CodeLength. The two width functions read UTF-8 by its lead
 * bytes and count columns, one for a half-width character and two for a full-width one. Only
 * IntToTextRing keeps state between calls, in buffers of its own for each thread.
 */
#include "core/string_utils.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace {

// Unlike isalnum, this does not depend on the locale.
bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes of the internal code starting at `pos` (the 0x01), cut at the text's end.
size_t CodeLength(const std::string& text, size_t pos) {
    // The byte after 0x01 counts itself and what follows it: in 01 03 xx yy it is 3, so the code
    // is 4 bytes long. A 0x01 at the very end gives 1, so a caller's loop still moves on.
    size_t n = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : 0;
    size_t length = n + 1;
    return length < text.size() - pos ? length : text.size() - pos;
}

template <typename Text>
Text ReplaceAllIn(const Text& text, const Text& search, const Text& replacement) {
    // An empty search text would match forever at the same place.
    if (search.empty()) return text;
    Text out = text;
    size_t pos = 0;
    while ((pos = out.find(search, pos)) != Text::npos) {
        out.replace(pos, search.size(), replacement);
        // Steps over the inserted text, or a replacement that contains the search text would never
        // end: "a" to "aa" turns "aba" into "aabaa".
        pos += replacement.size();
    }
    return out;
}

}  // namespace

// Replaces the first "%s" only, as plain text and not through printf, so a "%" in the value or
// elsewhere in the message has no effect.
std::string FillPlaceholder(std::string message, const std::string& value) {
    size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, value);
    return message;
}

// Formats twice: once without a buffer to learn the size, then into the string. An empty result
// and a formatting error both give an empty string.
std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring call uses up its argument list, so it gets a copy and `args` stays fresh for
    // the second call.
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (size > 0) {
        // vsnprintf also writes a closing zero; the extra byte holds it and is cut off afterwards.
        out.resize(static_cast<size_t>(size) + 1);
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<size_t>(size));
    }
    va_end(args);
    return out;
}

// A "\n" already behind a "\r" is left alone, so "a\r\nb\nc" becomes "a\r\nb\r\nc", and a second
// run changes nothing.
std::string WithCrLfLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// Gives a byte offset, or -1, also for an empty needle or a negative start. Needles of up to three
// bytes are matched only outside internal codes, whose bytes can look like ordinary text, unless
// the needle itself begins with 0x01. For that, `start` must not lie inside a code.
int FindSubstring(const std::string& text, const std::string& needle, int start) {
    if (needle.empty() || start < 0) return -1;
    size_t pos = static_cast<size_t>(start);
    if (needle.size() > 3) {
        size_t found = text.find(needle, pos);
        return found == std::string::npos ? -1 : static_cast<int>(found);
    }
    const bool skipCodes = needle[0] != '\x01';
    while (pos < text.size()) {
        if (skipCodes && text[pos] == '\x01') {
            pos += CodeLength(text, pos);
            continue;
        }
        if (text.compare(pos, needle.size(), needle) == 0 && pos + needle.size() <= text.size()) {
            return static_cast<int>(pos);
        }
        ++pos;
    }
    return -1;
}

// The third byte of a code decides what remains of it. Code 9 followed by "ab,cd]e" leaves "abe";
// codes 23 and 34 take everything through the next "]" with them; a code with no case here, or one
// too short to have a third byte, simply vanishes.
std::string StripTextCodes(const std::string& text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\x01') {
            out += text[i++];
            continue;
        }
        size_t length = CodeLength(text, i);
        int code = length >= 3 ? static_cast<unsigned char>(text[i + 2]) : -1;
        i += length;
        if (code == 1) {
            out += '\\';
        } else if (code == 9) {
            // Ruby: the base text up to ",", then the reading up to "]" is dropped.
            size_t comma = text.find(',', i);
            // Without a comma the rest of the text is kept as base text; with a comma but no "]",
            // everything after the comma is dropped.
            if (comma == std::string::npos) {
                out.append(text, i, std::string::npos);
                break;
            }
            out.append(text, i, comma - i);
            size_t close = text.find(']', comma);
            i = close == std::string::npos ? text.size() : close + 1;
        } else if (code == 23 || code == 34) {
            size_t close = text.find(']', i);
            i = close == std::string::npos ? text.size() : close + 1;
        }
    }
    return out;
}

std::string ReplaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
    return ReplaceAllIn(text, search, replacement);
}

std::wstring ReplaceAllWide(const std::wstring& text, const std::wstring& search, const std::wstring& replacement) {
    return ReplaceAllIn(text, search, replacement);
}

// Writes the form style, with "+" for a space. "&" and "=" pass unchanged, so it suits a whole
// "a=1&b=2" list and not a single value that contains them. Other bytes are encoded one by one: C3
// A9 becomes "%C3%A9".
std::string PercentEncode(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (IsAsciiAlnum(c) || c == '&' || c == '*' || c == '-' || c == '.' || c == '=' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Base64Encode(const uint8_t* bytes, size_t count) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    if (bytes == nullptr || count == 0) return out;
    out.reserve((count + 2) / 3 * 4);
    for (size_t i = 0; i < count; i += 3) {
        // Three bytes make 24 bits, written as four groups of six. Missing bytes count as zero
        // bits and their places become "=": the single byte 4D gives the groups 19 and 16, so
        // "TQ==".
        uint32_t v = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < count) v |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < count) v |= bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < count ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < count ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// The pointer stays good until the tenth later call on the same thread, so a few results can be
// used in one expression. A caller that keeps the text longer must copy it.
const char* IntToTextRing(int value) {
    static thread_local std::array<std::array<char, 256>, 10> ring;
    static thread_local int index = 0;
    index = (index + 1) % 10;
    std::snprintf(ring[index].data(), ring[index].size(), "%d", value);
    return ring[index].data();
}

int MeasureTextWidth(const std::string& text) {
    int width = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        if (b >= 0x20 && b <= 0x7E) length = 1;
        else if (b >= 0xC2 && b <= 0xDF) length = 2;
        else if (b >= 0xE0 && b <= 0xEF) length = 3;
        else if (b >= 0xF0 && b <= 0xF4) length = 4;
        // Control characters, line breaks and bytes that cannot start a character have no width
        // and are passed one at a time.
        if (length == 0) {
            ++i;
            continue;
        }
        if (length == 1) {
            width += 1;
        } else if (length == 3 && i + 2 < n && b == 0xEF) {
            // U+FF66 to U+FFDF: half-width forms.
            unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
            unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
            // In UTF-8 the range runs from EF BD A6 to EF BF 9F, so the second byte decides which
            // third bytes count.
            bool half = (b1 == 0xBD && b2 >= 0xA6 && b2 <= 0xBF) || (b1 == 0xBE && b2 >= 0x80 && b2 <= 0xBF) ||
                        (b1 == 0xBF && b2 >= 0x80 && b2 <= 0x9F);
            width += half ? 1 : 2;
        } else {
            width += 2;
        }
        i += length;
    }
    return width;
}

// Adds whole characters while the running width stays within `width`. The dots come on top of it:
// "abcdef" at width 3 gives "abc..", five columns.
std::string CutTextToWidth(const std::string& text, int width, bool addDots) {
    std::string out;
    int running = 0;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // Every byte gets a length of at least 1, so the loop moves on even over stray bytes,
        // which count one column.
        size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        int charWidth;
        if (length == 1) {
            charWidth = (b == '\n' || b == '\r') ? 0 : 1;
        } else if (length == 3 && b == 0xEF && i + 2 < n) {
            // U+FF61 to U+FF9F: half-width katakana and punctuation.
            unsigned char b1 = static_cast<unsigned char>(text[i + 1]);
            unsigned char b2 = static_cast<unsigned char>(text[i + 2]);
            bool half = (b1 == 0xBD && b2 >= 0xA1 && b2 <= 0xBF) || (b1 == 0xBE && b2 >= 0x80 && b2 <= 0x9F);
            charWidth = half ? 1 : 2;
        } else {
            charWidth = 2;
        }
        running += charWidth;
        // A character broken off by the end of the text is taken only as far as it goes, so `i`
        // never passes `n`.
        size_t available = length < n - i ? length : n - i;
        if (running <= width) out.append(text, i, available);
        i += available;
        // Stops as soon as the width is full, so that `i < n` below tells whether text is left
        // over.
        if (running >= width) break;
    }
    if (addDots && i < n) out += "..";
    return out;
}
