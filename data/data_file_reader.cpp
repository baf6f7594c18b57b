#include "data/data_file_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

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
    // A buffer of a usual map's size is kept for the next file: allocating and freeing it at
    // every file costs more than reading the file. Larger ones are given back.
    constexpr size_t kKeptBufferBytes = size_t{1} << 20;
    if (buffer.capacity() > kKeptBufferBytes) {
        std::vector<uint8_t>().swap(buffer);
    } else {
        buffer.clear();
    }
    cursor = 0;
    textIsUtf8 = 0;
    overrun = false;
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

int16_t DataFileReader::ReadShort() {
    uint8_t b[2];
    ReadBlock(b, 2);
    return static_cast<int16_t>(b[0] | (b[1] << 8));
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
    const int32_t n = ReadInt();
    if (n <= 0) return {};
    if (!CountFits(n, 1)) {
        Skip(n);
        return {};
    }
    // Converted straight from the buffer: no raw copy is made first.
    const char* start = reinterpret_cast<const char*>(buffer.data() + cursor);
    const std::string_view text(start, strnlen(start, static_cast<size_t>(n)));
    Skip(n);
    if (textIsUtf8 || text.empty()) return std::string(text);
    return GameTextToUtf8(text);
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
constexpr uint32_t kRandMultiplier = 214013u;
constexpr uint32_t kRandIncrement = 2531011u;
thread_local uint32_t runtimeRandState = 1;
}  // namespace

void RuntimeSrand(uint32_t seed) { runtimeRandState = seed; }

int RuntimeRand() {
    runtimeRandState = runtimeRandState * kRandMultiplier + kRandIncrement;
    return static_cast<int>((runtimeRandState >> 16) & 0x7FFF);
}

uint8_t DataFileByteSum(const uint8_t* buffer, int32_t start, int32_t end) {
    // Bytes summed in 8-bit lanes: only the sum modulo 256 matters, so lanes may wrap.
    uint8_t lanes[16] = {};
    int32_t i = start;
    for (; i + 16 <= end; i += 16) {
        for (int j = 0; j < 16; ++j) lanes[j] = static_cast<uint8_t>(lanes[j] + buffer[i + j]);
    }
    uint32_t sum = 0;
    for (uint8_t lane : lanes) sum += lane;
    for (; i < end; ++i) sum += buffer[i];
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

constexpr int kDrawLanes = 32;

// XORs byte start + k * stride with the top bits of draw k + 1 after `seed`, for every such
// byte below end; returns the generator's state after the last draw. The draws come from
// kDrawLanes interleaved generators, each stepping kDrawLanes draws at once: the same sequence
// without one long chain of dependent multiplications, so that they are computed side by side.
template <int stride>
[[gnu::always_inline]] inline uint32_t XorWithDraws(uint8_t* buffer, int64_t start, int64_t end, uint32_t seed) {
    if (end <= start) return seed;
    const int64_t count = (end - start + stride - 1) / stride;
    uint32_t lane[kDrawLanes];
    uint32_t state = seed;
    for (uint32_t& value : lane) value = state = state * kRandMultiplier + kRandIncrement;
    // kDrawLanes steps as one: state * a^n + c * (a^(n-1) + ... + 1).
    uint32_t jumpMultiplier = 1, jumpIncrement = 0;
    for (int i = 0; i < kDrawLanes; ++i) {
        jumpIncrement = jumpIncrement * kRandMultiplier + kRandIncrement;
        jumpMultiplier *= kRandMultiplier;
    }
    auto key = [](uint32_t value) { return static_cast<uint8_t>(value >> 28 & 7); };  // rand() >> 12
    uint8_t* at = buffer + start;
    int64_t done = 0;
    // The last block is left to the tail loop, so that the final state is always one of the lanes.
    for (; done + kDrawLanes < count; done += kDrawLanes, at += int64_t{kDrawLanes} * stride) {
        uint8_t keys[kDrawLanes];
        for (int j = 0; j < kDrawLanes; ++j) keys[j] = key(lane[j]);
        for (uint32_t& value : lane) value = value * jumpMultiplier + jumpIncrement;
        if constexpr (stride == 1) {
            for (int j = 0; j < kDrawLanes; ++j) at[j] ^= keys[j];
        } else {
            // Spread into a block with zeros between, which is then XORed whole: wide reads and
            // writes instead of one byte at a time.
            uint8_t block[kDrawLanes * stride] = {};
            for (int j = 0; j < kDrawLanes; ++j) block[j * stride] = keys[j];
            for (int k = 0; k < kDrawLanes * stride; ++k) at[k] ^= block[k];
        }
    }
    const int64_t left = count - done;
    for (int64_t j = 0; j < left; ++j) at[j * stride] ^= key(lane[j]);
    return lane[left - 1];
}

// One pass over a whole file; built for wide vector units too where the processor has them.
#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target_clones("avx2", "default")]]
#endif
uint32_t XorPass(uint8_t* buffer, int64_t start, int64_t end, int stride, uint32_t seed) {
    switch (stride) {
        case 1: return XorWithDraws<1>(buffer, start, end, seed);
        case 2: return XorWithDraws<2>(buffer, start, end, seed);
        default: return XorWithDraws<5>(buffer, start, end, seed);
    }
}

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
    // Passes step by 1, 2 and 5 bytes; the generator's state is handed back after each.
    static constexpr int kStride[3] = {1, 2, 5};
    for (int pass = 0; pass < passes; ++pass) RuntimeSrand(XorPass(buffer, start, end, kStride[pass], seeds[pass]));
    if (checksumMode > 0 && DataFileByteSum(buffer, start, end) != checksumByte) EndProgramForBrokenFile(fileName);
}
