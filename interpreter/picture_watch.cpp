/*
 * Builds the trace of commands that touch watched picture numbers, in two forms: lines appended to
 * the debug text at once, and a text returned for the caller to carry. Both read the same watch
 * list and yield nothing unless the debug window is open; the returned form also needs test play.
 */
#include "interpreter/picture_watch.h"

#include <algorithm>

#include "i18n/message_dictionary.h"
#include "core/debug_text.h"
#include "core/process_settings.h"
#include "core/string_utils.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/watch_lists.h"

// process-wide: the author's watches hold across resets and loads.
std::vector<int> g_PictureWatchList;

void LogWatchedPictures(const EventInterpreter& context, int first, int last, const std::string& word) {
    if (g_DebugWindowOpen != 1 || g_PictureWatchList.empty()) return;
    std::vector<int> watched;
    for (int n : g_PictureWatchList) {
        if (n >= first && n <= last) watched.push_back(n);
    }
    std::sort(watched.begin(), watched.end());
    // `std::unique` drops only adjacent equals, hence the sort before it: a watch list of 7, 3, 7
    // logs 3 and then 7, once each.
    watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
    for (int n : watched) {
        std::string line = FormatString(TranslateMessageUtf8(L"# PictureWatch=> %d <%s>"), n, word.c_str());
        line += "\r\n     -->[";
        // An id of -1 leaves its part out of the location.
        if (context.eventId != -1) line += FormatString("MapEv%d/", context.eventId);
        if (context.commonId != -1) line += FormatString(TranslateMessageUtf8(L"ｺﾓﾝ%d/"), context.commonId);
        line += FormatString(TranslateMessageUtf8(L"%d行]"), context.line);
        AppendDebugTextLine(line);
    }
}

std::string PictureWatchText(int number, int kind) {
    // The bounds on `kind` keep the index into the three words below valid.
    if (g_IsTestPlay != 1 || g_DebugWindowOpen != 1 || kind < 0 || kind > 2) return {};
    if (std::find(g_PictureWatchList.begin(), g_PictureWatchList.end(), number) == g_PictureWatchList.end()) return {};
    static const wchar_t* const kWords[] = {L"New", L"Move", L"Delete"};
    const std::string word = std::string(TranslateMessageUtf8(kWords[kind])) + "/";
    return std::string(TranslateMessageUtf8(L"D")) +
           FormatString(TranslateMessageUtf8(L"# PictureWatch=> %d <%s>"), number, word.c_str()) + "\r\n    " +
           DescribeWatchLocation();
}
