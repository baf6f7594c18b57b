/*
 * Turns writes to watched variables into lines of the shared debug text. A write goes on only
 * while the debug window is open and its ID is in the watch list. The line then gets the value and
 * the running command's location, is converted to the game's code page and is appended, with the
 * changed flag set last.
 */
#include "interpreter/watch_lists.h"

#include "i18n/message_dictionary.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"

// process-wide: the author's watches hold across resets and loads.
std::map<int32_t, int32_t> g_ValWatchList;

std::string DescribeWatchLocation() {
    std::string suffix = " -->[";
    if (g_CoreState.runningMapEventId != -1) suffix += FormatString("MapEv%d/", g_CoreState.runningMapEventId);
    if (g_CoreState.runningCommonEventId != -1)
        suffix += FormatString(TranslateMessageUtf8(L"ｺﾓﾝ%d/"), g_CoreState.runningCommonEventId);
    suffix += FormatString(TranslateMessageUtf8(L"%d行]"), g_CoreState.runningLine);
    return suffix;
}

void AppendDebugTextLine(const std::string& utf8Line) {
    g_DebugText += Utf8ToCodePage(utf8Line, GameLocale);
    g_DebugText += "\r\n";
    g_DebugTextChanged = 1;
}

namespace {

bool IsWatchedNow(int32_t id) {
    return g_DebugWindowOpen == 1 && !g_ValWatchList.empty() && g_ValWatchList.count(id) != 0;
}

// Callers check IsWatchedNow first: writes happen every command, watching rarely.
void LogValWatchWrite(int32_t id, const std::string& valueText) {
    // Passed as a C string, so a value holding a zero byte is shown only up to it.
    std::string line = FormatString(TranslateMessageUtf8(L"# ValWatch=>  %d = %s"), id, valueText.c_str());
    line += "\r\n    ";
    line += DescribeWatchLocation();
    AppendDebugTextLine(line);
}

}  // namespace

void LogWatchedNumberWrite(int32_t id, int32_t value) {
    if (IsWatchedNow(id)) LogValWatchWrite(id, std::to_string(value));
}

void LogValWatchStringWrite(int32_t id, const std::string& text) {
    if (IsWatchedNow(id)) LogValWatchWrite(id, text);
}
