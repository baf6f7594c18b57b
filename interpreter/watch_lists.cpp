#include "interpreter/watch_lists.h"

#include "core/debug_text.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "i18n/message_dictionary.h"
#include "core/execution_point.h"

// process-wide: the author's watches hold across resets and loads.
std::map<int32_t, int32_t> ValWatchList;

std::string DescribeWatchLocation() {
    std::string suffix = " -->[";
    if (RunningMapEventId != -1) suffix += FormatString("MapEv%d/", RunningMapEventId);
    if (RunningCommonEventId != -1) suffix += FormatString(TranslateMessageUtf8(L"ｺﾓﾝ%d/"), RunningCommonEventId);
    suffix += FormatString(TranslateMessageUtf8(L"%d行]"), RunningLine);
    return suffix;
}

void AppendDebugTextLine(const std::string& utf8Line) {
    DebugText += Utf8ToCodePage(utf8Line, GameLocale);
    DebugText += "\r\n";
    DebugTextChanged = 1;
}

namespace {

bool IsWatchedNow(int32_t id) { return DebugWindowOpen == 1 && !ValWatchList.empty() && ValWatchList.count(id) != 0; }

// Callers check IsWatchedNow first: writes happen every command, watching rarely.
void LogValWatchWrite(int32_t id, const std::string& valueText) {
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
