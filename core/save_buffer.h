#pragma once
// The one buffer every saved record is written into and read back from. It holds the whole
// ".sav" file image, so positions count from the file's first byte. A write runs twice: the
// measuring pass only advances the position, the writing pass stores; a read tests every item
// against the size and sets `overrun` instead of passing it.
#include <cstdint>
#include <string>
#include <vector>

// Save version this player writes; readers keep the layouts of every older one.
constexpr int16_t kCurrentSaveVersion = 142;
// From this version on, texts carry their internal codes in the three-byte form.
constexpr int16_t kWideInternalCodesVersion = 125;

struct SaveBuffer {
    std::vector<uint8_t> data;  // the file image; exists only during one write or load
    int32_t size = 0;           // valid bytes when reading
    int32_t position = 0;
    int32_t measureOnly = 0;  // 1: writers advance `position` and store nothing
    int32_t lastWidth = 0;    // width of the item last read or written
    uint8_t overrun = 0;      // a read would have passed `size`; kept until the next start
    int32_t utf8Text = 1;     // 0: an old image whose texts are in the game's code page
    int16_t version = kCurrentSaveVersion;
    uint8_t databaseTarget = 0;  // 1: the database record codecs work on this buffer

    void BeginMeasure();
    // Allocates measured + 100 zero bytes.
    void BeginWrite(int32_t measured);
    // Takes the file's bytes; `count` (at most the bytes held) is the readable size.
    void BeginRead(std::vector<uint8_t> bytes, int32_t count);
    void Release();

    void WriteByte(uint8_t value);
    void WriteShort(int16_t value);
    void WriteInt(int32_t value);
    // Length (the text's bytes + 1) in 1, 2 or 4 bytes, then the text and its zero. Texts
    // beyond what the length form can carry (254 and 32,766 bytes) are cut before the first
    // character that does not fit and reported, so that reader and writer agree.
    void WriteText8(const std::string& text);
    void WriteText16(const std::string& text);
    void WriteText32(const std::string& text);

    // Each returns false on an overrun (the value is then 0 or empty and the position stays).
    bool ReadByte(uint8_t& value);
    bool ReadShort(int16_t& value);
    bool ReadInt(int32_t& value);
    // Raw bytes, never converted.
    bool ReadText8(std::string& text);
    // Converted from the game's code page when `utf8Text` is 0.
    bool ReadText16(std::string& text);
    bool ReadText32(std::string& text);
    bool Skip(int32_t count);
    // Whether `count` items of at least `minBytesEach` bytes can still follow; a count that
    // cannot (or is negative) sets `overrun`, so no list is ever sized from a damaged count.
    bool Fits(int64_t count, int64_t minBytesEach);

    bool OlderThan(int16_t v) const { return version < v; }
    bool operator==(const SaveBuffer&) const = default;

private:
    // The bytes of `text` that a form of at most `limit` bytes stores: cut at a character
    // boundary, and reported.
    size_t StoredTextLength(const std::string& text, size_t limit) const;
    void Store(const void* bytes, int32_t count);
    bool Take(void* out, int32_t count);
    bool ReadTextBody(int32_t count, int32_t lengthWidth, bool convert, std::string& text);
};

extern SaveBuffer g_SaveBuffer;
