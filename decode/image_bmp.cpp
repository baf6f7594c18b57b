// BMP reader: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit-field masks,
// bottom-up or top-down, with the core and the later info headers.
#include <algorithm>
#include <cstring>

#include "decode/image_decode.h"

namespace {
uint32_t Le16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Extracts a channel under `mask` and scales it to 0-255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Channel(uint32_t m = 0) : mask(m) {
        // A zero mask must stop here, as the loop below would never meet a set bit.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        // The field's largest value: mask 0x7C00 shifts by 10 and leaves 31.
        max = m >> shift;
    }
    uint32_t Get(uint32_t v, uint32_t fallback) const {
        if (!mask) return fallback;
        // Adding half of `max` rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
        return (((v & mask) >> shift) * 255 + max / 2) / max;
    }
};
}  // namespace

bool DecodeBmp(const uint8_t* b, size_t size, DecodedImage& out, int64_t maxPixels) {
    // 26 bytes hold the file header and the smallest info header, which covers the two reads
    // below.
    if (size < 14 + 12 || b[0] != 'B' || b[1] != 'M') return false;
    uint32_t dataOffset = Le32(b + 10);
    uint32_t headerSize = Le32(b + 14);
    if (headerSize < 12 || headerSize > size - 14) return false;
    const uint8_t* h = b + 14;
    int64_t width, height;
    uint32_t bits, compression = 0, paletteCount = 0;
    uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
    size_t paletteEntry = 4;
    // The core header has 16-bit sides, three-byte palette entries and no compression field, so
    // the defaults above stand for the rest.
    if (headerSize == 12) {
        width = Le16(h + 4);
        height = static_cast<int16_t>(Le16(h + 6));
        bits = Le16(h + 10);
        paletteEntry = 3;
    } else {
        if (headerSize < 40) return false;
        width = static_cast<int32_t>(Le32(h + 4));
        height = static_cast<int32_t>(Le32(h + 8));
        bits = Le16(h + 14);
        compression = Le32(h + 16);
        paletteCount = Le32(h + 32);
        if (headerSize >= 52) {
            rMask = Le32(h + 40);
            gMask = Le32(h + 44);
            bMask = Le32(h + 48);
        }
        if (headerSize >= 56) aMask = Le32(h + 52);
    }
    // A negative height marks rows stored top first; in 64 bits even the lowest 32-bit value can
    // be negated.
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        width * height > std::min(maxPixels, kMaxImagePixels))
        return false;
    // 0 plain, 3 bit fields, 6 bit fields with alpha; run-length coding is not read.
    if (compression != 0 && compression != 3 && compression != 6) return false;
    if (compression != 0 && bits != 16 && bits != 32) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;

    // Bit-field masks follow a 40-byte header when they are not inside it.
    if (compression != 0 && headerSize == 40) {
        // Three masks of four bytes, or four with alpha, so the file must reach byte 66 or 70.
        size_t need = 14 + 40 + (compression == 6 ? 16 : 12);
        if (size < need) return false;
        rMask = Le32(h + 40);
        gMask = Le32(h + 44);
        bMask = Le32(h + 48);
        if (compression == 6) aMask = Le32(h + 52);
    }
    // Uncompressed pixels take fixed masks whatever the header held: 5-5-5 for 16 bits, and no
    // alpha, so the fourth byte of a 32-bit pixel is ignored.
    if (compression == 0) {
        aMask = 0;
        if (bits == 16) {
            rMask = 0x7C00;
            gMask = 0x03E0;
            bMask = 0x001F;
        }
        if (bits == 24 || bits == 32) {
            rMask = 0xFF0000;
            gMask = 0xFF00;
            bMask = 0xFF;
        }
    }

    uint32_t palette[256] = {};
    if (bits <= 8) {
        uint32_t maxColors = 1u << bits;
        // Zero stands for a full table, and a larger count is cut to what the pixel's bits can
        // index.
        if (paletteCount == 0 || paletteCount > maxColors) paletteCount = maxColors;
        size_t paletteStart = 14 + headerSize;
        if (paletteStart + paletteCount * paletteEntry > size) return false;
        for (uint32_t i = 0; i < paletteCount; ++i) {
            const uint8_t* e = b + paletteStart + i * paletteEntry;
            palette[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        // An index past the stored colours then draws opaque black.
        for (uint32_t i = paletteCount; i < 256; ++i) palette[i] = 0xFF000000u;
    }

    // Rows are padded to four bytes: three 24-bit pixels are 72 bits, (72 + 31) / 32 = 3 words, 12
    // bytes.
    size_t rowBytes = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap; the pixel loop relies on
    // this check and makes none itself.
    if (dataOffset > size || rowBytes * static_cast<size_t>(height) > size - dataOffset) return false;

    Channel cr(rMask), cg(gMask), cb(bMask), ca(aMask);
    if (!AllocateDecodedPixels(out, width, height, maxPixels)) return false;
    // Many writers leave an alpha mask with every alpha at 0; such a file is meant opaque.
    bool anyAlpha = false;
    for (int y = 0; y < out.height; ++y) {
        // Stored bottom-up, the top row of a ten-row picture is stored row 9.
        const uint8_t* row = b + dataOffset + rowBytes * static_cast<size_t>(topDown ? y : out.height - 1 - y);
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            uint32_t argb;
            if (bits <= 8) {
                size_t bit = static_cast<size_t>(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 starts at bit 4
                // and shifts by 0, the low half of the byte.
                uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                argb = palette[index];
            } else {
                uint32_t v = bits == 16   ? Le16(row + x * 2)
                             : bits == 24 ? (row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16)
                                          : Le32(row + x * 4);
                // Without an alpha mask a pixel is opaque, and a colour without a mask reads as 0.
                argb = ca.Get(v, 255) << 24 | cr.Get(v, 0) << 16 | cg.Get(v, 0) << 8 | cb.Get(v, 0);
            }
            dst[x] = argb;
            anyAlpha |= (argb >> 24) != 0;
        }
    }
    // A second pass, because only the whole picture tells whether alpha was used; premultiplying
    // earlier would lose the colours of a file whose alphas are all 0.
    for (int y = 0; y < out.height; ++y) {
        uint32_t* dst = out.pixels.data() + static_cast<size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) dst[x] = anyAlpha ? PremultiplyPixel(dst[x]) : (dst[x] | 0xFF000000u);
    }
    return true;
}
