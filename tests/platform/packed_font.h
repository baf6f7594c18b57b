#pragma once
// A bitmap font (PCF) inside gzip, as FreeType would unpack it on its own: its tables lie deep in
// the unpacked stream, behind zeros that pack a thousand to one, and every glyph shares one bitmap,
// so that each glyph read seeks back and unpacks the stream again from its start.
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace packed_font {

inline void PutLittleEndian(std::string& out, uint32_t value, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// `bytes` as raw deflate blocks that end on a byte and refer to nothing before them, so that
// copies of them may stand one after another; the last is final when `last`.
inline std::string Deflated(const std::string& bytes, bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&stream, bytes.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The PCF tables of `glyphs` one-pixel glyphs for the characters from 0 up (those fontconfig
// loads to look at), placed from `depth` on; `header` gets the file's header and table list.
inline std::string Tables(uint32_t depth, uint32_t glyphs, std::string& header) {
    std::vector<std::pair<uint32_t, std::string>> tables;
    std::string properties;  // format, count, one property, padding, strings
    PutLittleEndian(properties, 0);
    const std::string strings = std::string(
        "CHARSET_REGISTRY\0ISO10646\0CHARSET_ENCODING\0"
        "1\0",
        45);
    PutLittleEndian(properties, 2);
    PutLittleEndian(properties, 0);
    properties += '\1';
    PutLittleEndian(properties, 17);
    PutLittleEndian(properties, 26);
    properties += '\1';
    PutLittleEndian(properties, 43);
    properties += std::string(2, '\0');
    PutLittleEndian(properties, static_cast<uint32_t>(strings.size()));
    properties += strings;
    tables.push_back({1u << 0, properties});
    // One metric: bearings 0 and 1, width 1, ascent 1, descent 0, no attributes.
    std::string metric;
    for (uint32_t value : {0u, 1u, 1u, 1u, 0u, 0u}) PutLittleEndian(metric, value, 2);
    std::string accelerators;
    PutLittleEndian(accelerators, 0);
    accelerators += std::string("\0\1\0\1\0\0\0\0", 8);  // constant metrics and width
    for (uint32_t value : {1u, 0u, 0u}) PutLittleEndian(accelerators, value);
    accelerators += metric + metric;
    tables.push_back({1u << 1, accelerators});
    std::string metrics;
    PutLittleEndian(metrics, 0);
    PutLittleEndian(metrics, glyphs);
    for (uint32_t i = 0; i < glyphs; ++i) metrics += metric;
    tables.push_back({1u << 2, metrics});
    std::string bitmaps;  // every glyph's bitmap at offset 0: one byte
    PutLittleEndian(bitmaps, 0);
    PutLittleEndian(bitmaps, glyphs);
    for (uint32_t i = 0; i < glyphs; ++i) PutLittleEndian(bitmaps, 0);
    for (int pad = 0; pad < 4; ++pad) PutLittleEndian(bitmaps, 4);
    bitmaps += std::string("\x80\0\0\0", 4);
    tables.push_back({1u << 3, bitmaps});
    std::string encodings;
    PutLittleEndian(encodings, 0);
    for (uint32_t value : {0u, glyphs - 1, 0u, 0u, 0u}) PutLittleEndian(encodings, value, 2);
    for (uint32_t i = 0; i < glyphs; ++i) PutLittleEndian(encodings, i, 2);
    while (encodings.size() % 4 != 0) encodings += '\0';
    tables.push_back({1u << 5, encodings});

    header = "\1fcp";
    PutLittleEndian(header, static_cast<uint32_t>(tables.size()));
    std::string body;
    for (const auto& [type, bytes] : tables) {
        PutLittleEndian(header, type);
        PutLittleEndian(header, 0);
        PutLittleEndian(header, static_cast<uint32_t>(bytes.size()));
        PutLittleEndian(header, depth + static_cast<uint32_t>(body.size()));
        body += bytes;
    }
    return body;
}

// The gzip file: the PCF's header, `segments` x 16 MiB of zeros, then its tables, for `glyphs`
// glyphs.
inline std::string PackedBitmapFont(uint32_t segments, uint32_t glyphs) {
    constexpr uint32_t kSegment = 16u << 20;
    std::string header;
    Tables(0, glyphs, header);  // the header's length, which the depth counts
    const uint32_t depth = static_cast<uint32_t>(header.size()) + segments * kSegment;
    const std::string tables = Tables(depth, glyphs, header);
    const std::string zeros(kSegment, '\0');
    const std::string packedZeros = Deflated(zeros, false);
    std::string out("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10);
    out += Deflated(header, false);
    uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(header.data()), header.size());
    const uLong zerosCrc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(zeros.data()), kSegment);
    for (uint32_t i = 0; i < segments; ++i) {
        out += packedZeros;
        crc = crc32_combine(crc, zerosCrc, kSegment);
    }
    out += Deflated(tables, true);
    crc = crc32_combine(crc, crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(tables.data()), tables.size()),
                        static_cast<z_off_t>(tables.size()));
    PutLittleEndian(out, static_cast<uint32_t>(crc));
    PutLittleEndian(out, depth + static_cast<uint32_t>(tables.size()));
    return out;
}

}  // namespace packed_font
