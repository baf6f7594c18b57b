#pragma once
// The test-play log "Log.txt" as the game's author reads it: every line of ours is looked up in
// the message table, so it comes in the interface language (the log is written in test play only).
#include <string>

// Writes the line whose Japanese wording is `japanese`.
void WriteTestPlayLog(const wchar_t* japanese);
// The same for a wording with one "%s", filled with `detail` (a name, or a system's own reason).
void WriteTestPlayLog(const wchar_t* japaneseFormat, const std::string& detail);
