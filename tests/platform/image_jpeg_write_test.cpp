/*
 * Saves images as JPEG into a temporary folder, reads the files back and decodes them with the
 * image loader, then bounds how far the pixels have moved. The fixture starts graphics before a
 * test, shuts it down after, and owns the folder. MakePicture draws flat areas, hard edges and
 * noise; SaveAndRead and Decode take it through the round trip, and CompareJpeg turns the two
 * pixel arrays into error figures. The tests on failure and replacement also compare folder
 * listings, so a stray file shows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Both sizes are multiples of 8, so the blocks of CompareJpeg cover the picture with no rest: 8
// across and 6 down.
constexpr int kJpegWidth = 64;
constexpr int kJpegHeight = 48;

// Largest difference of the colour channels of two 0xAARRGGBB pixels.
int ChannelError(uint32_t a, uint32_t b) {
    int worst = 0;
    // Alpha is left out. The casts come before the subtraction because an unsigned one would wrap
    // below zero: 0x20 against 0x23 must give 3.
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)));
    return worst;
}

// How far a decoded picture is from the original: the worst channel error inside 8x8 blocks that
// are one colour in the original, the worst anywhere, and the mean channel error.
struct JpegError {
    // When this is 0, flatWorst is 0 too and says nothing, so a bound on flatWorst needs a bound
    // on this as well.
    int flatBlocks = 0;
    int flatWorst = 0;
    int worst = 0;
    double mean = 0;
};

// Both arrays are indexed without a check: callers assert that the sizes match first, and original
// must not be empty, as the mean divides by its size.
JpegError CompareJpeg(const std::vector<uint32_t>& original, const std::vector<uint32_t>& decoded, int width,
                      int height) {
    JpegError e;
    for (int by = 0; by + 8 <= height; by += 8) {
        for (int bx = 0; bx + 8 <= width; bx += 8) {
            const uint32_t first = original[static_cast<size_t>(by) * width + bx];
            bool flat = true;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) flat = flat && original[static_cast<size_t>(y) * width + x] == first;
            // JPEG transforms a block as a whole, so an edge or noise spreads its error over all
            // of it. Only a block of one colour can be held to a tight bound.
            if (!flat) continue;
            ++e.flatBlocks;
            for (int y = by; y < by + 8; ++y)
                for (int x = bx; x < bx + 8; ++x) {
                    const size_t i = static_cast<size_t>(y) * width + x;
                    e.flatWorst = std::max(e.flatWorst, ChannelError(original[i], decoded[i]));
                }
        }
    }
    double sum = 0;
    for (size_t i = 0; i < original.size(); ++i) {
        e.worst = std::max(e.worst, ChannelError(original[i], decoded[i]));
        for (int shift : {0, 8, 16})
            sum += std::abs(static_cast<int>((original[i] >> shift) & 255) -
                            static_cast<int>((decoded[i] >> shift) & 255));
    }
    // The mean is over channels, not pixels: 64 x 48 pixels give 9216 samples.
    e.mean = sum / (3.0 * original.size());
    return e;
}

class JpegWrite : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_EQ(StartGraphics(8, 8), 0); }
    void TearDown() override { ShutdownGraphics(); }

    // Two flat halves whose border falls inside blocks, a coloured box on block lines, and a band
    // of noise so that the quality shows in the file size.
    int MakePicture() {
        const int image = CreateImage(kJpegWidth, kJpegHeight);
        // The fixed seed gives the same noise on each run, so the bounds on error and size are
        // tested against the same picture.
        uint32_t seed = 12345;
        for (int y = 0; y < kJpegHeight; ++y) {
            for (int x = 0; x < kJpegWidth; ++x) {
                // Column 29 lies in the block of columns 24 to 31, which therefore holds both
                // colours and is not flat.
                uint32_t c = x < 29 ? 0xFF2050A0u : 0xFFE0C040u;
                if (x >= 40 && x < 56 && y >= 8 && y < 24) c = 0xFFFF0000u;
                if (y >= 36) {
                    // Unsigned overflow wraps by definition. The colour is taken from bit 8 up, as
                    // the lowest bits of such a generator repeat after a few steps.
                    seed = seed * 1103515245u + 12345u;
                    c = 0xFF000000u | (seed >> 8 & 0xFFFFFFu);
                }
                SetImagePixel(image, x, y, c);
            }
        }
        return image;
    }

    // EXPECT is used because ASSERT needs a function that returns nothing; after a failed save the
    // file is still read. Calls that keep the default name write over the same file.
    std::string SaveAndRead(int image, int quality, const std::string& name = "a.jpg") {
        EXPECT_EQ(SaveImageJpeg(image, folder.file(name), quality), 0) << quality;
        return ReadFileText(folder.file(name));
    }

    // Decodes the bytes through the image loader; empty when it gives no image of the size.
    std::vector<uint32_t> Decode(const std::string& bytes, int width, int height) {
        const int image = LoadImageFromMemory(bytes.data(), bytes.size());
        if (image == -1) return {};
        int w = 0, h = 0;
        GetImageSize(image, w, h);
        // The pixels are fetched before the image is deleted, and the size is checked after, so a
        // wrong size does not leak the handle.
        std::vector<uint32_t> pixels = GetImagePixels(image);
        DeleteImage(image);
        if (w != width || h != height) return {};
        return pixels;
    }

    // Files left in the folder, to see that no temporary file stays behind.
    std::vector<std::string> Entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no set order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
};

TEST_F(JpegWrite, RoundTripStaysClose) {
    const int image = MakePicture();
    const std::vector<uint32_t> original = GetImagePixels(image);
    const std::string bytes = SaveAndRead(image, 95);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    const std::vector<uint32_t> decoded = Decode(bytes, kJpegWidth, kJpegHeight);
    ASSERT_EQ(decoded.size(), original.size());
    for (uint32_t p : decoded) ASSERT_EQ(p >> 24, 255u);
    const JpegError e = CompareJpeg(original, decoded, kJpegWidth, kJpegHeight);
    // The picture has 28 flat blocks: the four block rows above the noise have 8 each, less the
    // one on the border at column 29. The block row at 32 already holds noise from row 36.
    EXPECT_GE(e.flatBlocks, 20);
    EXPECT_LE(e.flatWorst, 3);
    // Quality 90 already breaks both bounds at the edges and in the noise.
    EXPECT_LE(e.worst, 32);
    EXPECT_LE(e.mean, 2.0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.jpg"});
}

// A JPEG has no alpha: what is saved is the image drawn on black.
TEST_F(JpegWrite, TranslucentPixelsAreSavedOverBlack) {
    const int image = CreateImage(24, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) SetImagePixel(image, x, y, x < 8 ? 0xFFFFFFFFu : x < 16 ? 0x80FF8040u : 0u);
    const std::vector<uint32_t> decoded = Decode(SaveAndRead(image, 95), 24, 8);
    ASSERT_EQ(decoded.size(), 24u * 8u);
    // Alpha 0x80 over black halves the channels: FF, 80 and 40 become 80, 40 and 20. Each colour
    // fills one 8-pixel block, so no edge adds to the error.
    const uint32_t expected[] = {0xFFFFFFFFu, 0xFF804020u, 0xFF000000u};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            EXPECT_LE(ChannelError(decoded[static_cast<size_t>(y) * 24 + x], expected[x / 8]), 3)
                << x << "," << y << std::hex << " " << decoded[static_cast<size_t>(y) * 24 + x];
}

TEST_F(JpegWrite, QualityIsHonoured) {
    const int image = MakePicture();
    const std::vector<uint32_t> original = GetImagePixels(image);
    // The start values let the first quality pass; after that each must give a larger file and a
    // smaller mean error than the one before, so the list has to rise.
    size_t lastSize = 0;
    double lastMean = 1e9;
    for (int quality : {20, 60, 95}) {
        const std::string bytes = SaveAndRead(image, quality);
        const std::vector<uint32_t> decoded = Decode(bytes, kJpegWidth, kJpegHeight);
        ASSERT_EQ(decoded.size(), original.size()) << quality;
        const double mean = CompareJpeg(original, decoded, kJpegWidth, kJpegHeight).mean;
        EXPECT_GT(bytes.size(), lastSize) << quality;
        EXPECT_LT(mean, lastMean) << quality;
        lastSize = bytes.size();
        lastMean = mean;
    }
    // Qualities outside 1-100 are held to the range.
    EXPECT_EQ(SaveAndRead(image, 150, "over.jpg"), SaveAndRead(image, 100));
    // These compare whole files, so encoding one picture twice at the same quality must give the
    // same bytes.
    EXPECT_EQ(SaveAndRead(image, -5, "under.jpg"), SaveAndRead(image, 1));
}

TEST_F(JpegWrite, FailuresLeaveNothingBehind) {
    const int image = MakePicture();
    fs::create_directory(folder.file("taken.jpg"));
    // The file inside keeps the folder from being empty, so a plain remove or rename cannot put a
    // picture in its place.
    WriteFileText(folder.file("taken.jpg/inside"), "x");
    struct Case {
        std::string what;
        int image;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"folder missing", image, folder.file("NoFolder/a.jpg")},
        {"a folder is there", image, folder.file("taken.jpg")},
        {"no path", image, ""},
        {"no image", 999, folder.file("b.jpg")},
        {"handle -1", -1, folder.file("c.jpg")},
    };
    // Listed after the setup, so taken.jpg is part of what must stay. The listing does not look
    // into folders, which is why the inner file is read on its own at the end.
    const std::vector<std::string> before = Entries();
    for (const Case& c : cases) {
        EXPECT_EQ(SaveImageJpeg(c.image, c.path, 95), -1) << c.what;
        EXPECT_EQ(Entries(), before) << c.what;
    }
    EXPECT_EQ(ReadFileText(folder.file("taken.jpg/inside")), "x");
}

TEST_F(JpegWrite, ExistingFileIsReplaced) {
    WriteFileText(folder.file("a.jpg"), "old contents");
    const int image = MakePicture();
    const std::string bytes = SaveAndRead(image, 95);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    EXPECT_EQ(Decode(bytes, kJpegWidth, kJpegHeight).size(), static_cast<size_t>(kJpegWidth) * kJpegHeight);
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.jpg"});
}

// The loader refuses a written file cut short anywhere.
TEST_F(JpegWrite, TruncatedFileIsRefused) {
    const std::string bytes = SaveAndRead(MakePicture(), 95);
    // The cuts run from no bytes, through the two-byte start marker alone, to the loss of just the
    // last two bytes, where a JPEG has its end marker.
    for (size_t length : {size_t{0}, size_t{2}, size_t{3}, size_t{20}, bytes.size() / 2, bytes.size() - 2}) {
        const std::string cut = bytes.substr(0, length);
        EXPECT_EQ(LoadImageFromMemory(cut.data(), cut.size()), -1) << length;
    }
}

}  // namespace
