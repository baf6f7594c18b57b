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
