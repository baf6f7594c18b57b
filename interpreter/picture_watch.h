#pragma once
// Test play: the picture numbers being watched and the log line of a picture command or effect
// that touches one of them.
#include <string>
#include <vector>

class EventInterpreter;

extern std::vector<int> g_PictureWatchList;

// For every watched number in first..last, ascending, appends to the debug text the line naming
// the number, `word` and the running point, while the debug window is open.
void LogWatchedPictures(const EventInterpreter& context, int first, int last, const std::string& word);

// The trace a queued operation of picture `number` carries ("D" + the watch line, `kind` 0 show,
// 1 move, 2 erase, at the command being run); empty unless test play has the debug window open
// and the number is watched.
std::string PictureWatchText(int number, int kind);
