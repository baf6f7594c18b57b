/*
 * Builds JPEG, TIFF, PNG and BMP files in memory, field by field, in the byte order each format
 * asks for. Small helpers append numbers, segments, chunks and directory entries to a growing
 * vector, and the public functions call them in file order. Large or repeated contents are made
 * once and then reused: a JPEG scan and a PNG text chunk are copied, while the strips of a TIFF
 * share one block by offset. zlib supplies the packed data and the PNG checksums.
 */
#include "tools/gamedata/picture_writer.h"

#include <algorithm>
#include <string>

#include <zlib.h>

namespace {

// Stores the low 16 bits, high byte first: 0x1234 becomes 12 34. Higher bits are dropped.
void Put16Be(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void Put32Be(std::vector<uint8_t>& out, uint32_t v) {
    Put16Be(out, v >> 16);
    Put16Be(out, v & 0xFFFF);
}
void Put16Le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32Le(std::vector<uint8_t>& out, uint32_t v) {
    Put16Le(out, v & 0xFFFF);
    Put16Le(out, v >> 16);
}

// `size` bytes of `fill` as one zlib stream, packed a megabyte at a time.
std::vector<uint8_t> PackedBytes(uint64_t size, uint8_t fill = 0) {
    // One buffer of at most a megabyte is fed again and again, so memory does not grow with the
    // unpacked size: 2.5 MB goes in as 1, 1 and 0.5 MB.
    const std::vector<uint8_t> filled(std::min<uint64_t>(size, 1u << 20), fill);
    std::vector<uint8_t> packed;
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::vector<uint8_t> buffer(1 << 16);
    uint64_t left = size;
    int flush = Z_NO_FLUSH;
    do {
        // New input is given only when the last piece is used up. Once `flush` is Z_FINISH it
        // stays so, as zlib requires, and the loop just collects output until the stream ends. A
        // size of 0 finishes at once with a valid empty stream.
        if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
            const uint64_t piece = std::min<uint64_t>(left, filled.size());
            z.next_in = const_cast<Bytef*>(filled.data());
            z.avail_in = static_cast<uInt>(piece);
            left -= piece;
            if (left == 0) flush = Z_FINISH;
        }
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        const int result = deflate(&z, flush);
        packed.insert(packed.end(), buffer.data(), z.next_out);
        if (result == Z_STREAM_END) break;
    } while (true);
    deflateEnd(&z);
    return packed;
}

// Bits of entropy-coded JPEG data, high bit first, with 0xFF bytes stuffed.
struct JpegBits {
    // Bytes go straight into the caller's vector. Up to seven bits wait in `value`, so Finish must
    // be called before anything else is appended.
    std::vector<uint8_t>& out;
    uint32_t value = 0;
    int count = 0;
    void Put(uint32_t bits, int length) {
        for (int i = length - 1; i >= 0; --i) {
            value = value << 1 | ((bits >> i) & 1);
            if (++count == 8) Byte();
        }
    }
    void Byte() {
        out.push_back(static_cast<uint8_t>(value));
        // In scan data an 0xFF would start a marker; the zero after it tells the decoder that it
        // is plain data.
        if (value == 0xFF) out.push_back(0);
        value = 0, count = 0;
    }
    // The last byte is padded with one bits.
    void Finish() {
        while (count != 0) Put(1, 1);
    }
};

void PutJpegSegment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body) {
    out.push_back(0xFF);
    out.push_back(marker);
    // The length counts its own two bytes but not the marker: a body of 65 bytes stores 67. The
    // sum has to fit 16 bits.
    Put16Be(out, static_cast<uint32_t>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

// A Huffman table of `symbols`, each with a code of `length` bits.
std::vector<uint8_t> HuffmanTable(uint8_t classAndId, const std::vector<uint8_t>& symbols, int length) {
    std::vector<uint8_t> body{classAndId};
    // Sixteen counts, one per code length, precede the symbols. Codes are given out in symbol
    // order, so 15 symbols of 4 bits get the codes 0 to 14, and the all-ones code, which JPEG
    // forbids, stays free.
    for (int l = 1; l <= 16; ++l) body.push_back(l == length ? static_cast<uint8_t>(symbols.size()) : 0);
    body.insert(body.end(), symbols.begin(), symbols.end());
    return body;
}

void PutScanHeader(std::vector<uint8_t>& out, uint8_t start, uint8_t end) {
    // One component, number 1, with its tables 0, then the first and last coefficient of the scan.
    // The closing zero means that the coefficients are sent at full precision.
    PutJpegSegment(out, 0xDA, {1, 1, 0x00, start, end, 0x00});
}

// End-of-band runs over `blocks` blocks: symbol r (code r in 4 bits) covers 2^r plus r more bits.
void PutEndOfBandRuns(std::vector<uint8_t>& out, uint32_t blocks) {
    JpegBits bits{out};
    while (blocks > 0) {
        int r = 0;
        while (r < 14 && (2u << r) <= blocks) ++r;
        // Ten blocks give r = 3: the symbol 3, then 10 - 8 = 2 in three bits. At r = 14 a run
        // reaches its limit of 32767, so 40000 blocks take two runs, 32767 and 7233. A single
        // block gives r = 0 and no extra bits.
        const uint32_t run = std::min(blocks, (2u << r) - 1);
        bits.Put(static_cast<uint32_t>(r), 4);
        bits.Put(run - (1u << r), r);
        blocks -= run;
    }
    bits.Finish();
}

void PutPngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32Be(out, static_cast<uint32_t>(data.size()));
    // The checksum covers the type and the data but not the length, so it starts after the length
    // field.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32Be(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An IFD entry whose value (or the offset of its values) is `value`.
void PutTiffEntry(std::vector<uint8_t>& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    // Each entry takes 12 bytes, a size the offsets in TiffBytes count on. A 16-bit value lands in
    // the first two bytes of the value field, where little-endian TIFF expects it.
    Put16Le(out, tag);
    Put16Le(out, type);
    Put32Le(out, count);
    Put32Le(out, value);
}

}  // namespace

std::vector<uint8_t> ProgressiveGreyJpegBytes(int width, int height, int acScans) {
    std::vector<uint8_t> out{0xFF, 0xD8};
    // Table number 0 followed by 64 ones, so coefficients are not scaled.
    std::vector<uint8_t> quant{0};
    quant.resize(65, 1);
    PutJpegSegment(out, 0xDB, quant);
    PutJpegSegment(out, 0xC2,
                   {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                    static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0});
    PutJpegSegment(out, 0xC4, HuffmanTable(0x00, {0x00}, 1));
    std::vector<uint8_t> runs;
    // The run length sits in the upper four bits of the symbol. As the symbols are listed in
    // rising order, symbol r gets code r, which PutEndOfBandRuns relies on.
    for (uint8_t r = 0; r <= 14; ++r) runs.push_back(static_cast<uint8_t>(r << 4));
    PutJpegSegment(out, 0xC4, HuffmanTable(0x10, runs, 4));
    // Partly filled blocks at the edges count as whole: 17 x 9 pixels make 3 x 2 = 6 blocks. Both
    // kinds of scan must cover exactly this number.
    const uint32_t blocks = static_cast<uint32_t>((width + 7) / 8) * static_cast<uint32_t>((height + 7) / 8);
    // Every DC difference is 0: a one-bit code per block.
    PutScanHeader(out, 0, 0);
    {
        JpegBits bits{out};
        for (uint32_t i = 0; i < blocks; ++i) bits.Put(0, 1);
        bits.Finish();
    }
    // The scan with its header is built once and appended as often as asked; with 0 only the DC
    // scan is stored.
    std::vector<uint8_t> acScan;
    PutScanHeader(acScan, 1, 63);
    PutEndOfBandRuns(acScan, blocks);
    for (int i = 0; i < acScans; ++i) out.insert(out.end(), acScan.begin(), acScan.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<uint8_t> TiffBytes(const TiffDescription& tiff) {
    // Rows end on a whole byte: 10 one-bit samples take 2 bytes. The product is made in 64 bits so
    // that a large width does not wrap.
    const uint64_t rowBytes = (uint64_t{tiff.width} * tiff.samplesPerPixel * tiff.bitsPerSample + 7) / 8;
    const uint64_t stripBytes = rowBytes * tiff.rowsPerStrip;
    const std::vector<uint8_t> block = tiff.deflate ? PackedBytes(stripBytes, tiff.sampleByte)
                                                    : std::vector<uint8_t>(stripBytes, tiff.sampleByte);
    // Rounded up: 10 rows in strips of 4 make 3 strips. `rowsPerStrip` must not be 0. As all
    // strips share the block, the last one also holds its full number of rows.
    const uint32_t strips = (tiff.height + tiff.rowsPerStrip - 1) / tiff.rowsPerStrip;
    const uint16_t entries = tiff.extraSamples > 0 ? 11 : 10;
    // Arrays follow the directory: bits per sample, extra samples, strip offsets and counts, the block.
    const uint32_t bitsAt = 8 + 2 + 12u * entries + 4;
    const uint32_t extraAt = bitsAt + 2u * tiff.samplesPerPixel;
    const uint32_t offsetsAt = extraAt + 2u * tiff.extraSamples;
    const uint32_t countsAt = offsetsAt + 4 * strips;
    const uint32_t blockAt = countsAt + 4 * strips;
    auto inline16 = [](uint16_t count, uint32_t at, uint16_t value) { return count <= 2 ? value : at; };
    std::vector<uint8_t> out{'I', 'I', 42, 0};
    Put32Le(out, 8);
    Put16Le(out, entries);
    // TIFF wants the entries in rising tag order, and their number must match `entries`.
    PutTiffEntry(out, 256, 4, 1, tiff.width);
    PutTiffEntry(out, 257, 4, 1, tiff.height);
    PutTiffEntry(out, 258, 3, tiff.samplesPerPixel, inline16(tiff.samplesPerPixel, bitsAt, tiff.bitsPerSample));
    PutTiffEntry(out, 259, 3, 1, tiff.deflate ? 8 : 1);
    PutTiffEntry(out, 262, 3, 1, tiff.photometric);
    // A single offset fits the entry itself; several are reached through the array. The byte
    // counts below follow the same rule.
    PutTiffEntry(out, 273, 4, strips, strips == 1 ? blockAt : offsetsAt);
    PutTiffEntry(out, 277, 3, 1, tiff.samplesPerPixel);
    PutTiffEntry(out, 278, 4, 1, tiff.rowsPerStrip);
    PutTiffEntry(out, 279, 4, strips, strips == 1 ? static_cast<uint32_t>(block.size()) : countsAt);
    PutTiffEntry(out, 284, 3, 1, 1);
    const uint16_t extraKind = tiff.extraSamples == 1 ? 2 : 0;
    if (tiff.extraSamples > 0)
        PutTiffEntry(out, 338, 3, tiff.extraSamples, inline16(tiff.extraSamples, extraAt, extraKind));
    // No further directory follows.
    Put32Le(out, 0);
    // The arrays are written in the order in which their offsets were computed, even when an entry
    // already holds the value; leaving one out would shift all that follows.
    for (uint16_t i = 0; i < tiff.samplesPerPixel; ++i) Put16Le(out, tiff.bitsPerSample);
    for (uint16_t i = 0; i < tiff.extraSamples; ++i) Put16Le(out, extraKind);
    for (uint32_t i = 0; i < strips; ++i) Put32Le(out, blockAt);
    for (uint32_t i = 0; i < strips; ++i) Put32Le(out, static_cast<uint32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<uint8_t> PngWithTextBytes(int width, int height, int textChunks, uint32_t textBytes, int rowsHeld) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32Be(header, static_cast<uint32_t>(width));
    Put32Be(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 0, 0, 0, 0});
    PutPngChunk(out, "IHDR", header);
    // Rows of grey 128, each after its filter byte 0.
    std::vector<uint8_t> raw;
    // The header keeps the full height whatever `rowsHeld` says, so fewer rows make a complete
    // zlib stream that ends before the picture does. A row of width 3 is 00 80 80 80.
    for (int y = 0; y < (rowsHeld < 0 ? height : rowsHeld); ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), static_cast<size_t>(width), 128);
    }
    // compressBound gives the worst case, so one call is sure to have room; the vector is then cut
    // to the size really used.
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(raw.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);
    const std::string keyword = "Comment";
    std::vector<uint8_t> text(keyword.size() + 2, 0);  // the keyword, its end, compression method 0
    std::copy(keyword.begin(), keyword.end(), text.begin());
    const std::vector<uint8_t> zeros = PackedBytes(textBytes);
    text.insert(text.end(), zeros.begin(), zeros.end());
    for (int i = 0; i < textChunks; ++i) PutPngChunk(out, "zTXt", text);
    PutPngChunk(out, "IDAT", packed);
    PutPngChunk(out, "IEND", {});
    return out;
}

// The file header and a 40-byte info header before `dataAt`.
std::vector<uint8_t> BmpHeaders(int width, int height, uint32_t dataAt, uint32_t dataBytes, uint16_t bits,
                                uint32_t compression) {
    // 14 bytes of file header and 40 of info header, 54 together. The four zeros at the end leave
    // resolution and palette size unset, which for 8 bits means all 256 colours.
    std::vector<uint8_t> out{'B', 'M'};
    Put32Le(out, dataAt + dataBytes);
    Put32Le(out, 0);
    Put32Le(out, dataAt);
    Put32Le(out, 40);
    Put32Le(out, static_cast<uint32_t>(width));
    Put32Le(out, static_cast<uint32_t>(height));
    Put16Le(out, 1);
    Put16Le(out, bits);
    Put32Le(out, compression);
    Put32Le(out, dataBytes);
    for (int i = 0; i < 4; ++i) Put32Le(out, 0);
    return out;
}

std::vector<uint8_t> PlainBmpBytes(int width, int height) {
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(height);
    std::vector<uint8_t> out = BmpHeaders(width, height, 54, dataBytes, 24, 0);
    out.resize(out.size() + dataBytes, 0x40);
    return out;
}

std::vector<uint8_t> RunLengthBmpBytes(int width) {
    const uint32_t paletteBytes = 256 * 4;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 2; ++y) {
        // A count and a colour index: a width of 200 gives C8 01 for the first row and C8 02 for
        // the second. The width must be 1 to 255, as a count of 0 would start an escape code
        // instead of a run.
        pixels.push_back(static_cast<uint8_t>(width));
        pixels.push_back(static_cast<uint8_t>(y + 1));
        pixels.push_back(0);  // the row's end
        pixels.push_back(0);
    }
    pixels.push_back(0);  // end of the picture
    pixels.push_back(1);
    std::vector<uint8_t> out =
        BmpHeaders(width, 2, 14 + 40 + paletteBytes, static_cast<uint32_t>(pixels.size()), 8, 1);  // RLE8
    // A grey palette, entry i having i in blue, green and red and 0 in the fourth byte. Its 1024
    // bytes put the pixel data at 1078.
    for (uint32_t i = 0; i < 256; ++i) Put32Le(out, i * 0x010101);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}
