#pragma once
// Picture files written byte by byte, as plain or as hostile as a test or a fuzz seed wants: a
// progressive JPEG of many scans, TIFFs of any layout sharing one packed strip, PNGs with
// compressed text, plain BMPs and BMPs with run-length data.
#include <cstdint>
#include <vector>

// A flat grey progressive JPEG: one DC scan, then `acScans` scans of every AC coefficient, each
// holding only end-of-band runs (the same scan again and again, as a hostile file repeats it).
std::vector<uint8_t> ProgressiveGreyJpegBytes(int width, int height, int acScans);

// A little-endian TIFF whose strips all point at one block: `rowsPerStrip` rows whose every
// sample byte is `sampleByte`, packed with Deflate or left as they are.
struct TiffDescription {
    uint32_t width = 1, height = 1;
    uint16_t photometric = 1;  // 1 grey, 2 RGB
    uint16_t bitsPerSample = 8;
    uint16_t samplesPerPixel = 1;
    uint16_t extraSamples = 0;  // of them, unassociated alpha when one
    uint32_t rowsPerStrip = 1;
    bool deflate = false;
    uint8_t sampleByte = 0;
};
std::vector<uint8_t> TiffBytes(const TiffDescription& tiff);

// An opaque grey PNG of `width` x `height` whose pixel data hold `rowsHeld` rows (all when
// negative), after `textChunks` zTXt chunks, each one unpacking to `textBytes` bytes.
std::vector<uint8_t> PngWithTextBytes(int width, int height, int textChunks, uint32_t textBytes, int rowsHeld = -1);

// An uncompressed 24-bit BMP of `width` x `height`, every byte of its rows 0x40.
std::vector<uint8_t> PlainBmpBytes(int width, int height);
// An 8-bit BMP of `width` (at most 255) x 2 whose rows are one run-length pair each (RLE8).
std::vector<uint8_t> RunLengthBmpBytes(int width);
