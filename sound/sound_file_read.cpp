#include "sound/sound_file_read.h"

#include <algorithm>
#include <new>

#include "i18n/message_dictionary.h"
#include "platform/window.h"
#include "core/error_report.h"
#include "core/string_utils.h"

namespace {

// A read of a quarter of a gigabyte takes seconds on a slow machine: it goes in pieces, looking at
// the window's close between them.
constexpr int64_t kPieceBytes = int64_t{1} << 20;
constexpr int kCloseAnswerMs = 100;

WholeFileRead ReadOpenSoundFile(int handle, const std::string& path, std::vector<uint8_t>& bytes, int64_t maxBytes) {
    const int64_t size = GetGameFileSize(handle);
    if (size < 0) return WholeFileRead::Unreadable;
    if (size > maxBytes) {
        ReportUnplayableSound(path, FormatString("%lld bytes, more than the %lld a file of its kind may hold",
                                                 static_cast<long long>(size), static_cast<long long>(maxBytes)));
        return WholeFileRead::TooLarge;
    }
    try {
        bytes.reserve(static_cast<size_t>(size));
        for (int64_t at = 0; at < size; at += kPieceBytes) {
            if (ProcessMessagesIfDue(kCloseAnswerMs) != 0) return WholeFileRead::TooLarge;  // the game ends
            const int64_t piece = std::min(kPieceBytes, size - at);
            bytes.resize(static_cast<size_t>(at + piece));
            if (ReadGameFile(handle, bytes.data() + at, piece) != piece) return WholeFileRead::Unreadable;
        }
    } catch (const std::bad_alloc&) {
        return WholeFileRead::Unreadable;
    }
    return WholeFileRead::Read;
}

}  // namespace

WholeFileRead ReadSoundFile(const std::string& path, std::vector<uint8_t>& bytes, int64_t maxBytes) {
    bytes.clear();
    const int handle = OpenGameFile(path);
    if (handle == 0) return WholeFileRead::Missing;
    const WholeFileRead read = ReadOpenSoundFile(handle, path, bytes, maxBytes);
    CloseGameFile(handle);
    if (read != WholeFileRead::Read) std::vector<uint8_t>().swap(bytes);
    return read;
}

void ReportUnplayableSound(const std::string& path, const std::string& why) {
    ShowErrorBox(true, TranslateMessageUtf8(L"音声ファイル読み込みエラー"),
                 FormatString("%s: %s", path.c_str(), why.c_str()), DescribeExecutionPoint());
}
