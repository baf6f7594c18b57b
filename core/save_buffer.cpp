/*
 * Writes and reads the byte image of a save through one cursor, `position`. A save is walked twice
 * with the same calls: after BeginMeasure the writers only advance the cursor, and the position
 * reached is the size BeginWrite needs for the block that the second walk fills. A load gives its
 * bytes to BeginRead, and from then on a read that would pass `size` sets `overrun` instead.
 * Integers are stored low byte first, whatever the machine's own order.
 */
#include "core/save_buffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/error_report.h"
#include "core/internal_codes.h"
#include "core/save_buffer_io.h"
#include "core/text_conversion.h"

// process-wide: the scratch of one save or load at a time; each begins it anew.
SaveBuffer g_SaveBuffer;

namespace {

constexpr int32_t kSpareWriteBytes = 100;
// The length field counts the closing zero too: 254 + 1 is 255, the most that one byte holds.
constexpr size_t kMaxText8 = 254;
// 32,766 + 1 is the largest signed 16-bit value; a greater length would come back negative and be
// refused by ReadTextBody.
constexpr size_t kMaxText16 = 32766;

}  // namespace

// Steps back from the limit while the byte there is a UTF-8 continuation byte (10xxxxxx). With
// limit 254 and a three-byte character in bytes 253 to 255, byte 254 is a continuation and byte
// 253 is not, so 253 bytes are kept.
size_t SaveBuffer::StoredTextLength(const std::string& text, size_t limit) const {
    if (text.size() <= limit) return text.size();
    // Cut before the character that does not fit whole, and say so once per save (while measuring).
    size_t length = limit;
    while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) --length;
    if (measureOnly != 0) {
        ShowErrorBox(false, "A text was too long for the save and was cut to " + std::to_string(length) + " bytes.",
                     text.substr(0, 40), "");
    }
    return length;
}

std::string WidenSavedText(const SaveBuffer& buffer, std::string text) {
    // Version 125 itself already has the three-byte form; 124 and below are widened.
    if (!buffer.OlderThan(kWideInternalCodesVersion)) return text;
    return WidenInternalCodes(std::move(text));
}

void SaveBuffer::BeginMeasure() {
    position = 0;
    overrun = 0;
    measureOnly = 1;
}

// `size` takes in the spare bytes, so after the writing pass the length of the image is
// `position`, not `size`.
void SaveBuffer::BeginWrite(int32_t measured) {
    data.assign(static_cast<size_t>(std::max(measured, 0)) + kSpareWriteBytes, 0);
    size = static_cast<int32_t>(data.size());
    position = 0;
    overrun = 0;
    measureOnly = 0;
}

// A `count` of 500 with 300 bytes held gives a size of 300, and a negative one gives 0. `version`
// and `utf8Text` stay as they were, though the text reads depend on them.
void SaveBuffer::BeginRead(std::vector<uint8_t> bytes, int32_t count) {
    data = std::move(bytes);
    size = std::clamp(count, 0, static_cast<int32_t>(std::min<size_t>(data.size(), INT32_MAX)));
    position = 0;
    overrun = 0;
    measureOnly = 0;
}

void SaveBuffer::Release() {
    // While measuring, `position` is the result of the pass and must survive.
    if (measureOnly != 0) return;
    // The swap gives the memory back; clear() would keep it allocated.
    std::vector<uint8_t>().swap(data);
    size = 0;
    position = 0;
}

// The writers all end here, and `position` advances in both passes alike, which keeps the measured
// size equal to the written one.
void SaveBuffer::Store(const void* bytes, int32_t count) {
    if (measureOnly == 0) {
        // The block is sized by the measuring pass; a writer that disagreed with it must still
        // not write outside the block.
        size_t end = static_cast<size_t>(position) + static_cast<size_t>(count);
        if (end > data.size()) data.resize(end, 0);
        if (count > 0) std::memcpy(data.data() + position, bytes, static_cast<size_t>(count));
    }
    position += count;
    lastWidth = count;
}

void SaveBuffer::WriteByte(uint8_t value) { Store(&value, 1); }

void SaveBuffer::WriteShort(int16_t value) {
    // Shifting the unsigned form keeps the bit pattern: -2 is 0xFFFE and is stored as FE FF.
    uint16_t v = static_cast<uint16_t>(value);
    uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Store(bytes, 2);
}

void SaveBuffer::WriteInt(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
    Store(bytes, 4);
}

// "abc" is stored as 04 61 62 63 00.
void SaveBuffer::WriteText8(const std::string& text) {
    size_t length = StoredTextLength(text, kMaxText8);
    WriteByte(static_cast<uint8_t>(length + 1));
    Store(text.data(), static_cast<int32_t>(length));
    WriteByte(0);
    // Set last, since each Store replaces it: the width covers the text and its zero, not the
    // length field.
    lastWidth = static_cast<int32_t>(length + 1);
}

void SaveBuffer::WriteText16(const std::string& text) {
    size_t length = StoredTextLength(text, kMaxText16);
    WriteShort(static_cast<int16_t>(length + 1));
    Store(text.data(), static_cast<int32_t>(length));
    WriteByte(0);
    lastWidth = static_cast<int32_t>(length + 1);
}

void SaveBuffer::WriteText32(const std::string& text) {
    // Leaves room for the zero, so that length + 1 still fits the signed 32-bit field.
    size_t length = std::min<size_t>(text.size(), INT32_MAX - 1);
    WriteInt(static_cast<int32_t>(length + 1));
    Store(text.data(), static_cast<int32_t>(length));
    WriteByte(0);
    lastWidth = static_cast<int32_t>(length + 1);
}

// An item is taken whole or not at all. The sum is made in 64 bits, so a huge count cannot wrap
// past the test. After a failure a smaller read may still succeed, so a walk must judge by
// `overrun`, not by its last read.
bool SaveBuffer::Take(void* out, int32_t count) {
    if (count < 0 || static_cast<int64_t>(position) + count > size) {
        overrun = 1;
        return false;
    }
    if (count > 0) std::memcpy(out, data.data() + position, static_cast<size_t>(count));
    position += count;
    lastWidth = count;
    return true;
}

bool SaveBuffer::ReadByte(uint8_t& value) {
    value = 0;
    return Take(&value, 1);
}

bool SaveBuffer::ReadShort(int16_t& value) {
    uint8_t bytes[2] = {0, 0};
    bool ok = Take(bytes, 2);
    // The cast restores the sign: FE FF comes back as -2. After a failed read the zeroed bytes
    // give 0.
    value = static_cast<int16_t>(bytes[0] | bytes[1] << 8);
    return ok;
}

bool SaveBuffer::ReadInt(int32_t& value) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    bool ok = Take(bytes, 4);
    value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    return ok;
}

// Expects `position` just behind a length field of `lengthWidth` bytes, which is why a failure can
// step back over that field.
bool SaveBuffer::ReadTextBody(int32_t count, int32_t lengthWidth, bool convert, std::string& text) {
    // Every stored text counts its zero: a length below 1 is damage.
    if (count < 1 || static_cast<int64_t>(position) + count > size) {
        // A failed text leaves the position before its length, like any failed read.
        position -= lengthWidth;
        overrun = 1;
        return false;
    }
    const char* bytes = reinterpret_cast<const char*>(data.data() + position);
    // The text ends at its first zero; a field without one ends with the field.
    const void* zero = count > 0 ? std::memchr(bytes, 0, static_cast<size_t>(count)) : nullptr;
    size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes)
                                    : static_cast<size_t>(count);
    text.assign(bytes, length);
    if (convert && utf8Text == 0 && !text.empty()) text = ConvertStoredText(GameLocale, text);
    // Moves by the stored count even when the text ended at an earlier zero, so the next item is
    // still found.
    position += count;
    lastWidth = count;
    return true;
}

bool SaveBuffer::ReadText8(std::string& text) {
    text.clear();
    uint8_t count = 0;
    return ReadByte(count) && ReadTextBody(count, 1, false, text);
}

// The length is signed here: a stored value above 32,767 turns negative and is refused as damage.
bool SaveBuffer::ReadText16(std::string& text) {
    text.clear();
    int16_t count = 0;
    return ReadShort(count) && ReadTextBody(count, 2, true, text);
}

bool SaveBuffer::ReadText32(std::string& text) {
    text.clear();
    int32_t count = 0;
    return ReadInt(count) && ReadTextBody(count, 4, true, text);
}

// Keeps Take's bounds rule for fields that are passed over; refusing a negative count stops the
// cursor from moving back.
bool SaveBuffer::Skip(int32_t count) {
    if (count < 0 || static_cast<int64_t>(position) + count > size) {
        overrun = 1;
        return false;
    }
    position += count;
    lastWidth = count;
    return true;
}

// With 20 bytes left, 5 items of 4 bytes fit and 6 do not. Passing is no promise that the items
// can be read, as each may be longer than its minimum.
bool SaveBuffer::Fits(int64_t count, int64_t minBytesEach) {
    if (overrun != 0) return false;
    if (count < 0 || count * std::max<int64_t>(minBytesEach, 0) > static_cast<int64_t>(size) - position) {
        overrun = 1;
        return false;
    }
    return true;
}
