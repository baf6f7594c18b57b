// Feeds arbitrary bytes to the helpers that walk texts byte by byte: internal text codes,
// display widths, UTF-8 checks and the code-page conversions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/string_utils.h"
#include "core/text_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the needle length and the width limit.
    const int choice = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string needle = text.substr(0, static_cast<size_t>(choice % 6));
    FindSubstring(text, needle, choice % 4);
    StripTextCodes(text);
    MeasureTextWidth(text);
    CutTextToWidth(text, choice % 40, (choice & 1) != 0);
    ConvertStoredText(CharsetLocaleTable[choice % 10], text);
    Utf8ToCodePage(text, "jpn_jpn.932");
    WideToUtf8(Utf8ToWide(text));
    std::string terminated = text.c_str();
    IsValidUtf8(terminated.c_str());
    return 0;
}
