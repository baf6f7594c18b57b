#include "platform/image_files.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include <png.h>
#include <tiffio.h>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/file_write.h"

uint32_t PremultiplyPixel(uint32_t s) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return 0;
    uint32_t r = ((s >> 16) & 255) * a + 127;
    uint32_t g = ((s >> 8) & 255) * a + 127;
    uint32_t b = (s & 255) * a + 127;
    return a << 24 | ((r + (r >> 8)) >> 8) << 16 | ((g + (g >> 8)) >> 8) << 8 | ((b + (b >> 8)) >> 8);
}

uint32_t UnpremultiplyPixel(uint32_t p) {
    uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    auto un = [a](uint32_t c) {
        uint32_t v = (c * 255 + a / 2) / a;
        return v > 255 ? 255u : v;
    };
    return a << 24 | un((p >> 16) & 255) << 16 | un((p >> 8) & 255) << 8 | un(p & 255);
}

static bool SizeAcceptable(int64_t w, int64_t h, int64_t maxPixels) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= std::min(maxPixels, kMaxImagePixels);
}

bool AllocateDecodedPixels(DecodedImage& out, int64_t width, int64_t height, int64_t maxPixels) {
    if (!SizeAcceptable(width, height, maxPixels)) {
        out.fault = ImageLoadFault::TooLarge;
        return false;
    }
    try {
        out.pixels.assign(static_cast<size_t>(width * height), 0);
    } catch (const std::bad_alloc&) {
        out.fault = ImageLoadFault::OutOfMemory;
        return false;
    }
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    return true;
}

bool DecodeImageBytes(const void* data, size_t size, DecodedImage& out, int64_t maxPixels) {
    out = DecodedImage();
    const auto* b = static_cast<const uint8_t*>(data);
    if (!b || size < 4) return false;
    bool ok = false;
    if (size >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) ok = DecodePng(b, size, out, maxPixels);
    else if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) ok = DecodeJpeg(b, size, out, maxPixels);
    else if ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
             (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42))
        ok = DecodeTiff(b, size, out, maxPixels);
    else if (b[0] == 'B' && b[1] == 'M') ok = DecodeBmp(b, size, out, maxPixels);
    if (!ok) {
        const ImageLoadFault fault = out.fault;
        out = DecodedImage();
        out.fault = fault == ImageLoadFault::None ? ImageLoadFault::Unreadable : fault;
    }
    return ok;
}

// ---- PNG -------------------------------------------------------------------------------------

bool DecodePng(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
    if (!AllocateDecodedPixels(out, image.width, image.height, maxPixels)) {
        png_image_free(&image);
        return false;
    }
    // BGRA bytes are 0xAARRGGBB words on a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    // 16-bit samples without gamma information are sRGB as other readers take them, not linear
    // (which would draw them far too bright).
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    for (uint32_t& p : out.pixels) p = PremultiplyPixel(p);
    return true;
}

bool WritePngFile(const std::string& path, const uint32_t* straight, int width, int height) {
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
    return ok != 0 && WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), size));
}

// ---- JPEG ------------------------------------------------------------------------------------

namespace {
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool truncated;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

void JpegMessage(j_common_ptr info, int level) {
    // A file that ends early, or whose data stop at a marker (an end marker among them), is
    // padded by the library; we refuse it instead of showing grey.
    auto* err = reinterpret_cast<JpegError*>(info->err);
    const int code = err->manager.msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) err->truncated = true;
}

// Errors jump back to the caller's setjmp (each reader and writer sets its own); warnings of a
// file that ends early mark it truncated.
jpeg_error_mgr* PrepareJpegErrors(JpegError& err) {
    jpeg_error_mgr* manager = jpeg_std_error(&err.manager);
    err.manager.error_exit = JpegFail;
    err.manager.emit_message = JpegMessage;
    err.truncated = false;
    return manager;
}

bool ResizeRow(std::vector<uint8_t>& row, size_t size) {
    try {
        row.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Kept free of C++ objects with destructors: longjmp leaves this frame.
bool DecodeJpegInto(const uint8_t* bytes, size_t size, DecodedImage* out, std::vector<uint8_t>* row,
                    int64_t maxPixels) {
    jpeg_decompress_struct info;
    JpegError err;
    std::memset(&info, 0, sizeof info);
    info.err = PrepareJpegErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || err.truncated ||
        !SizeAcceptable(info.image_width, info.image_height, maxPixels)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_RGB;
    // A progressive file is read whole here: one cut short is refused before its pixels are made.
    jpeg_start_decompress(&info);
    if (info.output_components != 3 || err.truncated ||
        !SizeAcceptable(info.output_width, info.output_height, maxPixels) ||
        !ResizeRow(*row, static_cast<size_t>(info.output_width) * 3)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height && !err.truncated) {
        JSAMPROW rows[1] = {row->data()};
        unsigned y = info.output_scanline;
        if (jpeg_read_scanlines(&info, rows, 1) != 1 || err.truncated) break;
        // Made after the first row: data that stop at once take no memory for the whole picture.
        if (out->pixels.empty() && !AllocateDecodedPixels(*out, info.output_width, info.output_height, maxPixels)) {
            jpeg_destroy_decompress(&info);
            return false;
        }
        uint32_t* dst = out->pixels.data() + static_cast<size_t>(y) * out->width;
        const uint8_t* src = row->data();
        for (int x = 0; x < out->width; ++x, src += 3)
            dst[x] = 0xFF000000u | uint32_t(src[0]) << 16 | uint32_t(src[1]) << 8 | src[2];
    }
    bool complete = info.output_scanline == info.output_height && !err.truncated;
    if (complete) jpeg_finish_decompress(&info);
    complete = complete && !err.truncated;
    jpeg_destroy_decompress(&info);
    return complete;
}
}  // namespace

bool DecodeJpeg(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels) {
    std::vector<uint8_t> row;
    return DecodeJpegInto(bytes, size, &out, &row, maxPixels);
}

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

// ---- TIFF ------------------------------------------------------------------------------------

namespace {
struct MemoryFile {
    const uint8_t* data;
    toff_t size;
    toff_t position;
};

tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t count) {
    auto* f = static_cast<MemoryFile*>(h);
    if (count <= 0 || f->position >= f->size) return 0;
    toff_t n = std::min<toff_t>(static_cast<toff_t>(count), f->size - f->position);
    std::memcpy(buffer, f->data + f->position, n);
    f->position += n;
    return static_cast<tsize_t>(n);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return -1; }
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* f = static_cast<MemoryFile*>(h);
    toff_t base = whence == SEEK_CUR ? f->position : whence == SEEK_END ? f->size : 0;
    toff_t target = base + offset;
    if (target > f->size) target = f->size;
    f->position = target;
    return target;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<MemoryFile*>(h)->size; }
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}
}  // namespace

bool DecodeTiff(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels) {
    static const bool quiet = [] {
        // The library's messages go to stderr by default; a bad file is reported by our result.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        return true;
    }();
    (void)quiet;
    MemoryFile file{bytes, static_cast<toff_t>(size), 0};
    TIFF* tif =
        TIFFClientOpen("memory", "rm", &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
    if (!tif) return false;
    uint32_t w = 0, h = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    bool ok = AllocateDecodedPixels(out, w, h, maxPixels);
    if (ok) {
        ok = TIFFReadRGBAImageOriented(tif, w, h, out.pixels.data(), ORIENTATION_TOPLEFT, 1) != 0;
    }
    TIFFClose(tif);
    if (!ok) return false;
    // The library gives 0xAABBGGRR with alpha already associated; channels are kept within alpha.
    for (uint32_t& p : out.pixels) {
        uint32_t a = p >> 24;
        uint32_t r = std::min(p & 255, a), g = std::min((p >> 8) & 255, a), b = std::min((p >> 16) & 255, a);
        p = a << 24 | r << 16 | g << 8 | b;
    }
    return true;
}
