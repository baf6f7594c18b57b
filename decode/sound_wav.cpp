/*
 * Finds the samples in a WAV file by walking its RIFF chunks from byte 12: the format chunk is
 * checked and kept, and the data chunk after it completes the layout. Chunk sizes are cut to the
 * bytes present before a chunk is read. A file that fails on the way gives a WavLayout whose `ok`
 * is false.
 */
#include <algorithm>
#include <cstring>

#include "decode/sound_decode.h"

namespace {

// The top byte is widened first, as shifting it by 24 in an int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint16_t kPcm = 1;
constexpr uint16_t kFloat = 3;
constexpr uint16_t kExtensible = 0xFFFE;

bool ReadFormat(const uint8_t* chunk, size_t size, WavLayout& layout) {
    if (size < 16) return false;
    uint16_t tag = U16(chunk);
    if (tag == kExtensible && size >= 26) {
        layout.speakers = U32(chunk + 20);
        tag = U16(chunk + 24);  // the sub-format's first two bytes
    }
    layout.channels = U16(chunk + 2);
    // Capped so that the cast to int cannot turn negative; the range check below then refuses such
    // a rate.
    layout.rate = static_cast<int>(std::min<uint32_t>(U32(chunk + 4), 1u << 30));
    layout.bitsPerSample = U16(chunk + 14);
    layout.isFloat = tag == kFloat;
    if (tag != kPcm && tag != kFloat) return false;
    if (layout.channels < 1 || layout.channels > 8 || layout.rate < 1000 || layout.rate > 384000) return false;
    if (layout.isFloat) return layout.bitsPerSample == 32;
    return layout.bitsPerSample == 8 || layout.bitsPerSample == 16 || layout.bitsPerSample == 24 ||
           layout.bitsPerSample == 32;
}

}  // namespace

WavLayout ReadWavLayout(const uint8_t* bytes, size_t size) {
    WavLayout layout;
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) return layout;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= size) {
        const uint8_t* header = bytes + at;
        const size_t declared = U32(header + 4);
        const size_t body = at + 8;
        const size_t present = std::min(declared, size - body);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!ReadFormat(bytes + body, present, layout)) return WavLayout();
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) return WavLayout();
            // Not zero, since ReadFormat passes only 1 to 8 channels and samples of 8 to 32 bits.
            // For 16-bit stereo it is 4, so 1003 bytes present give a dataSize of 1000.
            const size_t frameBytes = static_cast<size_t>(layout.channels) * (layout.bitsPerSample / 8);
            layout.dataOffset = body;
            layout.dataSize = present / frameBytes * frameBytes;
            layout.ok = true;
            return layout;
        }
        if (declared > size - body) break;  // a chunk running past the end ends the walk
        // Chunks start at even offsets: a 5-byte body moves the walk on by 6.
        at = body + declared + (declared & 1);
    }
    return WavLayout();
}
