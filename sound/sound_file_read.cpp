#include "sound/sound_file_read.h"

#include "i18n/message_dictionary.h"
#include "core/error_report.h"
#include "core/string_utils.h"

WholeFileRead ReadSoundFile(const std::string& path, std::vector<uint8_t>& bytes, int64_t maxBytes) {
    int64_t size = 0;
    const WholeFileRead read = ReadWholeGameFileWithin(path, bytes, maxBytes, &size);
    if (read == WholeFileRead::TooLarge) {
        ReportUnplayableSound(path, FormatString("%lld bytes, more than the %lld a file of its kind may hold",
                                                 static_cast<long long>(size), static_cast<long long>(maxBytes)));
    }
    return read;
}

void ReportUnplayableSound(const std::string& path, const std::string& why) {
    ShowErrorBox(true, TranslateMessageUtf8(L"音声ファイル読み込みエラー"),
                 FormatString("%s: %s", path.c_str(), why.c_str()), DescribeExecutionPoint());
}
