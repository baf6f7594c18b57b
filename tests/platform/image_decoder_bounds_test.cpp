// The decoders read only the layouts a game's picture has and within bounds: what lies beyond
// them is refused before its pixels are made, and the layouts within still draw as they should.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image_files.h"
#include "tools/gamedata/picture_writer.h"

namespace {

// Every pixel of the decoded picture, which must be `width` x `height`, is `pixel`.
void ExpectFlat(const std::vector<uint8_t>& bytes, int width, int height, uint32_t pixel) {
    DecodedImage image;
    ASSERT_TRUE(DecodeImageBytes(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    for (uint32_t p : image.pixels) ASSERT_EQ(p, pixel);
}

void ExpectRefused(const std::vector<uint8_t>& bytes) {
    DecodedImage image;
    EXPECT_FALSE(DecodeImageBytes(bytes.data(), bytes.size(), image));
    EXPECT_TRUE(image.pixels.empty());
    EXPECT_EQ(image.fault, ImageLoadFault::Unreadable);
}

TiffDescription Tiff(uint16_t photometric, uint16_t samples, uint16_t extra, uint16_t bits) {
    TiffDescription tiff;
    tiff.width = 13, tiff.height = 7, tiff.rowsPerStrip = 2, tiff.deflate = true, tiff.sampleByte = 0x80;
    tiff.photometric = photometric, tiff.samplesPerPixel = samples, tiff.extraSamples = extra;
    tiff.bitsPerSample = bits;
    return tiff;
}

TEST(ImageDecoderBounds, TiffLayoutsOfAPictureDrawAndOthersAreRefused) {
    struct Case {
        const char* what;
        TiffDescription tiff;
        uint32_t pixel;  // 0: refused
    };
    const Case cases[] = {
        {"grey", Tiff(1, 1, 0, 8), 0xFF808080u},
        {"grey, 16 bits", Tiff(1, 1, 0, 16), 0xFF808080u},
        {"RGB", Tiff(2, 3, 0, 8), 0xFF808080u},
        {"RGB with alpha", Tiff(2, 4, 1, 8), PremultiplyPixel(0x80808080u)},
        {"RGB with two extra samples", Tiff(2, 5, 2, 8), 0},
        {"RGB with 1,021 extra samples", Tiff(2, 1024, 1021, 8), 0},
        {"RGB of 4 bits", Tiff(2, 3, 0, 4), 0},
        {"fewer samples than colours", Tiff(2, 1, 0, 8), 0},
        {"CMYK", Tiff(5, 4, 0, 8), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pixel != 0) ExpectFlat(TiffBytes(c.tiff), 13, 7, c.pixel);
        else ExpectRefused(TiffBytes(c.tiff));
    }
    // One strip of the whole picture, unpacked, read row by row all the same.
    TiffDescription whole = Tiff(1, 1, 0, 8);
    whole.rowsPerStrip = 7, whole.deflate = false;
    ExpectFlat(TiffBytes(whole), 13, 7, 0xFF808080u);
}

// Each scan of a progressive JPEG is a pass over every block: a hundred is far above any
// real picture, so more are refused rather than read for seconds.
TEST(ImageDecoderBounds, JpegScansAreBounded) {
    ExpectFlat(ProgressiveGreyJpegBytes(40, 24, 3), 40, 24, 0xFF808080u);
    ExpectFlat(ProgressiveGreyJpegBytes(40, 24, 99), 40, 24, 0xFF808080u);
    ExpectRefused(ProgressiveGreyJpegBytes(40, 24, 100));
}

// Text chunks before the pixels leave the picture as it is; rows that never come refuse it.
TEST(ImageDecoderBounds, PngTextLeavesThePictureAndMissingRowsRefuseIt) {
    ExpectFlat(PngWithTextBytes(16, 16, 3, 7900000), 16, 16, 0xFF808080u);
    ExpectRefused(PngWithTextBytes(16384, 4096, 0, 0, 0));
    ExpectRefused(PngWithTextBytes(16, 16, 0, 0, 15));
}

TEST(ImageDecoderBounds, BmpRunLengthIsRefused) {
    ExpectFlat(PlainBmpBytes(5, 3), 5, 3, 0xFF404040u);
    ExpectRefused(RunLengthBmpBytes(12));
}

}  // namespace
