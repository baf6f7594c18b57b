#pragma once
// Image file codecs: PNG, JPEG, TIFF and BMP in, PNG and JPEG out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Why bytes gave no image: not an image this player reads (damaged, cut or of another kind),
// larger than the bound asked for, no memory for its pixels, or the window closing (decoders
// give up then; the game is ending and the bytes may be sound).
enum class ImageLoadFault { None, Unreadable, TooLarge, OutOfMemory, Closed };

// Premultiplied 0xAARRGGBB pixels, row by row.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    ImageLoadFault fault = ImageLoadFault::None;  // why decoding failed
};

// Largest side and pixel count accepted from a file, so that a forged header cannot ask for
// gigabytes.
constexpr int kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = 64LL * 1024 * 1024;

// The format is told by the first bytes. False (and `out` empty) for damaged or truncated data,
// for an image of more than `maxPixels` pixels (refused before its pixels are decoded) and when
// memory for the pixels is short.
bool DecodeImageBytes(const void* bytes, size_t size, DecodedImage& out, int64_t maxPixels = kMaxImagePixels);
bool DecodePng(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels = kMaxImagePixels);
bool DecodeJpeg(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels = kMaxImagePixels);
bool DecodeTiff(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels = kMaxImagePixels);
bool DecodeBmp(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels = kMaxImagePixels);
// True once the window is asked to close (its events handed on every tenth of a second): a
// decoder looks between rows and then gives up the picture.
bool ImageDecodeMustStop();
// Sizes `out` to width x height transparent pixels; false when the size is past the limits
// (`maxPixels` and kMaxImageSide) or memory is short, with `out.fault` telling which. Never throws: decoders call it with the
// state of a C library open.
bool AllocateDecodedPixels(DecodedImage& out, int64_t width, int64_t height, int64_t maxPixels);

// Both writers replace the file whole (see WriteFileAtomically): a failed write leaves the old
// file as it was.
// `straight` holds non-premultiplied 0xAARRGGBB pixels. True on success; else `writeError`, when
// given, holds the system's error of the write (0 when the file was never tried).
bool WritePngFile(const std::string& path, const uint32_t* straight, int width, int height, int* writeError = nullptr);
// `pixels` are 0xAARRGGBB whose alpha is ignored, so premultiplied pixels come out as drawn on
// black. Quality 1-100 (the library holds others to the range). True on success.
bool WriteJpegFile(const std::string& path, const uint32_t* pixels, int width, int height, int quality);

uint32_t PremultiplyPixel(uint32_t straight);
uint32_t UnpremultiplyPixel(uint32_t premultiplied);
