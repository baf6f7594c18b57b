#pragma once
// Test play: the variables being watched, and the debug-text lines of the debug-text command
// and of watched writes. The watched picture numbers are in interpreter/picture_watch.h.
#include <cstdint>
#include <map>
#include <string>

#include "core/debug_text.h"

// Absolute variable IDs being watched; only the keys matter (the value is always 1). Lives for
// the whole process: neither saved nor cleared by a reset or a load.
extern std::map<int32_t, int32_t> g_ValWatchList;

// " -->[MapEv%d/ｺﾓﾝ%d/%d行]" for the command being run, the map event and common event parts
// only when they are set.
std::string DescribeWatchLocation();
// Appends one UTF-8 line, converted to the game's code page, with its line end, and marks the
// debug text changed.
void AppendDebugTextLine(const std::string& utf8Line);

// Lines of a write to a watched variable, while the debug window is open. The number form asks
// here first: every variable write calls it, and the window is nearly always closed.
void LogWatchedNumberWrite(int32_t id, int32_t value);
inline void LogValWatchNumberWrite(int32_t id, int32_t value) {
    if (g_DebugWindowOpen == 1) LogWatchedNumberWrite(id, value);
}
void LogValWatchStringWrite(int32_t id, const std::string& text);
