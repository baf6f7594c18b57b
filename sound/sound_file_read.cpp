#include "sound/sound_file_read.h"

#include "i18n/message_dictionary.h"
#include "platform/window.h"
#include "core/error_report.h"
#include "core/string_utils.h"

WholeFileRead ReadSoundFile(const std::string& path, std::vector<uint8_t>& bytes, int64_t maxBytes) {
    int64_t size = 0;
    // A read of a quarter of a gigabyte takes seconds on a slow machine: the window's close is
    // looked at between the pieces it is read in.
    const WholeFileRead read = ReadWholeGameFileWithin(path, bytes, maxBytes, &size,
                                                       [] { return ProcessMessagesIfDue(kAnswerIntervalMs) != 0; });
    if (read == WholeFileRead::TooLarge) {
        ReportUnplayableSound(path, FormatString("%lld bytes, more than the %lld a file of its kind may hold",
                                                 static_cast<long long>(size), static_cast<long long>(maxBytes)));
    }
    // Cut short by the close: the game ends, with nothing to report.
    return read == WholeFileRead::Stopped ? WholeFileRead::TooLarge : read;
}

void ReportUnplayableSound(const std::string& path, const std::string& why) {
    ShowErrorBox(true, TranslateMessageUtf8(L"音声ファイル読み込みエラー"),
                 FormatString("%s: %s", path.c_str(), why.c_str()), DescribeExecutionPoint());
}
