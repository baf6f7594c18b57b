#pragma once
// The debug window's save button: DebugText into "DebugLog.txt" of the game folder.
#include <string>

// Writes the whole debug text with CR LF line ends into the game folder's "DebugLog.txt",
// opens it with the desktop's program and shows it saved; a failed write reports only the
// failure.
void SaveDebugLog();

// The file's bytes for a debug text: a run of CRs before LF is one line end, every line end is
// CR LF, a lone CR stays, and the internal backslash code is "\" again.
std::string DebugLogBytes(const std::string& debugText);

constexpr const char* kDebugLogFileName = "DebugLog.txt";
