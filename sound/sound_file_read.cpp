#include "sound/sound_file_read.h"

#include "core/error_report.h"
#include "core/string_utils.h"
#include "i18n/message_dictionary.h"

WholeFileRead ReadSoundFile(const std::string& path, std::vector<uint8_t>& bytes) {
    int64_t size = 0;
    const WholeFileRead read = ReadWholeGameFileWithin(path, bytes, kMaxSoundFileBytes, &size);
    if (read == WholeFileRead::TooLarge) {
        ShowErrorBox(true, TranslateMessageUtf8(L"音声ファイル読み込みエラー"),
                     FormatString("%s: %lld bytes, more than the %lld a sound file may hold", path.c_str(),
                                  static_cast<long long>(size), static_cast<long long>(kMaxSoundFileBytes)),
                     DescribeExecutionPoint());
    }
    return read;
}
