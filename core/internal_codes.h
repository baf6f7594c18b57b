#pragma once
// Conversions of tokenised text (see interpreter/text_codes.h) back and forth.
#include <string>

// Turns texts of the older token form (0x01, code, arguments: no length byte), as saves written
// before save version 125 hold them, into the current form. Never pass a text in the current form.
std::string WidenInternalCodes(std::string text);
// Turns the argument-free tokens back into the codes the author wrote (the backslash token into
// one backslash) and drops the numeric tokens that have no text form; other tokens stay.
std::string DecodeInternalCodes(std::string text);
// Turns only backslash tokens back into a backslash.
std::string RestoreBackslashCodes(std::string text);
