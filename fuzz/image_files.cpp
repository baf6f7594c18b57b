// Picture bytes of any kind: the decoder the first bytes pick (libpng, libjpeg, libtiff or our BMP
// reader) must refuse them or give a picture within the bound, touching no memory outside the
// bytes. Seeds of every kind, written by our own writers, reach deep structure: a progressive
// JPEG, multi-strip TIFFs, a PNG with compressed text, plain and run-length BMPs.
#include "platform/image_files.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/gamedata/picture_writer.h"
#include "fuzz/writer_seeds.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    TiffDescription rgba;
    rgba.width = 24, rgba.height = 20, rgba.photometric = 2, rgba.samplesPerPixel = 4, rgba.extraSamples = 1;
    rgba.rowsPerStrip = 3, rgba.deflate = true;
    TiffDescription grey;
    grey.width = 17, grey.height = 9, grey.rowsPerStrip = 2;
    TiffDescription wide16 = rgba;
    wide16.bitsPerSample = 16, wide16.samplesPerPixel = 3, wide16.extraSamples = 0, wide16.deflate = false;
    AddSeedsToCorpus(*argc, *argv,
                     {PngWithTextBytes(20, 12, 2, 300), PngWithTextBytes(9, 7, 0, 0),
                      ProgressiveGreyJpegBytes(40, 24, 3), TiffBytes(rgba), TiffBytes(grey), TiffBytes(wide16),
                      PlainBmpBytes(13, 5), RunLengthBmpBytes(12)});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DecodedImage image;
    if (!DecodeImageBytes(data, size, image)) {
        if (!image.pixels.empty() || image.width != 0 || image.fault == ImageLoadFault::None) std::abort();
        return 0;
    }
    if (image.width < 1 || image.height < 1 || image.width > kMaxImageSide || image.height > kMaxImageSide ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        std::abort();
    // Premultiplied: no channel above its alpha.
    for (uint32_t p : image.pixels) {
        const uint32_t a = p >> 24;
        if (((p >> 16) & 255) > a || ((p >> 8) & 255) > a || (p & 255) > a) std::abort();
    }
    return 0;
}
