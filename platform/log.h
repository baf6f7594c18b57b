#pragma once
// The platform log file "Log.txt" in the game folder, written only while enabled (test play).
#include <string>

void SetLogEnabled(bool enabled);
bool IsLogEnabled();
// Folder the log file is written in (with a trailing "/").
void SetLogFolder(const std::string& folder);
void WriteLog(const std::string& utf8Text);
