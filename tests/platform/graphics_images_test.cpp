/*
 * Checks that image bytes of several kinds decode to the expected ARGB pixels, and that damaged or
 * oversized ones are refused with -1. The builders at the top assemble small BMP, TIFF and JPEG
 * files byte by byte in a std::string, so field positions are known and a test can patch them; PNG
 * bytes come from SaveImagePng or MakePng. The fixture starts graphics before a test and shuts it
 * down afterwards, so image calls belong between the two. Tests pass the bytes to the loaders from
 * memory or through a file, then compare sizes, pixels and return codes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/graphics.h"
#include "tests/support/png_bytes.h"
#include "tests/support/temp_folder.h"

namespace {
// Appends the low 16 bits, least significant byte first, whatever the byte order of the host;
// higher bits of v are dropped.
void Put16(std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v & 255));
    s.push_back(static_cast<char>((v >> 8) & 255));
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
// Overwrites four bytes in place, least significant first, to patch a finished file. The string
// does not grow, so at + 3 must already lie inside it.
void Set32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 255);
}

// A BMP file: `values` are palette indices (up to 8 bits) or the pixel words themselves, row by
// row from the top. Header size 12 is the core header; 40 and 108 carry `masks` (R, G, B, A)
// when compression is 3.
struct BmpLayout {
    int bits = 24;
    int width = 2, height = 2;
    // Is stored as a negative height, which the 12-byte core header branch does not write, so it
    // belongs with headers of 40 bytes or more.
    bool topDown = false;
    uint32_t headerSize = 40;
    uint32_t compression = 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    std::vector<uint32_t> palette;  // 0xRRGGBB
    // Must hold width * height entries, since MakeBmp indexes it without a check.
    std::vector<uint32_t> values;
};

// Writes file header, info header, optional masks, palette and rows in that order. The offset is
// worked out first because the file header states it before the parts it depends on: a plain
// 24-bit file gives 14 + 40 = 54.
std::string MakeBmp(const BmpLayout& b) {
    // Rows are rounded up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    size_t rowBytes = ((static_cast<size_t>(b.width) * b.bits + 31) / 32) * 4;
    // With the 40-byte header the three colour masks follow the header as 12 extra bytes and shift
    // the pixel data; from 108 bytes on they are part of the header itself.
    bool masksAfter = b.compression == 3 && b.headerSize == 40;
    size_t paletteBytes = b.palette.size() * (b.headerSize == 12 ? 3 : 4);
    uint32_t offset = static_cast<uint32_t>(14 + b.headerSize + (masksAfter ? 12 : 0) + paletteBytes);
    std::string s = "BM";
    Put32(s, static_cast<uint32_t>(offset + rowBytes * b.height));
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, b.headerSize);
    if (b.headerSize == 12) {
        Put16(s, b.width);
        Put16(s, b.height);
        Put16(s, 1);
        Put16(s, b.bits);
    } else {
        Put32(s, b.width);
        Put32(s, static_cast<uint32_t>(b.topDown ? -b.height : b.height));
        Put16(s, 1);
        Put16(s, b.bits);
        Put32(s, b.compression);
        Put32(s, static_cast<uint32_t>(rowBytes * b.height));
        Put32(s, 2835);
        Put32(s, 2835);
        Put32(s, static_cast<uint32_t>(b.palette.size()));
        Put32(s, 0);
        if (b.headerSize >= 108) {
            for (uint32_t m : b.masks) Put32(s, m);
            // The fields so far take 40 bytes and the four masks 16, so 56 are written; zeros fill
            // the header to its declared size, 52 of them for 108.
            s.append(b.headerSize - 56, '\0');
        }
        if (masksAfter)
            for (int i = 0; i < 3; ++i) Put32(s, b.masks[i]);
    }
    // Palette entries are stored blue, green, red. The core header uses three bytes for each, the
    // larger headers add a fourth, which is why paletteBytes above depends on the header size.
    for (uint32_t c : b.palette) {
        s.push_back(static_cast<char>(c & 255));
        s.push_back(static_cast<char>((c >> 8) & 255));
        s.push_back(static_cast<char>((c >> 16) & 255));
        if (b.headerSize != 12) s.push_back('\0');
    }
    for (int r = 0; r < b.height; ++r) {
        // The values run from the top row down, so a bottom-up file takes them from the last row
        // first: with height 2, r = 0 writes y = 1.
        int y = b.topDown ? r : b.height - 1 - r;
        std::string row(rowBytes, '\0');
        for (int x = 0; x < b.width; ++x) {
            uint32_t v = b.values[static_cast<size_t>(y) * b.width + x];
            if (b.bits <= 8) {
                size_t bit = static_cast<size_t>(x) * b.bits;
                // The leftmost pixel goes into the highest bits of the byte. With 4 bits, x = 0
                // shifts by 4 and x = 1 by 0; with 1 bit they shift by 7 and 6. An index must fit
                // in the given bits or it spills into its neighbour.
                row[bit / 8] = static_cast<char>(row[bit / 8] | (v << (8 - b.bits - bit % 8)));
            } else {
                for (int k = 0; k < b.bits / 8; ++k)
                    row[x * (b.bits / 8) + k] = static_cast<char>((v >> (8 * k)) & 255);
            }
        }
        s += row;
    }
    return s;
}

// An uncompressed 8-bit grey TIFF, little-endian, one strip.
std::string MakeGreyTiff(int width, int height, const std::vector<uint8_t>& grey) {
    std::string s = "II";
    Put16(s, 42);
    Put32(s, 8);
    // 8 header bytes, a 2-byte entry count, nine 12-byte entries and a 4-byte link to the next
    // directory put the pixels at 122. Adding or removing an entry means changing this count too.
    const uint32_t entries = 9, dataOffset = 8 + 2 + entries * 12 + 4;
    Put16(s, entries);
    auto entry = [&s](uint32_t tag, uint32_t type, uint32_t value) {
        Put16(s, tag);
        Put16(s, type);
        Put32(s, 1);
        // A 16-bit value sits in the first two bytes of the 4-byte value field, so the other two
        // are filled to keep the entry at 12 bytes.
        if (type == 3) Put16(s, value), Put16(s, 0);
        else Put32(s, value);
    };
    // Entries are kept in ascending tag order, as TIFF requires; the damage test also relies on
    // the strip offset being the sixth.
    entry(256, 3, width);
    entry(257, 3, height);
    entry(258, 3, 8);
    entry(259, 3, 1);           // no compression
    entry(262, 3, 1);           // black is zero
    entry(273, 4, dataOffset);  // strip offset
    entry(277, 3, 1);
    entry(278, 3, height);
    entry(279, 4, static_cast<uint32_t>(grey.size()));
    Put32(s, 0);
    s.append(grey.begin(), grey.end());
    return s;
}

// A baseline grey JPEG of one 8x8 block of a single level (128 to 255): unit quantisation, one
// Huffman code for the DC category and one for end-of-block.
std::string MakeFlatJpeg(int level) {
    // The DC coefficient of a flat 8x8 block is 8 times its level after 128 is subtracted. Level
    // 192 gives 512, and the category loop then stops at 10, the number of bits 512 needs.
    int dc = 8 * (level - 128);
    int category = 0;
    while ((1 << category) <= dc) ++category;
    std::string s = "\xFF\xD8";
    // Segments with zero bytes are built with an explicit length, because a plain literal would
    // end at the first zero.
    s += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    s += std::string("\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    std::string counts(16, '\0');
    // One code of length 1 in each table, so both the DC category and end-of-block are coded as a
    // single 0 bit.
    counts[0] = 1;
    s += std::string("\xFF\xC4\x00\x14\x00", 5) + counts + static_cast<char>(category);
    s += std::string("\xFF\xC4\x00\x14\x10", 5) + counts + '\0';
    s += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    // Bits: DC code 0, the category's bits of dc, EOB code 0, padded with ones.
    std::vector<int> bits = {0};
    for (int i = category - 1; i >= 0; --i) bits.push_back((dc >> i) & 1);
    bits.push_back(0);
    while (bits.size() % 8) bits.push_back(1);
    // For level 192 the bits are 0, 1000000000, 0 and four padding ones, which pack into 0x40
    // 0x0F.
    for (size_t i = 0; i < bits.size(); i += 8) {
        int byte = 0;
        for (int k = 0; k < 8; ++k) byte = byte << 1 | bits[i + k];
        s.push_back(static_cast<char>(byte));
        // A 0xFF inside the coded data is followed by a zero byte so that a decoder does not take
        // it for a marker.
        if (byte == 0xFF) s.push_back('\0');
    }
    s += "\xFF\xD9";
    return s;
}

// The folder member is built before SetUp and destroyed after TearDown, so files in it stay
// available while graphics is running. A failed start is fatal, and the test body is then skipped.
class Images : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartGraphics(8, 8), 0); }
    void TearDown() override { ShutdownGraphics(); }
    int Load(const std::string& bytes) { return LoadImageFromMemory(bytes.data(), bytes.size()); }
    // Draws a 3 by 2 image, saves it and returns the file's bytes. Pixels that are not set here
    // keep the value CreateImage gave them. EXPECT is used because ASSERT cannot return from a
    // function with a result.
    std::string SavedPng() {
        int image = CreateImage(3, 2);
        SetImagePixel(image, 0, 0, 0xFFFF0000);
        SetImagePixel(image, 1, 0, 0x8000FF00);
        SetImagePixel(image, 2, 1, 0xFF0000FF);
        EXPECT_EQ(SaveImagePng(image, folder.file("a.png")), 0);
        DeleteImage(image);
        return ReadFileText(folder.file("a.png"));
    }
    TempFolder folder;
};

TEST_F(Images, PngSavedAndReadBack) {
    int image = Load(SavedPng());
    ASSERT_GT(image, 0);
    int w = 0, h = 0;
    GetImageSize(image, w, h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(GetImagePixel(image, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(GetImagePixel(image, 1, 0), 0x8000FF00u);
    // This pixel was not set before saving, so it must come back as fully transparent zero.
    EXPECT_EQ(GetImagePixel(image, 0, 1), 0u);
    EXPECT_EQ(GetImagePixel(image, 2, 1), 0xFF0000FFu);
}

TEST_F(Images, BmpVariants) {
    struct Case {
        const char* name;
        BmpLayout layout;
        std::vector<uint32_t> want;  // straight ARGB, row by row
    };
    const std::vector<uint32_t> rgb4 = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::vector<Case> cases;
    {
        BmpLayout b;
        b.values = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        cases.push_back({"24-bit bottom-up", b, rgb4});
        b.topDown = true;
        cases.push_back({"24-bit top-down", b, rgb4});
        // The layout is reused from case to case, so what the next case must not inherit is reset:
        // the core header needs topDown off again.
        b.headerSize = 12;
        b.topDown = false;
        cases.push_back({"24-bit core header", b, rgb4});
        b = BmpLayout();
        b.width = 3;
        b.height = 1;
        b.values = {0x123456, 0x654321, 0xABCDEF};  // 9-byte rows are padded to 12
        cases.push_back({"24-bit padded row", b, {0xFF123456, 0xFF654321, 0xFFABCDEF}});
    }
    for (int bits : {1, 4, 8}) {
        BmpLayout b;
        b.bits = bits;
        b.palette = {0xFF0000, 0x00FF00};
        b.values = {1, 0, 0, 1};
        // Index 1 is green and 0 is red, so the same four indices must give the same picture at
        // each depth although they are packed differently.
        cases.push_back({"palette", b, {0xFF00FF00, 0xFFFF0000, 0xFFFF0000, 0xFF00FF00}});
    }
    {
        BmpLayout b;
        b.bits = 16;
        b.values = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
        cases.push_back({"16-bit 555", b, rgb4});
        b.compression = 3;
        b.masks[0] = 0xF800, b.masks[1] = 0x07E0, b.masks[2] = 0x001F;
        // The masks give 5, 6 and 5 bits, and a full field must widen to 255: 0xF800 becomes red
        // 0xFF.
        b.values = {0xF800, 0x07E0, 0x001F, 0xFFFF};
        cases.push_back({"16-bit 565 fields", b, rgb4});
        b = BmpLayout();
        b.bits = 32;
        b.values = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        cases.push_back({"32-bit plain ignores the fourth byte", b, rgb4});
        b.headerSize = 108;
        b.compression = 3;
        b.masks[0] = 0xFF0000, b.masks[1] = 0xFF00, b.masks[2] = 0xFF, b.masks[3] = 0xFF000000;
        b.values = {0xFFFF0000, 0x80FFFFFF, 0x000000FF, 0xFFFFFFFF};
        // The third pixel has alpha 0 and blue 0xFF, and is expected as plain 0: the colour of a
        // fully transparent pixel is not kept.
        cases.push_back({"32-bit with alpha", b, {0xFFFF0000, 0x80FFFFFF, 0, 0xFFFFFFFF}});
        b.values = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
        cases.push_back({"alpha mask with all alpha 0 is opaque", b, rgb4});
    }
    for (const Case& c : cases) {
        int image = Load(MakeBmp(c.layout));
        ASSERT_GT(image, 0) << c.name;
        std::vector<uint32_t> got = GetImagePixels(image);
        // Fatal, since the loop below indexes both vectors by the same i.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            // For the half-transparent pixel only the alpha is compared; its colour is left
            // unchecked.
            if ((c.want[i] >> 24) == 0x80) {
                EXPECT_EQ(got[i] >> 24, 0x80u) << c.name;
                continue;
            }
            EXPECT_EQ(got[i], c.want[i]) << c.name << " pixel " << i;
        }
    }
}

TEST_F(Images, TiffAndJpeg) {
    int tiff = Load(MakeGreyTiff(2, 2, {0, 255, 128, 64}));
    ASSERT_GT(tiff, 0);
    EXPECT_EQ(GetImagePixel(tiff, 0, 0), 0xFF000000u);
    EXPECT_EQ(GetImagePixel(tiff, 1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(GetImagePixel(tiff, 0, 1), 0xFF808080u);
    EXPECT_EQ(GetImagePixel(tiff, 1, 1), 0xFF404040u);

    int jpeg = Load(MakeFlatJpeg(192));
    ASSERT_GT(jpeg, 0);
    int w = 0, h = 0;
    GetImageSize(jpeg, w, h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    for (uint32_t p : GetImagePixels(jpeg)) {
        EXPECT_EQ(p >> 24, 255u);
        // One level either way is allowed for rounding in the JPEG decoder.
        EXPECT_NEAR(static_cast<int>(p & 255), 192, 1);
        EXPECT_EQ((p >> 16) & 255, p & 255);
    }
}

// 16-bit samples without gamma information are sRGB, as in every other reader: each file is
// drawn as its 8-bit twin (whose samples are the high bytes), the dark 16448 as 64, not 136.
TEST_F(Images, SixteenBitPngsDrawAsTheirEightBitTwins) {
    const std::vector<uint16_t> eight = {64, 0, 255, 128, 200, 30, 1, 254, 77, 0, 0, 0};
    std::vector<uint16_t> sixteen;
    // Multiplying by 257 repeats the byte in both halves: 64 becomes 16448, or 0x4040, whose high
    // byte is 64 again.
    for (uint16_t v : eight) sixteen.push_back(static_cast<uint16_t>(v * 257));
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        // The twelve samples make three pixels of four channels or four pixels of three.
        const int width = alpha ? 3 : 4;
        const int twin = Load(MakePng(width, 1, 8, alpha, eight));
        const int wide = Load(MakePng(width, 1, 16, alpha, sixteen));
        ASSERT_GT(twin, 0);
        ASSERT_GT(wide, 0);
        EXPECT_EQ(GetImagePixels(wide), GetImagePixels(twin));
        // Equality with the twin would also hold if both were wrong in the same way, so the first
        // red sample is checked against its known value too.
        EXPECT_EQ(GetImagePixel(wide, 0, 0) >> 16 & 255, 64u);
    }
}

// A bound below the general one refuses a larger image of every kind before decoding it, and
// takes one of exactly that many pixels.
TEST_F(Images, PixelBoundRefusesLargerImages) {
    BmpLayout bmp;
    bmp.width = bmp.height = 8;
    bmp.values.assign(64, 0x102030);
    // Each file is 8 by 8, so 64 pixels: a bound of 63 must refuse it and 64 must accept it. The
    // PNG needs 192 samples because it has three per pixel.
    const std::string files[] = {MakePng(8, 8, 8, false, std::vector<uint16_t>(192, 9)), MakeBmp(bmp),
                                 MakeGreyTiff(8, 8, std::vector<uint8_t>(64, 9)), MakeFlatJpeg(200)};
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 4));
        EXPECT_EQ(LoadImageFromMemoryWithin(file.data(), file.size(), 63), -1);
        EXPECT_GT(LoadImageFromMemoryWithin(file.data(), file.size(), 64), 0);
    }
}

TEST_F(Images, DamagedFilesGiveMinusOne) {
    BmpLayout bmp;
    bmp.values = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const std::string good[] = {SavedPng(), MakeBmp(bmp), MakeGreyTiff(2, 2, {1, 2, 3, 4}), MakeFlatJpeg(200)};
    std::vector<std::pair<std::string, std::string>> cases;
    for (const std::string& g : good) {
        ASSERT_GT(Load(g), 0) << "the intact file must load";
        // Cut inside the header, inside the data and just before the end of the data.
        size_t tail = g.substr(0, 4) == "\x89PNG" ? 13 : 3;
        for (size_t n : {size_t(0), size_t(1), size_t(3), size_t(8), size_t(20), g.size() / 2, g.size() - tail})
            cases.push_back({"truncated " + g.substr(1, 3) + " at " + std::to_string(n), g.substr(0, n)});
    }
    // Takes the string by value, so each edit starts from an intact file and spoils one thing.
    auto edit = [](std::string s, const std::function<void(std::string&)>& f) {
        f(s);
        return s;
    };
    const std::string& png = good[0];
    const std::string& b = good[1];
    const std::string& tiff = good[2];
    const std::string& jpeg = good[3];
    // Twenty bytes from the end lies ahead of the 12-byte end chunk and the 4-byte check value
    // before it, so the flip changes chunk data.
    cases.push_back({"png bad crc in data", edit(png, [](std::string& s) { s[s.size() - 20] ^= 0x55; })});
    // The width follows the 8-byte signature and the chunk's length and type, at 16. PNG numbers
    // are big-endian, but zero reads the same either way.
    cases.push_back({"png zero width", edit(png, [](std::string& s) { Set32(s, 16, 0); })});
    cases.push_back({"bmp data offset past end", edit(b, [](std::string& s) { Set32(s, 10, 100000); })});
    cases.push_back({"bmp width huge", edit(b, [](std::string& s) { Set32(s, 18, 0x7FFFFFFF); })});
    // Read as a signed number this is -2.
    cases.push_back({"bmp negative width", edit(b, [](std::string& s) { Set32(s, 18, 0xFFFFFFFE); })});
    cases.push_back({"bmp 7 bits per pixel", edit(b, [](std::string& s) { s[28] = 7; })});
    cases.push_back({"bmp run-length coding", edit(b, [](std::string& s) { Set32(s, 30, 1); })});
    cases.push_back({"bmp header size past end", edit(b, [](std::string& s) { Set32(s, 14, 5000); })});
    cases.push_back({"tiff directory past end", edit(tiff, [](std::string& s) { Set32(s, 4, 90000); })});
    // The directory entries start at 10, the strip offset is entry 5 counted from zero, and its
    // value is 8 bytes into the entry, so the patch lands at 78.
    cases.push_back({"tiff strip past end", edit(tiff, [](std::string& s) { Set32(s, 10 + 5 * 12 + 8, 90000); })});
    cases.push_back({"jpeg zero height",
                     edit(jpeg, [](std::string& s) { s[s.find("\xFF\xC0") + 5] = 0, s[s.find("\xFF\xC0") + 6] = 0; })});
    cases.push_back({"jpeg without components", edit(jpeg, [](std::string& s) { s[s.find("\xFF\xC0") + 9] = 0; })});
    // Its data end at once in the end marker: the library would make a grey picture of 256 MiB.
    cases.push_back({"jpeg of 16384 x 4096 cut short by its end marker", edit(jpeg, [](std::string& s) {
                         s.replace(s.find("\xFF\xC0") + 5, 4, std::string("\x10\x00\x40\x00", 4));
                         // The scan header is 10 bytes including its marker, so the coded data
                         // begin there; they are replaced by the end marker alone.
                         s.replace(s.find("\xFF\xDA") + 10, std::string::npos, "\xFF\xD9");
                     })});
    cases.push_back({"jpeg whose data stop at the end marker", edit(jpeg, [](std::string& s) {
                         // Declares 64 by 64, which is 64 blocks, while the data still hold only
                         // one.
                         s.replace(s.find("\xFF\xC0") + 5, 4, std::string("\x00\x40\x00\x40", 4));
                     })});
    cases.push_back({"unknown kind", "GIF89a......"});
    // Counted after the intact files were loaded, as their handles stay open; the failed loads
    // must add none.
    int before = CountImageHandles();
    for (const auto& [name, bytes] : cases) EXPECT_EQ(Load(bytes), -1) << name;
    EXPECT_EQ(LoadImageFromMemory(nullptr, 10), -1);
    EXPECT_EQ(CountImageHandles(), before);
}

// Reloading keeps the handle and swaps the pixels beneath it. Cells cut from the image must
// follow, so their handles are read again after each successful reload.
TEST_F(Images, ReloadInPlaceKeepsHandlesAndCells) {
    BmpLayout red;
    red.values = {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000};
    BmpLayout green = red;
    green.values = {0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00};
    int image = Load(MakeBmp(red));
    std::vector<int> cells;
    DivideImage(image, 2, 2, cells);
    std::string g = MakeBmp(green);
    ASSERT_EQ(ReloadImageFromMemory(image, g.data(), g.size()), 0);
    EXPECT_EQ(GetImagePixel(image, 0, 0), 0xFF00FF00u);
    // The last cell was cut while the image was red and is not divided again, so green here means
    // it shows the reloaded pixels.
    EXPECT_EQ(GetImagePixel(cells[3], 0, 0), 0xFF00FF00u);
    // Bad bytes leave the old pixels.
    EXPECT_EQ(ReloadImageFromMemory(image, g.data(), 10), -1);
    EXPECT_EQ(GetImagePixel(image, 1, 1), 0xFF00FF00u);
    // A larger image replaces the pixels; the cells are cut to what they covered.
    BmpLayout big;
    big.width = big.height = 4;
    big.values.assign(16, 0x0000FF);
    std::string bb = MakeBmp(big);
    ASSERT_EQ(ReloadImageFromMemory(image, bb.data(), bb.size()), 0);
    int w = 0, h = 0;
    GetImageSize(image, w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(GetImagePixel(cells[3], 0, 0), 0xFF0000FFu);
}

TEST_F(Images, FilesThroughTheFileLayer) {
    BmpLayout pic;
    pic.values = {1, 2, 3, 4};
    WriteFileText(folder.path() / "pic.bmp", MakeBmp(pic));
    int image = LoadImageFile(folder.file("pic.bmp"));
    ASSERT_GT(image, 0);
    // Each pixel has its own value, so a mix-up of rows and columns would show: x = 0, y = 1 is
    // the third value, 3.
    EXPECT_EQ(GetImagePixel(image, 0, 1), 0xFF000003u);
    EXPECT_EQ(LoadImageFile(folder.file("missing.png")), -1);

    // A mask image: bright pixels are 1.
    BmpLayout maskBmp;
    maskBmp.height = 1;
    maskBmp.values = {0xFFFFFF, 0x000000};
    WriteFileText(folder.path() / "mask.bmp", MakeBmp(maskBmp));
    int mask = LoadMaskImage(folder.file("mask.bmp"));
    // Zero is accepted as a mask handle, while the image loads above must give more than zero.
    ASSERT_GE(mask, 0);
    // The mask screen is created before the mask is drawn to it, and use of the mask is switched
    // on before the box; the box then covers the whole 8 by 8 screen.
    ASSERT_EQ(CreateMaskScreen(), 0);
    ASSERT_EQ(DrawMaskImage(3, 3, mask, 0), 0);
    SetMaskUse(true);
    DrawBox(0, 0, 8, 8, 0xFFFFFF, true);
    // The white mask pixel landed at 3,3 as 1 and kept the box out, leaving black; the black one
    // at 4,3 is 0 and let the white through.
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 3, 3), 0xFF000000u);
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 4, 3), 0xFFFFFFFFu);
    // The same mask was accepted with 0 as the last argument, so it is the 2 that must be refused.
    EXPECT_EQ(DrawMaskImage(0, 0, mask, 2), -1);
    EXPECT_EQ(LoadMaskImage(folder.file("missing.bmp")), -1);
}
}  // namespace
