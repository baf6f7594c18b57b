/*
 * Splits a command line at blanks into a fixed table, then applies its switches up to the first
 * empty slot.
 */
#include "core/command_tokens.h"

#include <algorithm>

#include "core/process_settings.h"

namespace {
constexpr int kTokenSlots = 50;
constexpr int kTokenLength = 255;
}  // namespace

std::vector<std::string> ScanCommandTokens(const std::string& text) {
    std::vector<std::string> tokens(kTokenSlots);
    int count = 0;
    size_t i = 0;
    while (i < text.size() && count < kTokenSlots) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        // An overlong token loses its tail; nothing spills into the next slot.
        if (i > start) tokens[count++] = text.substr(start, std::min<size_t>(i - start, kTokenLength));
    }
    return tokens;
}

void ApplyCommandTokens(const std::vector<std::string>& tokens) {
    g_DataFolderGiven = false;
    for (int i = 0; i < kTokensExamined && !tokens[i].empty(); ++i) {
        if (tokens[i] == "Test_Of_Main") g_IsTestPlay = 1;
        if (tokens[i] == "-f") {
            // i + 1 is at most 40, inside the scanned table's 50 slots.
            g_DataFolderName = tokens[i + 1] + "/";
            g_DataFolderGiven = true;
            // The folder name is not itself tested as a switch.
            ++i;
        }
    }
}
