#include "tools/gamedata/png_strike_font.h"

#include <algorithm>
#include <map>
#include <vector>

#include <zlib.h>

namespace {

void PutBe(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void PutPngChunk(std::string& out, const char* type, const std::string& data) {
    PutBe(out, static_cast<uint32_t>(data.size()), 4);
    const std::string typed = type + data;
    out += typed;
    PutBe(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())), 4);
}

// `bytes` more input for `z`, what it writes appended to `out`.
void Deflate(z_stream& z, std::vector<Bytef>& bytes, int flush, std::string& out) {
    z.next_in = bytes.data();
    z.avail_in = static_cast<uInt>(bytes.size());
    std::vector<Bytef> buffer(1 << 16);
    do {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        deflate(&z, flush);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
}

// Rows of `rowBytes` zero bytes (a filter byte and the pixels), `rows` of them, packed. After a
// full flush zlib starts afresh, so one block of rows packs to the same bytes each time: the
// block is packed twice and its second form repeated.
std::string PackedZeroRows(uint32_t rowBytes, uint32_t rows) {
    const uint32_t blockRows = std::max<uint32_t>(1, (1u << 20) / rowBytes);
    std::vector<Bytef> block(static_cast<size_t>(rowBytes) * std::min(blockRows, rows), 0);
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string out;
    uint32_t left = rows;
    std::string repeated;
    for (int packed = 0; packed < 2 && left >= blockRows; ++packed, left -= blockRows) {
        std::string piece;
        Deflate(z, block, Z_FULL_FLUSH, piece);
        out += piece;
        repeated = piece;
    }
    for (; left >= blockRows; left -= blockRows) out += repeated;
    block.resize(static_cast<size_t>(rowBytes) * left);
    Deflate(z, block, Z_FINISH, out);
    deflateEnd(&z);
    // zlib summed only what it was given: the sum of every byte, all zero, is the count alone.
    const uint64_t total = uint64_t{rowBytes} * rows;
    out.resize(out.size() - 4);
    PutBe(out, static_cast<uint32_t>(total % 65521) << 16 | 1, 4);
    return out;
}

std::string Utf16(const std::string& text) {
    std::string out;
    for (char c : text) out += std::string(1, '\0') + c;
    return out;
}

std::string NameTable(const std::string& family) {
    const std::pair<uint16_t, std::string> names[] = {{1, Utf16(family)}, {2, Utf16("Regular")}, {4, Utf16(family)}};
    std::string out, strings;
    PutBe(out, 0, 2);
    PutBe(out, 3, 2);
    PutBe(out, 6 + 12 * 3, 2);
    for (const auto& [id, text] : names) {
        for (uint32_t v : {3u, 1u, 0x409u, uint32_t{id}, static_cast<uint32_t>(text.size())}) PutBe(out, v, 2);
        PutBe(out, static_cast<uint32_t>(strings.size()), 2);
        strings += text;
    }
    return out + strings;
}

// Glyph 0 and 'H' as glyph 1, through one Windows Unicode map of format 4.
std::string CharacterMap() {
    std::string out;
    for (uint32_t v : {0u, 1u, 3u, 1u}) PutBe(out, v, 2);
    PutBe(out, 12, 4);
    // Format, length, language, twice the segments, search range, entry selector, range shift;
    // the ends, a pad, the starts, the deltas and the range offsets of 'H' and the closing 0xFFFF.
    for (uint32_t v : {4u, 32u, 0u, 4u, 4u, 1u, 0u, uint32_t{'H'}, 0xFFFFu, 0u, uint32_t{'H'}, 0xFFFFu,
                       (1u - 'H') & 0xFFFFu, 1u, 0u, 0u})
        PutBe(out, v, 2);
    return out;
}

std::string StrikeTable(const std::string& png, uint16_t ppem) {
    std::string out;
    PutBe(out, 1, 2);  // version, flags: draw outlines too
    PutBe(out, 1, 2);
    PutBe(out, 1, 4);
    PutBe(out, 12, 4);
    // The strike: its size and resolution, where glyphs 0 (none) and 1 begin and end.
    PutBe(out, ppem, 2);
    PutBe(out, 72, 2);
    const uint32_t first = 4 + 4 * 3;
    for (uint32_t at : {first, first, first + 8 + static_cast<uint32_t>(png.size())}) PutBe(out, at, 4);
    PutBe(out, 0, 4);  // the origin's offset
    return out + "png " + png;
}

std::string FontOf(const std::map<std::string, std::string>& tables) {
    std::string out;
    PutBe(out, 0x00010000, 4);
    const uint32_t count = static_cast<uint32_t>(tables.size());
    for (uint32_t v : {count, 128u, 3u, count * 16 - 128}) PutBe(out, v, 2);
    uint32_t at = 12 + 16 * count;
    std::string data;
    for (const auto& [tag, bytes] : tables) {
        out += tag;
        PutBe(out, 0, 4);
        PutBe(out, at + static_cast<uint32_t>(data.size()), 4);
        PutBe(out, static_cast<uint32_t>(bytes.size()), 4);
        data += bytes + std::string((4 - bytes.size() % 4) % 4, '\0');
    }
    return out + data;
}

}  // namespace

std::string BlackPngBytes(uint32_t side) {
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string header;
    PutBe(header, side, 4);
    PutBe(header, side, 4);
    header += std::string("\x08\0\0\0\0", 5);
    PutPngChunk(out, "IHDR", header);
    PutPngChunk(out, "IDAT", PackedZeroRows(side + 1, side));
    PutPngChunk(out, "IEND", "");
    return out;
}

std::string PngStrikeFont(const std::string& family, const std::string& png, uint16_t ppem) {
    std::map<std::string, std::string> tables;
    std::string& head = tables["head"];
    for (uint32_t v : {0x00010000u, 0x00010000u, 0u, 0x5F0F3CF5u}) PutBe(head, v, 4);
    PutBe(head, 0x000B, 2);
    PutBe(head, 1024, 2);  // units per em
    head += std::string(16, '\0');
    // The box, the style, the smallest size, the direction, short locations, the glyph format.
    for (uint32_t v : {0u, 0xFF80u, 1024u, 896u, 0u, 8u, 2u, 0u, 0u}) PutBe(head, v, 2);
    std::string& hhea = tables["hhea"];
    PutBe(hhea, 0x00010000, 4);
    for (uint32_t v : {896u, 0xFF80u, 0u, 1024u, 0u, 0u, 1024u, 1u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 2u}) PutBe(hhea, v, 2);
    std::string& maxp = tables["maxp"];
    PutBe(maxp, 0x00010000, 4);
    PutBe(maxp, 2, 2);
    for (int i = 0; i < 13; ++i) PutBe(maxp, i == 4 ? 2 : 0, 2);  // two zones, nothing else
    std::string& hmtx = tables["hmtx"];
    for (uint32_t v : {512u, 0u, 1024u, 0u}) PutBe(hmtx, v, 2);
    tables["loca"] = std::string(6, '\0');
    tables["cmap"] = CharacterMap();
    tables["name"] = NameTable(family);
    tables["sbix"] = StrikeTable(png, ppem);
    return FontOf(tables);
}
