#pragma once
// The shared whole-file reader of the game's data files, and the light XOR scrambling with its
// byte sum that data files and save files share.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/command_texts.h"
#include "data/load_result.h"

// Where the header fields of one data-file kind stand. The bytes before `headerLength` are never
// scrambled, so they can be read before unscrambling.
struct DataFileKind {
    int headerLength;
    const char* magic;  // five letters that mark a plain file
    std::array<int, 5> magicAt;
    std::array<int, 3> seedAt;  // seeds of passes 1, 2, 3
    int utf8FlagAt;             // "U" there: texts are UTF-8
    int checksumAt;             // -1: the kind has no byte sum
};

extern const DataFileKind kMapFileKind;
extern const DataFileKind kGameDatKind;
extern const DataFileKind kCommonEventFileKind;
extern const DataFileKind kDatabaseFileKind;
extern const DataFileKind kTilesetFileKind;

// One instance for the whole program, used by one loader at a time.
// Reads past the end of the buffer yield zeros and set `overrun`; loaders refuse such a file.
class DataFileReader {
public:
    std::vector<uint8_t> buffer;
    int32_t cursor = 0;
    int32_t textIsUtf8 = 0;
    bool overrun = false;
    std::array<uint8_t, 3> seeds{};
    uint8_t checksumByte = 0;
    // Set by Open when the file is there but too large for a 32-bit cursor.
    bool tooLarge = false;

    // Reads the whole file through the file layer; false when it cannot be opened or is too
    // large (refused before it is read). The cursor starts at 0.
    bool Open(const std::string& path);
    // After a failed Open: the loader's message for a missing file, with `path` in place of its
    // "%s", or the message that the file is too large. A file that is there but cannot be read
    // (no access, no file, a link to nothing or out) has its cause said beside it on standard error.
    std::string DescribeUnopened(const wchar_t* missingMessage, const std::string& path) const;
    void Release();
    // Calls read(*this) with the reader on `bytes` kept from a file read before, from `at`, its
    // texts UTF-8 as `utf8` says. After it the reader is back on its own file, where it was.
    template <class Read>
    void ReadKept(std::vector<uint8_t>& bytes, int32_t at, int32_t utf8, Read read) {
        struct Lent {
            DataFileReader& reader;
            std::vector<uint8_t>& bytes;
            int32_t cursor, textIsUtf8;
            bool overrun;
            ~Lent() {
                std::swap(reader.buffer, bytes);
                reader.cursor = cursor;
                reader.textIsUtf8 = textIsUtf8;
                reader.overrun = overrun;
            }
        } lent{*this, bytes, cursor, textIsUtf8, overrun};
        std::swap(buffer, bytes);
        cursor = at;
        textIsUtf8 = utf8;
        overrun = false;
        read(*this);
    }

    // The small reads are inline: a load spends most of its steps in them. Near the end of the
    // buffer they take the checked path.
    uint8_t ReadByte() {
        if (Has(1)) return buffer[static_cast<size_t>(cursor++)];
        uint8_t b = 0;
        ReadBlock(&b, 1);
        return b;
    }
    int8_t ReadSignedByte() { return static_cast<int8_t>(ReadByte()); }
    int32_t ReadInt() {
        uint8_t b[4] = {};
        const uint8_t* at = b;
        if (Has(4)) {
            at = buffer.data() + cursor;
            cursor += 4;
        } else {
            ReadBlock(b, 4);
        }
        return StoredInt(at);
    }
    // The little-endian int stored at `at`.
    static int32_t StoredInt(const uint8_t* at) {
        return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                                    (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24));
    }
    uint32_t ReadUInt() { return static_cast<uint32_t>(ReadInt()); }
    // `count` ints as a list of their own, made from the stored bytes without zeroing it first.
    std::vector<int32_t> ReadIntList(uint32_t count);
    // `count` ints at once, as ReadInt would give them one by one.
    void ReadInts(int32_t* out, uint32_t count) {
        if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max() / 4)) {
            overrun = true;
            return;
        }
        const size_t bytes = size_t{count} * 4;
        if (Has(bytes)) {
            // Most lists are a few ints: copied here one by one, without the checked path's calls
            // nor a call to a general copy.
            const uint8_t* at = buffer.data() + cursor;
            if (count <= 8) {
                for (uint32_t i = 0; i < count; ++i) std::memcpy(out + i, at + 4 * i, 4);
            } else {
                std::memcpy(out, at, bytes);
            }
            cursor += static_cast<int32_t>(bytes);
        } else {
            ReadBlock(out, static_cast<int32_t>(bytes));
        }
        if constexpr (std::endian::native == std::endian::big) {
            for (uint32_t i = 0; i < count; ++i) {
                out[i] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(out[i])));
            }
        }
    }
    int16_t ReadShort();
    int32_t PeekInt();
    void ReadBlock(void* out, int32_t n);
    // Past the end the cursor stops one byte beyond it and `overrun` is set.
    void Skip(int32_t n) {
        if (n > 0 && Has(static_cast<size_t>(n))) {
            cursor += n;
        } else {
            SkipChecked(n);
        }
    }
    // A 32-bit count, then that many bytes; the text ends at the first zero byte. Converted from
    // the game's code page unless the file's texts are UTF-8.
    std::string ReadText();
    // The same into `text`, which keeps its storage where the converted text fits in it.
    void ReadText(std::string& text);
    // n bytes up to the first zero, never converted.
    std::string ReadRawText(int32_t n);
    // `count` texts as ReadText reads them, into blocks shared with the other commands read.
    // Texts in the game's code page may be kept as stored until first read (see CommandTexts).
    // Inline: it is asked of every command, and most have no text.
    void ReadCommandTexts(CommandTexts& texts, uint32_t count) {
        if (count == 0) {
            if (!texts.empty()) texts.clear();
            return;
        }
        if (!ReadTextsInPlace(texts, count)) ReadTextsApart(texts, count);
    }

    int64_t Remaining() const { return static_cast<int64_t>(buffer.size()) - cursor; }
    // Whether `count` elements of at least `minBytesEach` bytes can still follow. A declared count
    // that cannot marks the file as overrun, so that no list is sized from a damaged count.
    // Inline: every list of every record asks.
    bool CountFits(int64_t count, int64_t minBytesEach) {
        if (count < 0 || count * minBytesEach > Remaining()) {
            overrun = true;
            return false;
        }
        return true;
    }

    // The usual header steps of a loader, after Open: skip the header, keep the seeds and the
    // check byte, unscramble when the magic is missing, set the UTF-8 flag from the header.
    void BeginFile(const DataFileKind& kind, const std::string& path);
    // After the body: the byte sum over the header's end up to the cursor, when any seed is set
    // and the kind has a sum. False for a broken file (see UnscrambleAndCheckDataFile).
    [[nodiscard]] bool CheckFileSum(const DataFileKind& kind, const std::string& path);

private:
    // The text at the cursor: a view of the buffer when it needs no conversion, else of
    // `converted`, which holds the converted text.
    std::string_view NextText(std::string& converted);
    // ReadCommandTexts' two ways: the stored bytes copied straight into the shared block (to be
    // converted when first read), or each text converted apart and copied in. The first declines
    // (false, the cursor unmoved) damaged texts and large ones.
    bool ReadTextsInPlace(CommandTexts& texts, uint32_t count);
    void ReadTextsApart(CommandTexts& texts, uint32_t count);
    void SkipChecked(int32_t n);
    // Whether n more bytes stand at the cursor. A negative cursor reads as 2^31 or more, past the
    // end of any buffer Open takes.
    bool Has(size_t n) const { return size_t{static_cast<uint32_t>(cursor)} + n <= buffer.size(); }
    // Whether any seed is set: seeds all zero leave a file's bytes as they are and its sum unchecked.
    bool Seeded() const { return seeds[0] != 0 || seeds[1] != 0 || seeds[2] != 0; }
    uint8_t HeaderByte(int at) const { return at >= 0 && at < static_cast<int>(buffer.size()) ? buffer[at] : 0; }

    CommandTextWriter commandTexts_;
    // The byte sum from the header's end to the buffer's end, taken by BeginFile's unscrambling
    // pass; -1 when the file was plain. CheckFileSum then sums only the bytes past the cursor.
    int32_t unscrambledSum_ = -1;
};

extern DataFileReader g_DataFileReader;

// The runtime library's generator (state = state x 214013 + 2531011, result bits 16-30), one
// state per thread. The scrambling depends on its exact sequence.
void RuntimeSrand(uint32_t seed);
int RuntimeRand();

// Works on buffer[start, end). checksumMode < 0 stores the byte sum (before the passes) in
// checksumByte, 0 computes none, > 0 compares the sum after the passes with checksumByte; a
// mismatch renames the file (".broken"), reports it and gives false: the caller's load then
// fails with kLoadFatal.
// With passes >= 1 and all used seeds zero nothing happens at all. `sumAfter`, when given,
// receives the byte sum after the passes, taken in the same walk over the bytes.
bool UnscrambleAndCheckDataFile(uint8_t* buffer, int32_t start, int32_t end, int passes, const uint8_t* seeds,
                                int checksumMode, uint8_t& checksumByte, const std::string& fileName,
                                uint8_t* sumAfter = nullptr);

// Renames a file on disk to path + suffix, appending "x" while that name is taken. Returns the
// new name, or an empty text when the file could not be renamed (an archive member, a
// read-only folder).
std::string RenameWithSuffix(const std::string& path, const std::string& suffix);

// The check byte's arithmetic: 8-bit sum of buffer[start, end).
uint8_t DataFileByteSum(const uint8_t* buffer, int32_t start, int32_t end);
