// Feeds arbitrary bytes through the code-page conversions: whatever comes in, a conversion to
// UTF-8 gives well-formed UTF-8, and nothing reads or writes out of bounds.
#include "platform/code_page.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kCodePages[] = {932, 936, 949, 950, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 65001};
constexpr size_t kCount = sizeof(kCodePages) / sizeof(kCodePages[0]);

// Walks lead byte by lead byte: each gives its character's length, and the bytes after it must
// have the form 10xxxxxx. Empty text passes.
bool IsWellFormedUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they
        // get 0, as does a stray continuation byte.
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        // Must come before the loop, which indexes up to i + length - 1.
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int from = kCodePages[data[0] % kCount];
    // One byte picks both pages: 47 gives 47 % 15 = 2, from 949, and 47 / 15 = 3, to 950.
    const int to = kCodePages[(data[0] / kCount) % kCount];
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string out;
    ConvertCodePage(in, from, to, out);
    std::string utf8;
    ConvertCodePage(in, from, 65001, utf8);
    // Aborting makes the fuzzer report the input as a crash.
    if (!IsWellFormedUtf8(utf8)) std::abort();
    return 0;
}
