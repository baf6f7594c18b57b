#include "devtools/debug_log.h"

#include <string>

#include "core/debug_text.h"
#include "core/file_utils.h"
#include "core/process_settings.h"
#include "i18n/message_dictionary.h"
#include "core/internal_codes.h"
#include "platform/desktop_open.h"
#include "platform/message_box.h"

namespace {

// Every line end becomes CR LF, whatever its writer used.
std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void SaveDebugLog() {
    const std::string path = ExeFolder + "DebugLog.txt";
    const std::string text = WithCrLf(RestoreBackslashCodes(DebugText));
    // A log that was not written must not be reported as saved; the failure has its own box.
    if (!WriteTextFile(text, path)) return;
    OpenWithDesktop(path);
    ShowMessageBox("DebugLog.txt", TranslateMessageUtf8(L"デバッグウィンドウの内容をDebugLog.txtにセーブしました"));
}
