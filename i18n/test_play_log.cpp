/*
 * Sends translated lines to the log, either as they are or with a detail formatted in.
 */
#include "i18n/test_play_log.h"

#include <cstdio>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/log.h"

void WriteTestPlayLog(const wchar_t* japanese) { WriteLog(TranslateMessageUtf8(japanese)); }

void WriteTestPlayLog(const wchar_t* japaneseFormat, const std::string& detail) {
    if (!IsLogEnabled()) return;
    // An unknown wording gives a text without "%s", so the detail is then left out.
    const char* format = TranslateMessageUtf8(japaneseFormat);
    // The first pass only measures, so a detail of any length fits.
    const int size = std::snprintf(nullptr, 0, format, detail.c_str());
    if (size < 0) return;
    std::vector<char> line(static_cast<size_t>(size) + 1);
    std::snprintf(line.data(), line.size(), format, detail.c_str());
    WriteLog(std::string(line.data(), static_cast<size_t>(size)));
}
