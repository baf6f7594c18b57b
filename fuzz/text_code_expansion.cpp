// Text-code expansion and the token conversions on arbitrary bytes: unterminated codes, huge
// numbers, cut-off tokens and invalid UTF-8 must give a result without touching memory outside
// the text. Error reports stay silent outside the running scene.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/internal_codes.h"
#include "core/string_utils.h"
#include "interpreter/text_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the mode flags.
    const int choice = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string prefix = "\\c[1]";
    const std::string expanded = ExpandTextCodes(text, choice % 3 - 1, choice % 5 - 1, 0, (choice & 1) != 0,
                                                 (choice & 2) != 0, &prefix, nullptr, (choice & 4) != 0);
    DecodeInternalCodes(expanded);
    RestoreBackslashCodes(expanded);
    DecodeInternalCodes(text);
    WidenInternalCodes(text);
    ReadLeadingNumber(text, choice % 8);
    for (size_t p = 0; p < text.size(); p += TextUnitLength(text, p)) {}
    return 0;
}
