/*
 * Builds PNG files in memory, with zlib for packing and checksums. ImagePng turns a player image's
 * pixels into samples, and MakePng lays these out as rows, packs them and wraps them in chunks.
 */
#include "tests/support/png_bytes.h"

#include <zlib.h>

#include "platform/graphics.h"

std::string MakePng(int width, int height, int bits, bool alpha, const std::vector<uint16_t>& samples) {
    // The length counts the data alone, but the checksum covers the type too.
    auto chunk = [](std::string& png, const char* type, const std::string& data) {
        const std::string body = type + data;
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(data.size() >> shift));
        png += body;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>(crc >> shift));
    };
    std::string header;
    for (int v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(v >> shift));
    // Colour type 6 is RGBA, 2 is RGB.
    header += {static_cast<char>(bits), static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
    std::string raw;
    // Counted in samples, not bytes, so rows start right at both depths: width 2 with alpha gives
    // 0, 8, 16.
    const size_t perRow = static_cast<size_t>(width) * (alpha ? 4 : 3);
    for (size_t i = 0; i < samples.size(); ++i) {
        if (i % perRow == 0) raw.push_back('\0');  // no filter
        if (bits == 16) raw.push_back(static_cast<char>(samples[i] >> 8));
        raw.push_back(static_cast<char>(samples[i]));
    }
    std::string packed(compressBound(raw.size()), '\0');
    uLongf packedSize = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    // compress has replaced the capacity in packedSize with the length it wrote.
    packed.resize(packedSize);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    return png;
}

std::string ImagePng(int image) {
    int width = 0, height = 0;
    if (GetImageSize(image, width, height) != 0) return std::string();
    std::vector<uint16_t> samples;
    samples.reserve(static_cast<size_t>(width) * height * 4);
    // Alpha is the top byte of a pixel but comes last in PNG: 0x80FF4020 gives FF, 40, 20, 80.
    for (uint32_t p : GetImagePixels(image))
        for (int shift : {16, 8, 0, 24}) samples.push_back(static_cast<uint16_t>((p >> shift) & 255));
    return MakePng(width, height, 8, true, samples);
}
