#include "data/archive_key.h"

#include <initializer_list>

#include "data/archive_probe.h"
#include "data/data_file_reader.h"

namespace {

// The built-in texts are assembled from character codes so that they never stand in the
// executable as plain text.
std::string FromCodes(std::initializer_list<int> codes) {
    std::string text;
    for (int code : codes) text.push_back(static_cast<char>(code));
    return text;
}

// 30 characters, used for variant 0 archives when no key file gives a text.
std::string BuiltInKeyText30() {
    return FromCodes({0x4B, 0x37, 0x71, 0x23, 0x5A, 0x61, 0x6E, 0x74, 0x2D, 0x50, 0x6C, 0x61, 0x79, 0x65, 0x72,
                      0x21, 0x39, 0x57, 0x65, 0x6C, 0x6B, 0x6F, 0x6D, 0x65, 0x5F, 0x34, 0x32, 0x4E, 0x75, 0x74});
}

// 40 characters, variant 300.
std::string BuiltInKeyText40() {
    return FromCodes({0x72, 0x33, 0x4D, 0x21, 0x6B, 0x65, 0x79, 0x2E, 0x5A, 0x41, 0x4E, 0x54, 0x7E, 0x30,
                      0x30, 0x33, 0x2A, 0x68, 0x49, 0x64, 0x64, 0x65, 0x6E, 0x2F, 0x51, 0x75, 0x69, 0x6C,
                      0x6C, 0x23, 0x38, 0x38, 0x5E, 0x44, 0x61, 0x74, 0x61, 0x2B, 0x3D, 0x3F});
}

// 45 characters, variant 314: the runtime generator seeded with 314 and advanced by 61 draws,
// then a sequence x = x * 1103515245 + 12345 (from 0x2C1B3C6D) gives character x mod 255,
// a zero becoming a blank.
std::string GeneratedKeyText45() {
    RuntimeSrand(314);
    for (int i = 0; i < 61; ++i) RuntimeRand();
    uint32_t x = 0x2C1B3C6Du;
    std::string text;
    for (int i = 0; i < 45; ++i) {
        x = x * 1103515245u + 12345u;
        int c = static_cast<int>(x % 255);
        text.push_back(c == 0 ? ' ' : static_cast<char>(c));
    }
    return text;
}

}  // namespace

std::string ArchiveKeyForProbeCode(int probeCode, const std::string& keyFileText, const std::string& defaultKeyText) {
    switch (probeCode) {
        case kProbeVariant0: return keyFileText.empty() ? BuiltInKeyText30() : keyFileText;
        case kProbeVariant300: return BuiltInKeyText40();
        case kProbeVariant314: return GeneratedKeyText45();
        default: return defaultKeyText;
    }
}
