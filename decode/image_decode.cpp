#include "decode/image_decode.h"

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

#include "decode/jpeg_errors.h"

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

// Pixels made between two looks at whether to stop.
constexpr size_t kPixelsMadeAtOnce = size_t{1} << 20;

static bool SizeAcceptable(int64_t w, int64_t h, int64_t maxPixels) {
    return w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= std::min(maxPixels, kMaxImagePixels);
}

// False when memory is short.
static bool ResizeRow(std::vector<uint8_t>& row, size_t size) {
    try {
        row.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool AllocateDecodedPixels(DecodedImage& out, int64_t width, int64_t height, int64_t maxPixels,
                           const std::function<bool()>& mustStop) {
    if (!SizeAcceptable(width, height, maxPixels)) {
        out.fault = ImageLoadFault::TooLarge;
        return false;
    }
    try {
        const size_t pixels = static_cast<size_t>(width * height);
        out.pixels.reserve(pixels);
        for (size_t made = 0; made < pixels;) {
            if (made > 0 && mustStop && mustStop()) {
                out.pixels = std::vector<uint32_t>();
                out.fault = ImageLoadFault::Closed;
                return false;
            }
            made = std::min(pixels, made + kPixelsMadeAtOnce);
            out.pixels.resize(made, 0);
        }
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
    bool ok = false;
    if (!b || size < 4) ok = false;
    else if (size >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) ok = DecodePng(b, size, out, maxPixels);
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

namespace {
struct PngSource {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

void PngRead(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->position) png_error(png, "cut short");
    std::memcpy(data, source->bytes + source->position, length);
    source->position += length;
}

// Errors jump back to the reader's setjmp; a bad file is reported by our result, not on stderr.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

// Only the chunks that make the pixels are read: text, profiles and the rest are skipped unread,
// so no compressed chunk is unpacked and a picture costs what its pixels cost.
void KeepOnlyPixelChunks(png_structp png) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte gamma[] = "gAMA\0sRGB";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, gamma, 2);
}

// Every kind of pixel becomes 8-bit BGRA bytes, which are 0xAARRGGBB words on a little-endian
// machine, in sRGB: a file without gamma information (16-bit ones too) is taken as sRGB, as other
// readers take it. The number of passes.
int SetBgraOutput(png_structp png, png_infop info) {
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return passes;
}

// Rows in file order, each pass over every row; the pixels are made after the first row, so data
// that stop at once take no memory for the whole picture. Kept free of C++
// objects with destructors: an error jumps past this frame.
bool ReadPngPixels(png_structp png, png_infop info, DecodedImage* out, std::vector<uint8_t>* row, int64_t maxPixels) {
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const int passes = SetBgraOutput(png, info);
    if (png_get_rowbytes(png, info) != size_t{width} * 4 || !ResizeRow(*row, size_t{width} * 4)) return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            const bool first = out->pixels.empty();
            png_read_row(png, first ? row->data() : reinterpret_cast<uint8_t*>(&out->pixels[size_t{y} * width]),
                         nullptr);
            if (first && !AllocateDecodedPixels(*out, width, height, maxPixels)) return false;
            if (first) std::memcpy(out->pixels.data(), row->data(), row->size());
        }
    }
    return true;
}

// Kept free of C++ objects with destructors: longjmp leaves this frame.
bool DecodePngInto(const uint8_t* bytes, size_t size, DecodedImage* out, std::vector<uint8_t>* row, int64_t maxPixels) {
    PngSource source{bytes, size, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, PngRead);
    KeepOnlyPixelChunks(png);
    png_read_info(png, info);
    bool ok = SizeAcceptable(png_get_image_width(png, info), png_get_image_height(png, info), maxPixels);
    if (!ok) out->fault = ImageLoadFault::TooLarge;
    ok = ok && ReadPngPixels(png, info, out, row, maxPixels);
    // The chunks after the pixels are read too: a file cut short there is refused.
    if (ok) png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}
}  // namespace

bool DecodePng(const uint8_t* bytes, size_t size, DecodedImage& out, int64_t maxPixels) {
    std::vector<uint8_t> row;
    if (!DecodePngInto(bytes, size, &out, &row, maxPixels)) return false;
    for (uint32_t& p : out.pixels) p = PremultiplyPixel(p);
    return true;
}

// ---- JPEG ------------------------------------------------------------------------------------

namespace {
// Far more scans than any real picture has: each one is a pass over every block of the picture.
constexpr int kMaxJpegScans = 100;

// Called by the library between rows of input and of output, a progressive file's scans among
// them: too many scans end the read.
void JpegProgress(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMaxJpegScans) JpegFail(info);
}

// Kept free of C++ objects with destructors: longjmp leaves this frame.
bool DecodeJpegInto(const uint8_t* bytes, size_t size, DecodedImage* out, std::vector<uint8_t>* row,
                    int64_t maxPixels) {
    jpeg_decompress_struct info;
    JpegError err;
    jpeg_progress_mgr progress;
    std::memset(&info, 0, sizeof info);
    std::memset(&progress, 0, sizeof progress);
    info.err = PrepareJpegErrors(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = JpegProgress;
    info.progress = &progress;
    // A progressive file's coefficients are held whole: no more than the pixels of the largest
    // picture accepted.
    info.mem->max_memory_to_use = static_cast<long>(kMaxImagePixels * 4);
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

namespace {
constexpr int kNoAlpha = 0;

// What a row of the file holds and how it becomes pixels.
struct TiffLayout {
    uint32_t width = 0, height = 0;
    uint16_t photometric = 0, bits = 0, samples = 0;
    uint16_t alpha = kNoAlpha;  // an EXTRASAMPLE_ kind, or kNoAlpha
    bool flipX = false, flipY = false;
    uint16_t* map[3] = {};
    bool map8 = false;  // an old palette of 8-bit values in its 16-bit fields
};

// The lossless kinds painting programs write; no codec that hands the file to another library.
bool TiffCompressionAccepted(uint16_t compression) {
    return compression == COMPRESSION_NONE || compression == COMPRESSION_LZW || compression == COMPRESSION_PACKBITS ||
           compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE;
}

bool TiffBitsAccepted(uint16_t photometric, uint16_t bits) {
    if (photometric == PHOTOMETRIC_RGB) return bits == 8 || bits == 16;
    if (photometric == PHOTOMETRIC_PALETTE) return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

// At most one extra sample, read as alpha where it says so (an unnamed one beside colour too, as
// the files that leave it unnamed mean it).
bool ReadTiffAlpha(TIFF* tif, TiffLayout& layout, uint16_t colours) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds);
    if (layout.samples != colours + count || count > 1) return false;
    if (count == 1 && kinds[0] == EXTRASAMPLE_UNSPECIFIED && layout.samples > 3) layout.alpha = EXTRASAMPLE_ASSOCALPHA;
    else if (count == 1 && kinds[0] != EXTRASAMPLE_UNSPECIFIED) layout.alpha = kinds[0];
    return true;
}

bool ReadTiffPalette(TIFF* tif, TiffLayout& layout) {
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &layout.map[0], &layout.map[1], &layout.map[2])) return false;
    const uint32_t entries = 1u << layout.bits;
    layout.map8 = true;
    for (uint32_t i = 0; i < entries; ++i)
        for (uint16_t* channel : layout.map) layout.map8 = layout.map8 && channel[i] < 256;
    return true;
}

// Only the layouts a game's picture has: grey, palette or RGB samples side by side in strips,
// with at most one alpha, so a row is never more than 8 bytes a pixel.
bool ReadTiffLayout(TIFF* tif, TiffLayout& layout) {
    uint16_t compression = 0, planar = 0, orientation = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &layout.photometric) || TIFFIsTiled(tif))
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // Turned orientations are drawn unturned, flipped as their first side says.
    layout.flipX = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
                   orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
    layout.flipY = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT ||
                   orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
    const uint16_t p = layout.photometric;
    if (p != PHOTOMETRIC_MINISBLACK && p != PHOTOMETRIC_MINISWHITE && p != PHOTOMETRIC_RGB && p != PHOTOMETRIC_PALETTE)
        return false;
    if (!TiffCompressionAccepted(compression) || planar != PLANARCONFIG_CONTIG || !TiffBitsAccepted(p, layout.bits) ||
        !ReadTiffAlpha(tif, layout, p == PHOTOMETRIC_RGB ? 3 : 1))
        return false;
    return p != PHOTOMETRIC_PALETTE || (layout.alpha == kNoAlpha && ReadTiffPalette(tif, layout));
}

// Sample `index` of a row, as it is stored (16-bit ones in this machine's order).
uint32_t TiffSample(const uint8_t* row, uint32_t index, uint16_t bits) {
    if (bits == 8) return row[index];
    if (bits == 16) {
        uint16_t value;
        std::memcpy(&value, row + size_t{index} * 2, 2);
        return value;
    }
    const uint32_t bit = index * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// A sample of 1 to 16 bits as 0-255, rounded as the library's own reader rounds it.
uint32_t TiffLevel(uint32_t value, uint16_t bits) {
    if (bits == 16) return (value * 255 + 32767) / 65535;
    return value * 255 / ((1u << bits) - 1);
}

// Pixel x of a row as premultiplied 0xAARRGGBB.
uint32_t TiffPixel(const TiffLayout& layout, const uint8_t* row, uint32_t x) {
    const uint32_t first = x * layout.samples;
    uint32_t r, g, b;
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        const uint32_t i = TiffSample(row, first, layout.bits);
        const int shift = layout.map8 ? 0 : 8;
        r = layout.map[0][i] >> shift, g = layout.map[1][i] >> shift, b = layout.map[2][i] >> shift;
    } else if (layout.photometric == PHOTOMETRIC_RGB) {
        r = TiffLevel(TiffSample(row, first, layout.bits), layout.bits);
        g = TiffLevel(TiffSample(row, first + 1, layout.bits), layout.bits);
        b = TiffLevel(TiffSample(row, first + 2, layout.bits), layout.bits);
    } else {
        r = g = b = TiffLevel(TiffSample(row, first, layout.bits), layout.bits);
        if (layout.photometric == PHOTOMETRIC_MINISWHITE) r = g = b = 255 - r;
    }
    if (layout.alpha == kNoAlpha) return 0xFF000000u | r << 16 | g << 8 | b;
    const uint32_t a = TiffLevel(TiffSample(row, first + layout.samples - 1, layout.bits), layout.bits);
    if (layout.alpha != EXTRASAMPLE_ASSOCALPHA) {
        auto times = [a](uint32_t c) { return (c * a + 127) / 255; };
        return a << 24 | times(r) << 16 | times(g) << 8 | times(b);
    }
    // Associated colour is kept within its alpha.
    return a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
}

// Row by row, so no strip is ever held unpacked; the pixels are made after the first row, so data that stop at once take no memory for them.
bool ReadTiffRows(TIFF* tif, const TiffLayout& layout, DecodedImage& out, int64_t maxPixels) {
    std::vector<uint8_t> row;
    const tmsize_t rowSize = TIFFScanlineSize(tif);
    if (rowSize <= 0 || static_cast<uint64_t>(rowSize) * 8 < uint64_t{layout.width} * layout.samples * layout.bits ||
        !ResizeRow(row, static_cast<size_t>(rowSize)))
        return false;
    for (uint32_t y = 0; y < layout.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) != 1) return false;
        if (out.pixels.empty() && !AllocateDecodedPixels(out, layout.width, layout.height, maxPixels)) return false;
        uint32_t* target = out.pixels.data() + size_t{layout.flipY ? layout.height - 1 - y : y} * layout.width;
        for (uint32_t x = 0; x < layout.width; ++x)
            target[layout.flipX ? layout.width - 1 - x : x] = TiffPixel(layout, row.data(), x);
    }
    return true;
}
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
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    // No single block of the library's (a directory's tables, a strip's packed bytes) costs more
    // than the file itself, or a few megabytes for a small one.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(std::max<size_t>(size, 16u << 20)));
    TIFF* tif = TIFFClientOpenExt("memory", "rm", &file, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                  TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (!tif) return false;
    TiffLayout layout;
    bool ok = ReadTiffLayout(tif, layout);
    if (ok && !SizeAcceptable(layout.width, layout.height, maxPixels)) {
        out.fault = ImageLoadFault::TooLarge;
        ok = false;
    }
    ok = ok && ReadTiffRows(tif, layout, out, maxPixels);
    TIFFClose(tif);
    return ok;
}
