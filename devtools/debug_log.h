#pragma once
// The debug window's save button: DebugText into "DebugLog.txt" of the game folder.
// Writes the whole debug text with CR LF line ends, opens the file with the desktop's program
// and reports that it was saved (or why it was not).
void SaveDebugLog();
