#include "data/data_file_reader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "i18n/message_dictionary.h"
#include "platform/file_layer.h"
#include "platform/file_write.h"
#include "core/core_state.h"
#include "core/file_utils.h"
#include "core/game_runtime.h"
#include "core/path_utils.h"
#include "core/string_utils.h"
#include "core/text_conversion.h"

const DataFileKind kMapFileKind{20, "ZANTM", {10, 11, 12, 13, 14}, {0, 3, 9}, 16, 2};
const DataFileKind kGameDatKind{10, "ZANTM", {1, 4, 5, 7, 8}, {0, 8, 6}, 9, -1};
const DataFileKind kCommonEventFileKind{10, "ZANTC", {1, 4, 5, 7, 8}, {0, 3, 9}, 6, 2};
const DataFileKind kDatabaseFileKind{10, "ZANTM", {1, 4, 5, 7, 8}, {0, 3, 9}, 6, 2};
const DataFileKind kTilesetFileKind{10, "ZANTM", {1, 4, 5, 7, 8}, {0, 3, 9}, 6, 2};

DataFileReader g_DataFileReader;

bool DataFileReader::Open(const std::string& path) {
    Release();
    tooLarge = false;
    // The cursor is 32-bit: a larger file is refused before it is read.
    const WholeFileRead read = ReadWholeGameFileWithin(path, buffer, std::numeric_limits<int32_t>::max());
    tooLarge = read == WholeFileRead::TooLarge;
    if (read != WholeFileRead::Read) {
        Release();
        return false;
    }
    return true;
}

std::string DataFileReader::DescribeUnopened(const wchar_t* missingMessage, const std::string& path) const {
    std::string message = tooLarge ? TranslateMessageUtf8(L"データファイル %s は大きすぎるため読み込めません。")
                                   : TranslateMessageUtf8(missingMessage);
    message = FillPlaceholder(message, path);
    if (const PathRefusal why = tooLarge ? PathRefusal{} : WhyUnreadable(path)) PrintRefusalBeside(message, why);
    return message;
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
    unscrambledSum_ = -1;  // a sum belongs to the file it was taken of
}

namespace {
// Stored little-endian ints seen as a range, so that a list is made straight from the file.
class StoredInts {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = int32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = int32_t;

    StoredInts() = default;
    explicit StoredInts(const uint8_t* at) : at_(at) {}
    int32_t operator*() const { return DataFileReader::StoredInt(at_); }
    StoredInts& operator++() {
        at_ += 4;
        return *this;
    }
    StoredInts operator++(int) {
        StoredInts before = *this;
        at_ += 4;
        return before;
    }
    difference_type operator-(const StoredInts& other) const { return (at_ - other.at_) / 4; }
    bool operator==(const StoredInts& other) const { return at_ == other.at_; }

private:
    const uint8_t* at_ = nullptr;
};
}  // namespace

std::vector<int32_t> DataFileReader::ReadIntList(uint32_t count) {
    const size_t bytes = size_t{count} * 4;
    if (count <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max() / 4) && Has(bytes)) {
        const uint8_t* at = buffer.data() + cursor;
        cursor += static_cast<int32_t>(bytes);
        return std::vector<int32_t>(StoredInts(at), StoredInts(at + bytes));
    }
    std::vector<int32_t> list(count);
    ReadInts(list.data(), count);
    return list;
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

void DataFileReader::SkipChecked(int32_t n) {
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
    std::string text;
    ReadText(text);
    return text;
}

std::string_view DataFileReader::NextText(std::string& converted) {
    const int32_t n = ReadInt();
    if (n <= 0 || !CountFits(n, 1)) {
        if (n > 0) Skip(n);
        return {};
    }
    const char* start = reinterpret_cast<const char*>(buffer.data() + cursor);
    const std::string_view stored(start, strnlen(start, static_cast<size_t>(n)));
    Skip(n);
    if (textIsUtf8 || stored.empty()) return stored;
    GameTextToUtf8(stored, converted);
    return converted;
}

void DataFileReader::ReadText(std::string& text) {
    // Converted straight into its place: no raw copy, no temporary.
    const std::string_view read = NextText(text);
    if (read.data() != text.data()) text.assign(read);
}

namespace {
// Bytes that CopyStoredText may read and write past a text.
constexpr size_t kCopySlack = 15;

// Copies the stored text at `from` up to its first zero byte, at most `most` bytes, and gives
// its length: the stored length and the copy in one pass, since most texts are a few dozen bytes
// and two library calls cost more than the bytes. Reads and writes up to kCopySlack bytes past
// `most` (each step starts before it); the caller has them. An empty text touches nothing.
size_t CopyStoredText(char* to, const char* from, size_t most) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (size_t at = 0; at < most; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), bytes);
        const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
        if (zeros != 0) return std::min(at + static_cast<size_t>(std::countr_zero(zeros)), most);
    }
    return most;
#else
    const size_t length = strnlen(from, most);
    std::memcpy(to, from, length);
    return length;
#endif
}
}  // namespace

bool DataFileReader::ReadTextsInPlace(CommandTexts& texts, uint32_t count) {
    const int32_t start = cursor;
    for (uint32_t i = 0; i < count; ++i) {
        const bool lengthThere = Has(4);
        const int32_t n = lengthThere ? ReadInt() : 0;
        const size_t storedBytes = n > 0 ? static_cast<size_t>(n) : 0;
        // The copy's slack must lie in the file too: a text at the very end takes the other way.
        char* write = lengthThere && Has(storedBytes + kCopySlack) ? commandTexts_.Room(storedBytes + kCopySlack)
                                                                   : nullptr;
        if (write == nullptr) {
            cursor = start;
            commandTexts_.Restart();
            return false;
        }
        const char* stored = reinterpret_cast<const char*>(buffer.data() + cursor);
        cursor += static_cast<int32_t>(storedBytes);
        commandTexts_.Made(CopyStoredText(write, stored, storedBytes));
    }
    // Texts in the game's code page are converted when first read.
    commandTexts_.End(texts, !textIsUtf8);
    return true;
}

void DataFileReader::ReadTextsApart(CommandTexts& texts, uint32_t count) {
    commandTexts_.StoreEach(texts, count, [this](std::string& converted) { return NextText(converted); });
}

void DataFileReader::BeginFile(const DataFileKind& kind, const std::string& path) {
    cursor = 0;
    overrun = false;
    Skip(kind.headerLength);
    for (int i = 0; i < 3; ++i) seeds[i] = HeaderByte(kind.seedAt[i]);
    checksumByte = kind.checksumAt >= 0 ? HeaderByte(kind.checksumAt) : 0;
    bool plain = true;
    for (int i = 0; i < 5; ++i) plain = plain && HeaderByte(kind.magicAt[i]) == static_cast<uint8_t>(kind.magic[i]);
    unscrambledSum_ = -1;
    if (!plain && Seeded() && buffer.size() > static_cast<size_t>(kind.headerLength)) {
        uint8_t unused = 0;
        uint8_t sum = 0;
        UnscrambleAndCheckDataFile(buffer.data(), kind.headerLength, static_cast<int32_t>(buffer.size()), 3,
                                   seeds.data(), 0, unused, path, &sum);
        unscrambledSum_ = sum;
    }
    textIsUtf8 = HeaderByte(kind.utf8FlagAt) == 'U' ? 1 : 0;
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

namespace {
constexpr int kMaxRenameAttempts = 256;
}  // namespace

std::string RenameWithSuffix(const std::string& path, const std::string& suffix) {
    std::string source = ResolveGamePath(path);
    if (!IsGameDiskFile(source)) return {};
    std::string target = source + suffix;
    // A taken name (an older ".broken" among them) is never replaced; any other failure (a
    // read-only folder) would fail under every name.
    for (int attempt = 0; attempt < kMaxRenameAttempts; ++attempt, target += 'x') {
        int code = 0;
        if (RenameWithoutReplacing(source, target, &code)) return target;
        if (code != EEXIST) return {};
    }
    return {};
}

namespace {

// The passes XOR with draws of their own seed: the first at every byte, the second at every
// 2nd, the third at every 5th. They are done in one walk over blocks of kBlockBytes. Each 32-bit
// word of a block takes its bytes' draws of all passes from lanes of its own, which jump a
// block's draws at once: no long chain of dependent multiplications, no shuffles, one read and
// write of each byte, and all words of a block computed side by side.
constexpr int kBlockBytes = 320;  // whole 64-byte vectors and whole 20-byte cycles of the strides
constexpr int kBlockWords = kBlockBytes / 4;
constexpr int kStride[3] = {1, 2, 5};
// Lanes of each word: bytes 0-3 of the first pass, bytes 0 and 2 of the second, one of the third.
constexpr int kRows = 7;
constexpr int kPassOfRow[kRows] = {0, 0, 0, 0, 1, 1, 2};
constexpr int kRowsOfPasses[4] = {0, 4, 6, 7};

struct Jump {
    uint32_t multiplier = 1;
    uint32_t increment = 0;

    constexpr Jump ThenOneDraw() const {
        return {multiplier * kRandMultiplier, increment * kRandMultiplier + kRandIncrement};
    }
};

// `steps` draws as one: state * a^n + c * (a^(n-1) + ... + 1).
constexpr Jump JumpOf(int steps) {
    Jump jump;
    for (int i = 0; i < steps; ++i) jump = jump.ThenOneDraw();
    return jump;
}

// Where byte b of a word sits in the word's value.
constexpr int ByteShift(int b) { return std::endian::native == std::endian::little ? 8 * b : 24 - 8 * b; }

// rand() >> 12 of a draw, moved to byte b of a word.
constexpr uint32_t KeyAt(uint32_t draw, int b) { return draw >> (28 - ByteShift(b)) & 7u << ByteShift(b); }

struct LaneTables {
    // Each lane's first draw as one jump from its pass's seed, so that the lanes start side by
    // side too: small files are not held up by hundreds of draws in a row.
    uint32_t startMultiplier[kRows][kBlockWords];
    uint32_t startIncrement[kRows][kBlockWords];
    // Every 5th byte falls in four words out of five, at byte w % 5; the fifth word's lane runs
    // unused, masked out.
    uint32_t fifthMask[kBlockWords];
};
constexpr LaneTables kLaneTables = [] {
    LaneTables tables{};
    Jump draws[kBlockBytes];  // draws[k]: k + 1 draws
    Jump jump;
    for (Jump& draw : draws) draw = jump = jump.ThenOneDraw();
    for (int w = 0; w < kBlockWords; ++w) {
        const int drawOf[kRows] = {4 * w, 4 * w + 1, 4 * w + 2, 4 * w + 3, 2 * w, 2 * w + 1, w - w / 5};
        for (int row = 0; row < kRows; ++row) {
            tables.startMultiplier[row][w] = draws[drawOf[row]].multiplier;
            tables.startIncrement[row][w] = draws[drawOf[row]].increment;
        }
        tables.fifthMask[w] = w % 5 < 4 ? 7u << ByteShift(w % 5) : 0;
    }
    return tables;
}();

template <int passes>
struct KeyLanes {
    static constexpr int kUsedRows = kRowsOfPasses[passes];
    uint32_t lane[kUsedRows][kBlockWords];

    explicit KeyLanes(const uint8_t* seeds) {
        for (int row = 0; row < kUsedRows; ++row) {
            const uint32_t seed = seeds[kPassOfRow[row]];
            for (int w = 0; w < kBlockWords; ++w) {
                lane[row][w] = seed * kLaneTables.startMultiplier[row][w] + kLaneTables.startIncrement[row][w];
            }
        }
    }

    // The block's key for word w; with advance, its lanes move on to the next block.
    [[gnu::always_inline]] uint32_t Word(int w, bool advance) {
        static constexpr Jump kBlockJump[3] = {JumpOf(kBlockBytes / kStride[0]), JumpOf(kBlockBytes / kStride[1]),
                                               JumpOf(kBlockBytes / kStride[2])};
        uint32_t key = 0;
        for (int b = 0; b < 4; ++b) key ^= KeyAt(lane[b][w], b);
        if constexpr (passes >= 2) key ^= KeyAt(lane[4][w], 0) ^ KeyAt(lane[5][w], 2);
        // Copied to every byte and masked, not shifted by a shift per word: processors without
        // AVX2 have no such shift and would work word by word.
        if constexpr (passes >= 3) key ^= (lane[6][w] >> 28 & 7) * 0x01010101u & kLaneTables.fifthMask[w];
        if (advance) {
            for (int row = 0; row < kUsedRows; ++row) {
                const Jump& jump = kBlockJump[kPassOfRow[row]];
                lane[row][w] = lane[row][w] * jump.multiplier + jump.increment;
            }
        }
        return key;
    }

    // The last pass's state after its last draw below byte `bytes` (> 0) of the block.
    uint32_t LastState(int bytes) const {
        constexpr int stride = kStride[passes - 1];
        const int at = (bytes - 1) / stride * stride;
        if constexpr (passes == 1) {
            return lane[at % 4][at / 4];
        } else if constexpr (passes == 2) {
            return lane[4 + at % 4 / 2][at / 4];
        } else {
            return lane[6][at / 4];
        }
    }
};

// What the walk leaves: the last pass's state after its last draw, and the byte sum of the
// unscrambled range, taken while its bytes are at hand.
struct XorResult {
    uint32_t state;
    uint8_t sum;
};

// XORs buffer[start, end) with the keys of `passes` (1 to 3) passes.
template <int passes>
[[gnu::always_inline]] inline XorResult XorWithDraws(uint8_t* __restrict buffer, int64_t start, int64_t end,
                                                     const uint8_t* seeds) {
    if (end <= start) return {seeds[passes - 1], 0};
    KeyLanes<passes> lanes(seeds);
    uint8_t* at = buffer + start;
    int64_t left = end - start;
    // The blocks' sum in 8-bit lanes, kept in vector registers across the walk (DataFileByteSum
    // would fold its lanes at every block). A block is summed once the next one is unscrambled:
    // read back at once, its bytes would wait for their own writes.
    uint8_t sums[64] = {};
    auto sumBlock = [&sums](const uint8_t* block) {
        for (int v = 0; v < kBlockBytes; v += 64) {
            for (int b = 0; b < 64; ++b) sums[b] = static_cast<uint8_t>(sums[b] + block[v + b]);
        }
    };
    const uint8_t* first = at;
    // The last block is left to the tail, so that the lanes still hold the final state.
    for (; left > kBlockBytes; left -= kBlockBytes, at += kBlockBytes) {
        for (int w = 0; w < kBlockWords; ++w) {
            uint32_t word;
            std::memcpy(&word, at + 4 * w, 4);
            word ^= lanes.Word(w, true);
            std::memcpy(at + 4 * w, &word, 4);
        }
        if (at != first) sumBlock(at - kBlockBytes);
    }
    if (at != first) sumBlock(at - kBlockBytes);
    uint32_t sum = 0;
    for (uint8_t s : sums) sum += s;
    uint8_t keys[kBlockBytes];
    for (int w = 0; w < kBlockWords; ++w) {
        const uint32_t key = lanes.Word(w, false);
        std::memcpy(keys + 4 * w, &key, 4);
    }
    for (int64_t k = 0; k < left; ++k) at[k] ^= keys[k];
    sum += DataFileByteSum(at, 0, static_cast<int32_t>(left));
    return {lanes.LastState(static_cast<int>(left)), static_cast<uint8_t>(sum)};
}

// The walk over a whole file; built for wide vector units too where the processor has them. Not
// under ThreadSanitizer: the clones' resolver runs at load time, before the sanitizer is ready.
#if defined(__SANITIZE_THREAD__)
#define ZANT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZANT_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(ZANT_THREAD_SANITIZER)
[[gnu::target_clones("avx512f", "avx2", "sse4.1", "default")]]
#endif
XorResult
XorPasses(uint8_t* buffer, int64_t start, int64_t end, int passes, const uint8_t* seeds) {
    switch (passes) {
        case 1: return XorWithDraws<1>(buffer, start, end, seeds);
        case 2: return XorWithDraws<2>(buffer, start, end, seeds);
        default: return XorWithDraws<3>(buffer, start, end, seeds);
    }
}

void ReportBrokenFile(const std::string& fileName) {
    // The player is told of a rename only when there was one (not in a read-only folder, nor for
    // an archive member). A file that lies outside the game folder (through a linked folder) is
    // not the player's to rename.
    const bool renamed = IsInsideGameFolder(ResolveGamePath(fileName)) &&
                         !RenameWithSuffix(fileName, ".broken").empty();
    const std::string message = FillPlaceholder(
        renamed ? TranslateMessageUtf8(
                      L"ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。")
                : TranslateMessageUtf8(L"ファイル %s が改竄されたか、破損している可能性があります。"),
        fileName);
    // The error report stays silent while no game is running (start-up, resets); the user must
    // still learn why the program ends.
    bool reportSilent = g_CoreState.runtime.reloadMark || g_CoreState.runtime.request.Stopped();
    AddLoadMessage("", message, LoadMessage::Kind::ErrorReport);
    if (reportSilent) AddLoadMessage(TranslateMessageUtf8(L"読み込みエラー"), message);
}
}  // namespace

bool UnscrambleAndCheckDataFile(uint8_t* buffer, int32_t start, int32_t end, int passes, const uint8_t* seeds,
                                int checksumMode, uint8_t& checksumByte, const std::string& fileName,
                                uint8_t* sumAfter) {
    if (passes > 3) passes = 3;
    if (passes >= 1) {
        bool allZero = true;
        for (int i = 0; i < passes; ++i) allZero = allZero && seeds[i] == 0;
        if (allZero) {
            if (sumAfter != nullptr) *sumAfter = DataFileByteSum(buffer, start, end);
            return true;
        }
    }
    if (checksumMode < 0) checksumByte = DataFileByteSum(buffer, start, end);
    uint8_t sum = 0;
    if (passes >= 1) {
        const XorResult result = XorPasses(buffer, start, end, passes, seeds);
        // The generator is left where the last pass left it.
        RuntimeSrand(result.state);
        sum = result.sum;
    } else if (checksumMode > 0 || sumAfter != nullptr) {
        sum = DataFileByteSum(buffer, start, end);
    }
    if (sumAfter != nullptr) *sumAfter = sum;
    if (checksumMode > 0 && sum != checksumByte) {
        ReportBrokenFile(fileName);
        return false;
    }
    return true;
}

bool DataFileReader::CheckFileSum(const DataFileKind& kind, const std::string& path) {
    if (kind.checksumAt < 0 || !Seeded()) return true;
    const int32_t size = static_cast<int32_t>(buffer.size());
    const int32_t start = kind.headerLength;
    const int32_t end = cursor < size ? cursor : size;
    // Sums are modulo 256: the pass's sum less the bytes after the cursor is exact. The body is
    // summed itself when it is the shorter range, or when the file was plain.
    const uint8_t sum = unscrambledSum_ >= 0 && size - end < end - start
                            ? static_cast<uint8_t>(unscrambledSum_ - DataFileByteSum(buffer.data(), end, size))
                            : DataFileByteSum(buffer.data(), start, end);
    if (sum == checksumByte) return true;
    ReportBrokenFile(path);
    return false;
}
