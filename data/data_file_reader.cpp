#include "data/data_file_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "core/error_report.h"
#include "core/game_runtime.h"
#include "core/text_conversion.h"
#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/message_box.h"

const DataFileKind kMapFileKind{20, "ZANTM", {10, 11, 12, 13, 14}, {0, 3, 9}, 16, 2};
const DataFileKind kGameDatKind{10, "ZANTM", {1, 4, 5, 7, 8}, {0, 8, 6}, 9, -1};
const DataFileKind kCommonEventFileKind{10, "ZANTC", {1, 4, 5, 7, 8}, {0, 3, 9}, 6, 2};
const DataFileKind kDatabaseFileKind{10, "ZANTM", {1, 4, 5, 7, 8}, {0, 3, 9}, 6, 2};
const DataFileKind kTilesetFileKind{10, "ZANTM", {1, 4, 5, 7, 8}, {0, 3, 9}, 6, 2};

DataFileReader g_DataFileReader;

bool DataFileReader::Open(const std::string& path) {
    Release();
    if (!ReadWholeGameFile(path, buffer)) {
        buffer.clear();
        return false;
    }
    if (buffer.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        Release();
        return false;
    }
    return true;
}

void DataFileReader::Release() {
    std::vector<uint8_t>().swap(buffer);
    cursor = 0;
    textIsUtf8 = 0;
    overrun = false;
}

int64_t DataFileReader::Remaining() const {
    return static_cast<int64_t>(buffer.size()) - cursor;
}

bool DataFileReader::CountFits(int64_t count, int64_t minBytesEach) {
    if (count < 0 || count * minBytesEach > Remaining()) {
        overrun = true;
        return false;
    }
    return true;
}

void DataFileReader::ReadBlock(void* out, int32_t n) {
    if (n <= 0) return;
    int64_t available = Remaining();
    if (available < 0) available = 0;
    int64_t copied = n < available ? n : available;
    if (copied > 0) std::memcpy(out, buffer.data() + cursor, static_cast<size_t>(copied));
    if (copied < n) {
        std::memset(static_cast<uint8_t*>(out) + copied, 0, static_cast<size_t>(n - copied));
        overrun = true;
    }
    Skip(n);
}

void DataFileReader::Skip(int32_t n) {
    if (n <= 0) return;
    int64_t next = static_cast<int64_t>(cursor) + n;
    if (next > static_cast<int64_t>(buffer.size())) {
        overrun = true;
        next = static_cast<int64_t>(buffer.size()) + 1;  // stays past the end, never wraps
    }
    cursor = static_cast<int32_t>(next);
}

uint8_t DataFileReader::ReadByte() {
    uint8_t b = 0;
    ReadBlock(&b, 1);
    return b;
}

int16_t DataFileReader::ReadShort() {
    uint8_t b[2];
    ReadBlock(b, 2);
    return static_cast<int16_t>(b[0] | (b[1] << 8));
}

int32_t DataFileReader::ReadInt() {
    uint8_t b[4];
    ReadBlock(b, 4);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

int32_t DataFileReader::PeekInt() {
    int32_t saved = cursor;
    bool savedOverrun = overrun;
    int32_t value = ReadInt();
    cursor = saved;
    overrun = savedOverrun;
    return value;
}

std::string DataFileReader::ReadRawText(int32_t n) {
    if (n <= 0) return {};
    if (!CountFits(n, 1)) {
        Skip(n);
        return {};
    }
    const char* start = reinterpret_cast<const char*>(buffer.data() + cursor);
    size_t length = strnlen(start, static_cast<size_t>(n));
    std::string text(start, length);
    Skip(n);
    return text;
}

std::string DataFileReader::ReadText() {
    int32_t n = ReadInt();
    std::string raw = ReadRawText(n);
    if (textIsUtf8 || raw.empty()) return raw;
    return GameTextToUtf8(raw);
}

void DataFileReader::BeginFile(const DataFileKind& kind, const std::string& path) {
    cursor = 0;
    overrun = false;
    Skip(kind.headerLength);
    for (int i = 0; i < 3; ++i) seeds[i] = HeaderByte(kind.seedAt[i]);
    checksumByte = kind.checksumAt >= 0 ? HeaderByte(kind.checksumAt) : 0;
    bool plain = true;
    for (int i = 0; i < 5; ++i) plain = plain && HeaderByte(kind.magicAt[i]) == static_cast<uint8_t>(kind.magic[i]);
    if (!plain && buffer.size() > static_cast<size_t>(kind.headerLength)) {
        uint8_t unused = 0;
        UnscrambleAndCheckDataFile(buffer.data(), kind.headerLength, static_cast<int32_t>(buffer.size()), 3,
                                   seeds.data(), 0, unused, path);
    }
    textIsUtf8 = HeaderByte(kind.utf8FlagAt) == 'U' ? 1 : 0;
}

void DataFileReader::CheckFileSum(const DataFileKind& kind, const std::string& path) {
    if (kind.checksumAt < 0 || (seeds[0] == 0 && seeds[1] == 0 && seeds[2] == 0)) return;
    int32_t end = cursor < static_cast<int32_t>(buffer.size()) ? cursor : static_cast<int32_t>(buffer.size());
    UnscrambleAndCheckDataFile(buffer.data(), kind.headerLength, end, 0, nullptr, 3, checksumByte, path);
}

namespace {
thread_local uint32_t runtimeRandState = 1;
}

void RuntimeSrand(uint32_t seed) { runtimeRandState = seed; }

int RuntimeRand() {
    runtimeRandState = runtimeRandState * 214013u + 2531011u;
    return static_cast<int>((runtimeRandState >> 16) & 0x7FFF);
}

uint8_t DataFileByteSum(const uint8_t* buffer, int32_t start, int32_t end) {
    uint32_t sum = 0;
    for (int32_t i = start; i < end; ++i) sum += buffer[i];
    return static_cast<uint8_t>(sum);
}

std::string RenameWithSuffix(const std::string& path, const std::string& suffix) {
    std::error_code error;
    std::string source = ResolveGamePath(path);
    if (!std::filesystem::is_regular_file(source, error)) return {};
    std::string target = source + suffix;
    // rename() here replaces an existing file silently, so a taken name is skipped beforehand.
    for (int attempt = 0; attempt < 256; ++attempt, target += 'x') {
        if (std::filesystem::exists(target, error)) continue;
        if (std::rename(source.c_str(), target.c_str()) == 0) return target;
    }
    return {};
}

namespace {
[[noreturn]] void EndProgramForBrokenFile(const std::string& fileName) {
    RenameWithSuffix(fileName, ".broken");
    std::string message = TranslateMessageUtf8(
        L"ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。");
    size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, fileName);
    // The error report stays silent while no game is running (start-up, resets); the user must
    // still learn why the program ends.
    bool reportSilent = g_Runtime.reloadMark || g_Runtime.scene <= 0;
    ShowErrorBox(true, message, "", "");
    if (reportSilent) ShowMessageBox(TranslateMessageUtf8(L"読み込みエラー"), message);
    std::exit(1);
}
}  // namespace

void UnscrambleAndCheckDataFile(uint8_t* buffer, int32_t start, int32_t end, int passes, const uint8_t* seeds,
                                int checksumMode, uint8_t& checksumByte, const std::string& fileName) {
    if (passes > 3) passes = 3;
    if (passes >= 1) {
        bool allZero = true;
        for (int i = 0; i < passes; ++i) allZero = allZero && seeds[i] == 0;
        if (allZero) return;
    }
    if (checksumMode < 0) checksumByte = DataFileByteSum(buffer, start, end);
    static constexpr int kStride[3] = {1, 2, 5};
    for (int pass = 0; pass < passes; ++pass) {
        // The generator's state stays in a local for the loop and is handed back after it.
        uint32_t state = seeds[pass];
        for (int64_t i = start; i < end; i += kStride[pass]) {
            state = state * 214013u + 2531011u;
            buffer[i] ^= static_cast<uint8_t>(((state >> 16) & 0x7FFF) >> 12);
        }
        RuntimeSrand(state);
    }
    if (checksumMode > 0 && DataFileByteSum(buffer, start, end) != checksumByte) EndProgramForBrokenFile(fileName);
}
