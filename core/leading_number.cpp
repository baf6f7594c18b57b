/*
 * Feeds a string to the shared parser; a start past its end gives 0.
 */
#include "core/leading_number.h"

int32_t ReadLeadingNumber(const std::string& text, size_t start) {
    return ParseLeadingNumber([&text](size_t i) { return text[i]; }, start, text.size());
}
