#include "platform/image_files.h"

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <png.h>

#include "platform/file_write.h"
#include "decode/jpeg_errors.h"

bool WritePngFile(const std::string& path, const uint32_t* straight, int width, int height, int* writeError) {
    if (writeError) *writeError = 0;
    if (!straight || width <= 0 || height <= 0) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // Encoded in memory first: the file is then replaced whole or not at all.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, straight, 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> bytes(size);
    int ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, straight, 0, nullptr);
    png_image_free(&image);
    FileWriteError error;
    if (ok != 0 &&
        WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), size), &error))
        return true;
    if (writeError) *writeError = error.code;
    return false;
}

// JPEG

namespace {
// Kept free of C++ objects with destructors: longjmp leaves this frame. `row` holds width * 3 bytes.
// The encoded bytes land in *out (the library's allocation, which the caller frees, also after a
// failure).
bool EncodeJpegTo(unsigned char** out, unsigned long* outSize, const uint32_t* pixels, int width, int height,
                  int quality, uint8_t* row) {
    jpeg_compress_struct info;
    JpegError err;
    std::memset(&info, 0, sizeof info);
    info.err = PrepareJpegErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Colour at full resolution: game screens are full of sharp coloured edges that halved
    // chroma would smear.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const uint32_t* src = pixels + static_cast<size_t>(info.next_scanline) * width;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<uint8_t>(src[x] >> 16);
            row[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(src[x]);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
}  // namespace

bool WriteJpegFile(const std::string& path, const uint32_t* pixels, int width, int height, int quality) {
    if (!pixels || width <= 0 || height <= 0 || path.empty()) return false;
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    bool ok = EncodeJpegTo(&encoded, &size, pixels, width, height, quality, row.data());
    ok = ok && WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(encoded), size));
    std::free(encoded);
    return ok;
}
