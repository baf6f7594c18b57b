#pragma once
// Image decoders: PNG, JPEG, TIFF and BMP bytes into pixels. They run in the decoder process
// (the player reaches them through platform/decoder_client.h) and, in process, in the fuzz
// targets and the decoders' own tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Why bytes gave no image: not an image this player reads (damaged, cut or of another kind),
// larger than the bound asked for, no memory for its pixels, or the window closing (the game is
// ending and the bytes may be sound).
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
// Sizes `out` to width x height transparent pixels; false when the size is past the limits
// (`maxPixels` and kMaxImageSide) or memory is short, with `out.fault` telling which. Never
// throws: decoders call it with the state of a C library open. `mustStop`, when given, is asked
// between parts of the pixels (the first touch of a quarter gigabyte takes seconds on a busy
// machine), and true gives them up (ImageLoadFault::Closed).
bool AllocateDecodedPixels(DecodedImage& out, int64_t width, int64_t height, int64_t maxPixels,
                           const std::function<bool()>& mustStop = nullptr);

uint32_t PremultiplyPixel(uint32_t straight);
uint32_t UnpremultiplyPixel(uint32_t premultiplied);
