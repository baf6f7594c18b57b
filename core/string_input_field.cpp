#include "core/string_input_field.h"

// The platform has no text-input field yet; the string-input command that opens one brings it.
void DrawStringInputField(int, int, int, const StringInputFieldStyle&) {}
