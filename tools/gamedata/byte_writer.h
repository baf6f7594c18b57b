#pragma once
// Bytes of a game data file as our writer builds them: little-endian values, texts in the file's
// encoding, and the header, scrambling and check byte of each data-file kind.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_file_reader.h"

// How a data file is stored: texts in UTF-8 or in a code page; plain (magic letters in the
// header) or scrambled with three seeds. A plain file may carry seeds too (its sum is checked).
struct FileForm {
    bool utf8 = true;
    int codePage = 932;  // for texts when not UTF-8
    bool scrambled = false;
    std::array<uint8_t, 3> seeds{0, 0, 0};
};

class ByteWriter {
public:
    static constexpr bool kReading = false;

    explicit ByteWriter(FileForm form = FileForm()) : form_(form) {}

    std::vector<uint8_t> bytes;

    void U8(uint8_t value) { bytes.push_back(value); }
    void I16(int16_t value);
    void I32(int32_t value);
    void Raw(std::string_view data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
    // A 32-bit count including the terminating zero, the bytes, the zero. The empty text is
    // stored as the count 1 and a zero, as the editor does.
    void Text(std::string_view utf8);
    // One length byte (text length + 1), the raw bytes and a zero; longer texts are cut at 254.
    void MoveText(const std::string& raw);

    void Count8(uint32_t count) { U8(static_cast<uint8_t>(count)); }
    void Count32(uint32_t count) { I32(static_cast<int32_t>(count)); }
    // Counts above 127 cannot be stored as a signed byte.
    bool SignedCount8(uint32_t count) {
        U8(static_cast<uint8_t>(count));
        return count <= 127;
    }
    void Pad(int count, uint8_t fill = 0) { bytes.insert(bytes.end(), count, fill); }

    const FileForm& form() const { return form_; }

private:
    FileForm form_;
};

// The writing side of the record walks (see data/event_command.h): emits each field.
struct WriteIo {
    static constexpr bool kReading = false;
    ByteWriter& out;
    void U8(uint8_t& value) { out.U8(value); }
    void I32(int32_t& value) { out.I32(value); }
    void Text(std::string_view text) { out.Text(text); }
    void MoveText(std::string& text) { out.MoveText(text); }
    void Count8(uint32_t& count) { out.Count8(count); }
    void Count32(uint32_t& count) { out.Count32(count); }
    bool SignedCount8(uint32_t& count) { return out.SignedCount8(count); }
    bool Fits(uint32_t, int) { return true; }
    void Pad(int count, uint8_t fill = 0) { out.Pad(count, fill); }
};

// A whole data file of `kind`: its header (magic, seeds, UTF-8 flag), `body` after it, the
// check byte over the body's first `summedLength` bytes (all of it when -1), then the scrambling.
std::vector<uint8_t> FinishDataFile(const DataFileKind& kind, const FileForm& form, const std::vector<uint8_t>& body,
                                    int64_t summedLength = -1);

// Writes bytes to a file, creating its folders. False when it cannot be written.
bool WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes);
