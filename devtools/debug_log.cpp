#include "devtools/debug_log.h"

#include <string>

#include "i18n/message_dictionary.h"
#include "platform/desktop_open.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/file_utils.h"
#include "core/game_runtime.h"
#include "core/internal_codes.h"
#include "core/process_settings.h"
#include "devtools/saved_notice.h"

std::string DebugLogBytes(const std::string& debugText) {
    // One pass: the same result as replacing "\r\n" by "\n" until none is left, then writing
    // every "\n" as "\r\n".
    std::string lines;
    lines.reserve(debugText.size() + debugText.size() / 16);
    size_t i = 0;
    while (i < debugText.size()) {
        const char c = debugText[i];
        if (c == '\r') {
            size_t end = i;
            while (end < debugText.size() && debugText[end] == '\r') ++end;
            if (end < debugText.size() && debugText[end] == '\n') {
                lines += "\r\n";
                i = end + 1;
            } else {
                lines.append(end - i, '\r');
                i = end;
            }
            continue;
        }
        if (c == '\n') lines += "\r\n";
        else lines += c;
        ++i;
    }
    return RestoreBackslashCodes(lines);
}

void SaveDebugLog() {
    const std::string path = g_ExeFolder + kDebugLogFileName;
    // A log that was not written is never reported as saved; WriteTextFile told why.
    if (!WriteTextFile(DebugLogBytes(g_DebugText), path)) return;
    OpenWithDesktop(path);
    // Shown over the game while it runs, as a saved file and not as an error: the error log and
    // the debug text keep only what went wrong, with where it happened.
    if (g_CoreState.runtime.reloadMark || g_CoreState.runtime.request.Stopped()) return;
    if (g_ErrorReportPorts.flushPendingSaves) g_ErrorReportPorts.flushPendingSaves();
    ShowSavedNotice(TranslateMessageUtf8(L"デバッグウィンドウの内容をDebugLog.txtにセーブしました"), "");
}
