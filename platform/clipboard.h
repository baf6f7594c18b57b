#pragma once
// Clipboard text (UTF-8).
#include <string>

bool SetClipboardText(const std::string& utf8);
std::string GetClipboardText();
