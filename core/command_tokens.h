#pragma once
// The command-line tokens: read at start-up and by the command that restarts the game.
#include <string>
#include <vector>

// Only this many tokens of the command line are examined.
constexpr int kTokensExamined = 40;

// The command line as a table of 50 blank-separated tokens of up to 255 bytes (unused slots empty).
std::vector<std::string> ScanCommandTokens(const std::string& text);
// "Test_Of_Main" switches test play on; "-f" names the data folder by the next token.
void ApplyCommandTokens(const std::vector<std::string>& tokens);
