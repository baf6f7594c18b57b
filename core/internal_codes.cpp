#include "core/internal_codes.h"

#include <cstdint>
#include <string>

namespace {

// Older second byte -> the length byte that the current form puts before the code.
struct WideningRow {
    uint8_t code;
    uint8_t length;
};

const WideningRow kWideningRows[] = {
    {0x01, 2}, {0x02, 6}, {0x11, 4}, {0x03, 5}, {0x04, 5}, {0x05, 2}, {0x06, 2}, {0x07, 3}, {0x09, 2}, {0x20, 2},
    {0x0B, 2}, {0x0C, 6}, {0x0E, 2}, {0x0F, 2}, {0x10, 2}, {0x12, 4}, {0x13, 2}, {0x14, 2}, {0x15, 2}, {0x16, 5},
    {0x17, 2}, {0x18, 5}, {0x19, 5}, {0x1A, 2}, {0x1B, 2}, {0x1D, 5}, {0x1E, 5}, {0x1F, 5},
};

// The text form of an argument-free token, or null when it has none.
const char* DecodedText(uint8_t code) {
    switch (code) {
        case 1: return "\\";
        case 5: return "\\E";
        case 6: return "\\N";
        case 9: return "\\r[";
        case 11: return "\\<";
        case 14: return "\\.";
        case 15: return "\\!";
        case 16: return "\\^";
        case 19: return "<L>";
        case 20: return "<C>";
        case 21: return "<R>";
        case 23: return "\\img[";
        case 26: return "\\A+";
        case 27: return "\\A-";
        case 32: return "\\>";
        case 34: return "\\imgS[";
        case 40: return "\\sh+";
        case 41: return "\\sh-";
        default: return nullptr;
    }
}

// Five-byte-length tokens that carry nothing a text could show.
bool IsRemovedNumericToken(uint8_t code) {
    // clang-format off
    switch (code) {
        case 3: case 22: case 24: case 25: case 29: case 30: case 31: case 33: case 35: case 36: return true;
        default: return false;
    }
    // clang-format on
}

// First pair 0x01 `second` at or after `from`, or npos.
size_t FindHead(const std::string& text, char second, size_t from) {
    for (size_t i = text.find('\x01', from); i != std::string::npos; i = text.find('\x01', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == second) return i;
    }
    return std::string::npos;
}

}  // namespace

std::string WidenInternalCodes(std::string text) {
    if (text.find('\x01') == std::string::npos) return text;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\x01' || i + 1 >= text.size()) continue;
        const uint8_t second = static_cast<uint8_t>(text[i + 1]);
        for (const WideningRow& row : kWideningRows) {
            if (row.code != second) continue;
            text.insert(i + 1, 1, static_cast<char>(row.length));
            // Continue right behind the widened token's arguments.
            i += row.length;
            break;
        }
    }
    return text;
}

std::string DecodeInternalCodes(std::string text) {
    // Argument-free tokens first, then one removable numeric token at a time: its removal may
    // join the bytes around it into a new head, so both searches go on from just before it.
    size_t restart = 0;
    for (;;) {
        size_t from = restart;
        for (size_t i = FindHead(text, '\x02', from); i != std::string::npos; i = FindHead(text, '\x02', from)) {
            if (i + 2 >= text.size() || text[i + 2] == '\0') {
                text.erase(i, 2);
                from = i;
                continue;
            }
            const char* decoded = DecodedText(static_cast<uint8_t>(text[i + 2]));
            if (decoded) {
                const std::string replacement = decoded;
                text.replace(i, 3, replacement);
                from = i + replacement.size();
            } else {
                from = i + 3;
            }
        }
        bool removed = false;
        from = restart;
        for (size_t i = FindHead(text, '\x05', from); i != std::string::npos; i = FindHead(text, '\x05', from)) {
            if (i + 2 < text.size() && IsRemovedNumericToken(static_cast<uint8_t>(text[i + 2]))) {
                text.erase(i, 6);
                restart = i > 0 ? i - 1 : 0;
                removed = true;
                break;
            }
            from = i + 6;
        }
        if (!removed) return text;
    }
}

std::string RestoreBackslashCodes(std::string text) {
    size_t out = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\x01\x02\x01") == 0) {
            text[out++] = '\\';
            i += 2;
        } else {
            text[out++] = text[i];
        }
    }
    text.resize(out);
    return text;
}
