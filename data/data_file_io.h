#pragma once
// The reading side of the record walks: fills each field from the data-file reader's cursor.
#include <cstdint>
#include <string>

#include "data/data_file_reader.h"

struct DataFileIo {
    static constexpr bool kReading = true;
    DataFileReader& reader;

    void U8(uint8_t& value) { value = reader.ReadByte(); }
    void I32(int32_t& value) { value = reader.ReadInt(); }
    void I32s(int32_t* values, uint32_t count) { reader.ReadInts(values, count); }
    void Text(std::string& text) { reader.ReadText(text); }
    void Texts(CommandTexts& texts, uint32_t count) { reader.ReadCommandTexts(texts, count); }
    // One length byte (the terminating zero counted), then the raw bytes.
    void MoveText(std::string& text) { text = reader.ReadRawText(reader.ReadByte()); }
    void Count8(uint32_t& count) { count = reader.ReadByte(); }
    void Count32(uint32_t& count) { count = reader.ReadUInt(); }
    // Counts above 127 are never written; read as negative they make the file unreadable.
    bool SignedCount8(uint32_t& count) {
        int8_t stored = reader.ReadSignedByte();
        if (stored < 0) {
            reader.overrun = true;
            return false;
        }
        count = static_cast<uint8_t>(stored);
        return true;
    }
    bool Fits(uint32_t count, int minBytesEach) { return reader.CountFits(count, minBytesEach); }
    void Pad(int bytes, uint8_t = 0) { reader.Skip(bytes); }
};

// Walks records without keeping them, to check them and find where they end: a map's command
// lists are read later, when first used. Arguments and texts are passed over as reading passes
// them. Its cursor is its own, over the reader's bytes, so that it stays in a register through
// the walk: checking a list costs a fraction of reading it.
// Past the end it only marks the walk overrun, without the zeros reading gives there: a file that
// runs out inside a record is refused whichever way the record is walked.
struct DataFileSkipIo {
    static constexpr bool kReading = true;
    const uint8_t* bytes;
    uint32_t size;
    uint32_t cursor;
    bool overrun = false;

    // Walks from the reader's cursor; Finish gives it the cursor and overrun back.
    static DataFileSkipIo At(const DataFileReader& reader) {
        return {reader.buffer.data(), static_cast<uint32_t>(reader.buffer.size()),
                static_cast<uint32_t>(reader.cursor)};
    }
    void Finish(DataFileReader& reader) const {
        reader.cursor = static_cast<int32_t>(cursor);
        if (overrun) reader.overrun = true;
    }

    void U8(uint8_t& value) { value = Byte(); }
    void I32(int32_t& value) { value = Int(); }
    void I32s(int32_t*, uint32_t count) { Skip(count * 4); }
    void Texts(CommandTexts&, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) SkipText();
    }
    void MoveText(std::string&) { Skip(Byte()); }
    void Count8(uint32_t& count) { count = Byte(); }
    void Count32(uint32_t& count) { count = static_cast<uint32_t>(Int()); }
    bool SignedCount8(uint32_t& count) {
        const auto stored = static_cast<int8_t>(Byte());
        if (stored < 0) {
            overrun = true;
            return false;
        }
        count = static_cast<uint8_t>(stored);
        return true;
    }
    bool Fits(uint32_t count, int minBytesEach) {
        if (int64_t{count} * minBytesEach > int64_t{size} - cursor) {
            overrun = true;
            return false;
        }
        return true;
    }

private:
    bool Has(uint32_t n) const { return uint64_t{cursor} + n <= size; }
    void PastEnd() {
        overrun = true;
        cursor = size;
    }
    void Skip(uint32_t n) {
        if (Has(n)) {
            cursor += n;
        } else {
            PastEnd();
        }
    }
    uint8_t Byte() {
        if (Has(1)) return bytes[cursor++];
        PastEnd();
        return 0;
    }
    int32_t Int() {
        if (!Has(4)) {
            PastEnd();
            return 0;
        }
        const int32_t value = DataFileReader::StoredInt(bytes + cursor);
        cursor += 4;
        return value;
    }
    // A text's length, then its bytes; a length of 0 or less has none.
    void SkipText() {
        const int32_t n = Int();
        if (n > 0) Skip(static_cast<uint32_t>(n));
    }
};
