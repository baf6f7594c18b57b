// The debug-text command: a line for the debug window of test play, a message box, or an order
// to start or stop watching a variable or a picture number.
#include <algorithm>
#include <cstdint>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/message_box.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/string_utils.h"
#include "interpreter/event_interpreter.h"
#include "interpreter/picture_watch.h"
#include "interpreter/text_codes.h"
#include "interpreter/watch_lists.h"
#include "commands/command_handlers.h"

namespace {

// Acts on the keyword at the start of the command's text, matched as written, before any code is
// expanded. The watch keywords hand the rest to WatchPicture or WatchVariable, which change a
// global watch list and log the order, and the command ends there. A message box, like text
// without a keyword, goes on to the debug line, which is added only while the window is open.
bool HasPrefix(const std::string& text, const std::string& prefix) {
    // The comparison stops at the end of the text, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// "ON=" starts watching, "OFF=" or no keyword stops; the rest, expanded, is the number.
bool ReadWatchOrder(const EventInterpreter& context, std::string rest, int32_t& number) {
    bool on = false;
    if (HasPrefix(rest, "ON=")) {
        on = true;
        rest.erase(0, 3);
    } else if (HasPrefix(rest, "OFF=")) {
        rest.erase(0, 4);
    }
    // The keyword is cut off before expansion, so a code can supply the number but not the order.
    number = ReadLeadingNumber(ExpandTextCodes(context, rest));
    return on;
}

void LogWatchOrder(const std::string& line) {
    if (g_DebugWindowOpen == 1) {
        AppendDebugTextLine(line);
    } else {
        // While the window is not open the line itself is dropped and only the flag is set.
        g_DebugTextChanged = 1;
    }
}

void WatchPicture(const EventInterpreter& context, const std::string& rest) {
    int32_t n = 0;
    const bool on = ReadWatchOrder(context, rest, n);
    const bool present = std::find(g_PictureWatchList.begin(), g_PictureWatchList.end(), n) != g_PictureWatchList.end();
    if (on) {
        // A number is listed once, however often its watch is started.
        if (!present) g_PictureWatchList.push_back(n);
        LogWatchOrder(FormatString(TranslateMessageUtf8(L"# 開始 ﾋﾟｸﾁｬ番号監視 %d"), n));
    } else {
        std::erase(g_PictureWatchList, n);
        LogWatchOrder(FormatString(TranslateMessageUtf8(L"# 終了 ﾋﾟｸﾁｬ番号監視 %d"), n));
    }
}

void WatchVariable(const EventInterpreter& context, const std::string& rest) {
    int32_t n = 0;
    const bool on = ReadWatchOrder(context, rest, n);
    // Relative IDs are made absolute as the command-side variable access does.
    if (n >= 1600000 && n <= 1699999) {
        // In common event 12, 1600005 becomes 5 + 1200 + 15000000 = 15001205.
        n = n % 100 + context.commonId * 100 + 15000000;
    } else if (n >= 1100000 && n <= 1199999) {
        if (context.eventId == -1) {
            ShowErrorBox(
                true,
                FormatString(
                    TranslateMessageUtf8(
                        L"マップEvのセルフ変数に格納しようとしましたが、呼出元マップEvがありませんでした => %d"),
                    n),
                DescribeExecutionPoint(), "");
            // Without a map event there is no absolute ID, so the order ends with neither the list
            // nor the log changed.
            return;
        }
        // In map event 7, 1100003 becomes 3 + 70 + 1000000 = 1000073.
        n = n % 10 + context.eventId * 10 + 1000000;
    } else if (n >= 9190000 && n <= 9199999) {
        n = n % 10 + context.eventId * 10 + 9100000;
    }
    if (on) {
        g_ValWatchList[n] = 1;
        LogWatchOrder(FormatString(TranslateMessageUtf8(L"# 開始 変数監視=> %d"), n));
    } else {
        // The key is the absolute ID, so a relative one stops the watch only when it resolves to
        // the same event as at the start.
        g_ValWatchList.erase(n);
        LogWatchOrder(FormatString(TranslateMessageUtf8(L"# 停止 変数監視=> %d"), n));
    }
}

}  // namespace

uint8_t CmdDebugText(EventInterpreter& context) {
    if (context.currentCommand == nullptr) return kCommandContinue;
    const EventCommand& command = *context.currentCommand;
    const std::string text = std::string(command.Text(0));
    if (HasPrefix(text, "MessageBox:")) {
        // Shown in every mode; the command waits until the box is closed.
        ShowMessageBox("Message", ExpandTextCodes(context, text.substr(11)));
    } else if (HasPrefix(text, "PictureWatch:")) {
        WatchPicture(context, text.substr(13));
        return kCommandContinue;
    } else if (HasPrefix(text, "ValWatch:")) {
        WatchVariable(context, text.substr(9));
        return kCommandContinue;
    }
    if (g_DebugWindowOpen != 1) return kCommandContinue;
    // Expansion comes first, so line breaks it brings in are converted too. A message box's text
    // also arrives here, its keyword still in front.
    std::string line = StripTextCodes(ReplaceAll(ExpandTextCodes(context, text), "\n", "\r\n"));
    line += DescribeWatchLocation();
    AppendDebugTextLine(line);
    return kCommandContinue;
}
