#pragma once
// The save buffer as the `Io` of the record walks (see data/event_command.h): one walk per
// record serves the measuring pass, the writing pass and the reading, so the three cannot drift.
// Besides the walk primitives both sides offer the save-only ones: 16-bit values and texts,
// version tests, and fields only one side handles.
#include <bit>
#include <cstdint>
#include <string>

#include "core/save_buffer.h"

// Older saves hold internal text codes in their two-byte form; read texts that may carry codes
// are widened to the current form.
std::string WidenSavedText(const SaveBuffer& buffer, std::string text);

struct SaveWriteIo {
    static constexpr bool kReading = false;
    SaveBuffer& buffer;
    bool codedTexts = false;  // only read-side meaning

    // The writer always writes the current layout.
    bool Since(int) const { return true; }
    bool UpTo(int) const { return false; }
    bool Ok() const { return true; }

    void U8(uint8_t& value) { buffer.WriteByte(value); }
    void I16(int16_t& value) { buffer.WriteShort(value); }
    void I32(int32_t& value) { buffer.WriteInt(value); }
    void F32(float& value) { buffer.WriteInt(std::bit_cast<int32_t>(value)); }
    void Text(std::string& text) { buffer.WriteText32(text); }
    void Text16(std::string& text) { buffer.WriteText16(text); }
    void MoveText(std::string& text) { buffer.WriteText8(text); }
    void Count8(uint32_t& count) { buffer.WriteByte(static_cast<uint8_t>(count)); }
    void Count32(uint32_t& count) { buffer.WriteInt(static_cast<int32_t>(count)); }
    bool SignedCount8(uint32_t& count) {
        buffer.WriteByte(static_cast<uint8_t>(count));
        return count <= 127;
    }
    bool Fits(int64_t, int64_t) { return true; }
    void Pad(int bytes, uint8_t fill = 0) {
        for (int i = 0; i < bytes; ++i) buffer.WriteByte(fill);
    }
    // A field the writer stores and readers pass over.
    void WrittenI32(int32_t value) { buffer.WriteInt(value); }
    void WrittenF32(float value) { buffer.WriteInt(std::bit_cast<int32_t>(value)); }
    // A field only old readers meet.
    void ReadOnlyI32() {}
    // A corrupt count found by a walk; meaningless while writing.
    void Refuse() {}
};

struct SaveReadIo {
    static constexpr bool kReading = true;
    SaveBuffer& buffer;
    bool codedTexts = false;  // texts read now may hold internal text codes

    bool Since(int v) const { return buffer.version >= v; }
    bool UpTo(int v) const { return buffer.version <= v; }
    bool Ok() const { return buffer.overrun == 0; }

    void U8(uint8_t& value) { buffer.ReadByte(value); }
    void I16(int16_t& value) { buffer.ReadShort(value); }
    void I32(int32_t& value) { buffer.ReadInt(value); }
    void F32(float& value) {
        int32_t bits = 0;
        buffer.ReadInt(bits);
        value = std::bit_cast<float>(bits);
    }
    void Text(std::string& text) {
        if (buffer.ReadText32(text) && codedTexts) text = WidenSavedText(buffer, std::move(text));
    }
    void Text16(std::string& text) {
        if (buffer.ReadText16(text) && codedTexts) text = WidenSavedText(buffer, std::move(text));
    }
    void MoveText(std::string& text) { buffer.ReadText8(text); }
    void Count8(uint32_t& count) {
        uint8_t stored = 0;
        buffer.ReadByte(stored);
        count = stored;
    }
    void Count32(uint32_t& count) {
        int32_t stored = 0;
        buffer.ReadInt(stored);
        count = static_cast<uint32_t>(stored);
    }
    bool SignedCount8(uint32_t& count) {
        uint8_t stored = 0;
        buffer.ReadByte(stored);
        count = stored;
        if (stored > 127) Refuse();
        return Ok();
    }
    bool Fits(int64_t count, int64_t minBytesEach) { return buffer.Fits(count, minBytesEach); }
    void Pad(int bytes, uint8_t = 0) { buffer.Skip(bytes); }
    void WrittenI32(int32_t) { buffer.Skip(4); }
    void WrittenF32(float) { buffer.Skip(4); }
    void ReadOnlyI32() { buffer.Skip(4); }
    // A count no writer produces: the record is damaged, and the loader must refuse the save.
    void Refuse() { buffer.overrun = 1; }
};
