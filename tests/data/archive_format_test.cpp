// Archive codecs and key derivation, checked against byte sequences worked out by hand.
#include "data/archive_format.h"

#include <gtest/gtest.h>

#include <random>

#include "tools/gamedata/archive_writer.h"
#include "tests/support/byte_lists.h"

namespace {

// Decodes in two passes: a null destination asks for the decoded size, then a buffer of exactly
// that size is filled. A failure, a size above 1 MiB or a second result that differs returns the
// single byte 0xEE, so the comparison fails with a visible value. The cap keeps a wrong size from
// causing a huge allocation.
std::vector<uint8_t> Lz(const std::vector<uint8_t>& stream) {
    int64_t size = LzDecode(stream.data(), stream.size(), nullptr, 0);
    if (size < 0 || size > 1 << 20) return {0xEE};
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (LzDecode(stream.data(), stream.size(), out.data(), out.size()) != size) return {0xEE};
    return out;
}

// Same two passes as Lz, with a cap of 16 MiB.
std::vector<uint8_t> Huffman(const std::vector<uint8_t>& stream) {
    int64_t size = HuffmanDecode(stream.data(), stream.size(), nullptr, 0);
    if (size < 0 || size > 1 << 24) return {0xEE};
    std::vector<uint8_t> out(static_cast<size_t>(size));
    if (HuffmanDecode(stream.data(), stream.size(), out.data(), out.size()) != size) return {0xEE};
    return out;
}

TEST(ArchiveKey, DerivedFromCrcOfEvenAndOddBytes) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // This is the published check value of CRC-32 for these nine digits, which shows which CRC
    // variant is used.
    EXPECT_EQ(Crc32(check, sizeof check), 0xCBF43926u);
    // Even bytes "123456789", odd bytes "abcdefghi".
    EXPECT_EQ(CreateArchiveKey("1a2b3c4d5e6f7g8h9i"), (ArchiveKey{0x26, 0x39, 0xF4, 0xCB, 0xAF, 0x88, 0xA9}));
    EXPECT_EQ(CreateArchiveKey("QPMWKTRVA.TXT"), (ArchiveKey{0xF4, 0x60, 0xA6, 0x26, 0x92, 0xA0, 0x96}));
}

TEST(ArchiveKey, ShortTextsTakeTheDefaultPad) {
    const ArchiveKey pad{0x5E, 0x0F, 0x5F, 0xBC, 0x1A, 0x84, 0x65};
    EXPECT_EQ(CreateArchiveKey(""), pad);
    EXPECT_EQ(CreateArchiveKey(kArchiveDefaultKeyPad), pad);
    // Texts shorter than four characters get the pad appended before the key is derived. "abc"
    // therefore matches the padded text written out, while "abcd" is long enough to be used as it
    // is.
    EXPECT_EQ(CreateArchiveKey("abc"), CreateArchiveKey("abcQPMWKTRV"));
    EXPECT_NE(CreateArchiveKey("abcd"), CreateArchiveKey("abcdQPMWKTRV"));
    // The length argument cuts the text first, so "abcdefgh" at length 2 counts as short and is
    // padded.
    EXPECT_EQ(CreateArchiveKey("abcdefgh", 2), CreateArchiveKey("abQPMWKTRV"));
}

TEST(ArchiveCipher, KeyIndexFollowsThePosition) {
    // Each key byte has a different single bit, so an index that is off by one cannot give a
    // matching byte.
    const ArchiveKey key{1, 2, 4, 8, 16, 32, 64};
    // Long enough to take the word-wide path; every byte must match the plain rule.
    for (uint64_t position : {0ull, 3ull, 6ull, 1000000007ull}) {
        // XOR over zeros leaves the bare key stream, which can be compared with key[(position + i)
        // % 7]. Position 1000000007 starts at index 6.
        std::vector<uint8_t> bytes(200, 0);
        XorArchiveData(bytes.data(), bytes.size(), position, key);
        for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], key[(position + i) % 7]) << position << " " << i;
        // The same call at the same position undoes the first one, so one function both encrypts
        // and decrypts.
        XorArchiveData(bytes.data(), bytes.size(), position, key);
        EXPECT_EQ(bytes, std::vector<uint8_t>(200, 0));
    }
}

// The name is upper-cased and filled with zeros to a multiple of four bytes. "A.TXT" has five, so
// it becomes eight bytes, or two units; the sum adds up the byte values. The code page decides
// which bytes belong to double-byte characters.
TEST(ArchiveNames, SearchFormIsUpperCasePaddedWithSum) {
    ArchiveSearchName name = MakeArchiveSearchName("a.txt", 65001);
    // The explicit length keeps the zeros, which would otherwise end the string.
    EXPECT_EQ(name.bytes, std::string("A.TXT\0\0\0", 8));
    EXPECT_EQ(name.units, 2);
    EXPECT_EQ(name.sum, 0x41 + 0x2E + 0x54 + 0x58 + 0x54);
    // A multiple of four still gets a whole unit of zeros.
    EXPECT_EQ(MakeArchiveSearchName("abcd", 65001).bytes, std::string("ABCD\0\0\0\0", 8));
    // The trail byte of a double-byte character (0x83 0x61) is not a letter.
    EXPECT_EQ(MakeArchiveSearchName("\x83\x61z", 932).bytes, std::string("\x83\x61Z\0", 4));
    // A code page it does not accept becomes 932.
    EXPECT_EQ(NormalizeArchiveCodePage(1234), 932u);
    EXPECT_EQ(NormalizeArchiveCodePage(65001), 65001u);
}

// A stream starts with the decoded size and the coded size, four bytes each with the lowest first,
// then the escape byte. The coded size includes these nine bytes. Other bytes are literals; after
// an escape comes a code with length - 4 in its upper five bits, bit 2 for an extra length byte,
// and the distance width in the low two. 0x40 is 8 + 4 = 12 bytes, and the distance byte 1 means 2
// back.
TEST(LzDecode, HandWrittenStreams) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        std::string expected;
    };
    // A distance may be shorter than the match, so the copy has to run byte by byte from the
    // start. In the last case code 0x04 asks for the extra byte 3, worth 3 * 32 = 96; with 0 + 4
    // that makes 100, plus the literal r.
    const std::vector<Case> cases = {
        {"match of 12 at distance 2", {14, 0, 0, 0, 14, 0, 0, 0, 0xFF, 'a', 'b', 0xFF, 0x40, 0x01}, "ababababababab"},
        {"escape byte stored twice", {3, 0, 0, 0, 13, 0, 0, 0, 'a', 'x', 'a', 'a', 'y'}, "xay"},
        {"code at or above the escape is stored one higher",
         {7, 0, 0, 0, 13, 0, 0, 0, 0x10, 'z', 0x10, 0x11, 0x00},
         "zzzzzzz"},
        {"distance 1 length 10 repeats the last byte",
         {11, 0, 0, 0, 13, 0, 0, 0, 0xFF, 'q', 0xFF, 0x30, 0x00},
         "qqqqqqqqqqq"},
        {"extra length byte", {101, 0, 0, 0, 14, 0, 0, 0, 0xFF, 'r', 0xFF, 0x04, 0x03, 0x00}, std::string(101, 'r')},
    };
    for (const Case& c : cases) EXPECT_EQ(Lz(c.stream), TextBytes(c.expected)) << c.what;

    // A two-byte distance: 300 bytes back.
    std::vector<uint8_t> stream = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
    // The letters never equal the escape 0xFF, so they need no doubling. Both sizes start as zeros
    // and are filled in once the stream is complete.
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        stream.push_back(static_cast<uint8_t>('A' + i % 26));
        expected.push_back(static_cast<char>('A' + i % 26));
    }
    stream.insert(stream.end(), {0xFF, 0x01, 0x2B, 0x01});  // length 4, distance 299 + 1
    // The match begins at output position 300 and reaches back 300, so it copies the first four
    // letters.
    expected += expected.substr(0, 4);
    // The decoded size is 304, stored as 0x30 0x01, and the coded size is 9 + 300 + 4 = 313,
    // stored as 0x39 0x01.
    stream[0] = static_cast<uint8_t>(expected.size());
    stream[1] = static_cast<uint8_t>(expected.size() >> 8);
    stream[4] = static_cast<uint8_t>(stream.size());
    stream[5] = static_cast<uint8_t>(stream.size() >> 8);
    EXPECT_EQ(Lz(stream), TextBytes(expected));
}

TEST(LzDecode, DamagedStreamsFailCleanly) {
    const std::vector<uint8_t> good = {14, 0, 0, 0, 14, 0, 0, 0, 0xFF, 'a', 'b', 0xFF, 0x40, 0x01};
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
    };
    // Returns a copy of the good stream with one byte changed, so each case has a single cause of
    // failure. Byte 0 belongs to the decoded size, byte 4 to the coded size, byte 12 is the match
    // code and byte 13 its distance.
    auto with = [&](size_t at, uint8_t value) {
        auto s = good;
        s[at] = value;
        return s;
    };
    const std::vector<Case> cases = {
        {"shorter than its head", {1, 0, 0}},
        {"coded size beyond the bytes", with(4, 40)},
        {"coded size below the head", with(4, 3)},
        {"distance reaching before the output", with(13, 0x05)},
        {"distance field width 3", with(12, 0x43)},
        {"decoded size smaller than the output", with(0, 5)},
        {"decoded size larger than the output", with(0, 20)},
        {"escape at the very end", {1, 0, 0, 0, 10, 0, 0, 0, 0xFF, 0xFF}},
        {"extra length byte cut off", {1, 0, 0, 0, 12, 0, 0, 0, 0xFF, 'a', 0xFF, 0x04}},
    };
    for (const Case& c : cases) {
        // With 64 bytes the destination has room for the sizes used here, so a failure comes from
        // the stream and not from a lack of space.
        std::vector<uint8_t> out(64);
        EXPECT_EQ(LzDecode(c.stream.data(), c.stream.size(), out.data(), out.size()), -1) << c.what;
    }
    std::vector<uint8_t> small(4);
    EXPECT_EQ(LzDecode(good.data(), good.size(), small.data(), small.size()), -1) << "destination too small";
}

TEST(HuffmanDecode, AllZeroWeightsGiveEightBitCodes) {
    // Header: a = 1 and the 2-bit size 3; b = 0 and a 1-bit coded size; 256 zero weights of
    // 6 bits each: 1,551 bits, so the code starts at byte 194. Equal weights pair up in number
    // order, so each code is the byte value's bits from the top, read from bit 0 of the stream.
    std::vector<uint8_t> stream(194, 0);
    // Header fields are read from the top bit of a byte: 0x07 is 000001 followed by 11, so a is 1,
    // the size field has a + 1 = 2 bits, and it holds 3.
    stream[0] = 0x07;
    // The letter A is 01000001 from the top; written from bit 0 upward, the same bits make the
    // byte 0x82.
    stream.insert(stream.end(), {0x82, 0x42, 0xC2});
    EXPECT_EQ(Huffman(stream), TextBytes("ABC"));

    std::vector<uint8_t> cut(stream.begin(), stream.end() - 1);
    std::vector<uint8_t> out(3);
    EXPECT_EQ(HuffmanDecode(cut.data(), cut.size(), out.data(), out.size()), -1) << "code stream cut short";
    // Even the size query fails here, so it needs the whole 194-byte header and not just the size
    // field at its start.
    std::vector<uint8_t> headerOnly(stream.begin(), stream.begin() + 100);
    EXPECT_EQ(HuffmanDecode(headerOnly.data(), headerOnly.size(), nullptr, 0), -1) << "header cut short";
}

TEST(Codecs, WriterStreamsRoundTrip) {
    // The fixed seed repeats the same bytes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::vector<std::vector<uint8_t>> inputs = {
        {},
        TextBytes("a"),
        std::vector<uint8_t>(5000, 'x'),
        TextBytes("the quick brown fox jumps over the lazy dog, the quick brown fox")};
    std::vector<uint8_t> noise(70000);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    inputs.push_back(noise);
    std::vector<uint8_t> text;
    for (int i = 0; i < 20000; ++i) text.push_back(static_cast<uint8_t>("abcdefgh"[random() % 8]));
    inputs.push_back(text);
    std::vector<uint8_t> runs;  // long matches need the extra length byte and wide distances
    // The first 100000 bytes are noise; after that each byte repeats the one 99999 places earlier.
    // The stored distance, 99998, does not fit in two bytes and needs the widest field.
    for (int i = 0; i < 300000; ++i) runs.push_back(static_cast<uint8_t>(i < 100000 ? random() : runs[i - 99999]));
    inputs.push_back(runs);
    for (const auto& input : inputs) {
        EXPECT_EQ(Lz(LzEncode(input.data(), input.size())), input) << input.size();
        EXPECT_EQ(Huffman(HuffmanEncode(input.data(), input.size())), input) << input.size();
    }
    // Two thirds of the data is one long repeat, so the result must fall below half.
    EXPECT_LT(LzEncode(runs.data(), runs.size()).size(), runs.size() / 2);
    // Eight letters of about equal frequency need some three bits each instead of eight, which is
    // well under half.
    EXPECT_LT(HuffmanEncode(text.data(), text.size()).size(), text.size() / 2);
}

TEST(ArchiveRecords, EncodeAndDecodeAgree) {
    ArchiveHeader h;
    h.tablesSize = 0x01020304;
    h.dataOffset = 64;
    // Eight different byte values make a swapped or shifted byte show up: the lowest, 0x88, is
    // expected at offset 16 and the highest, 0x11, at 23.
    h.tablesOffset = 0x1122334455667788ull;
    h.fileTableOffset = 9;
    h.directoryTableOffset = 10;
    h.codePage = 932;
    h.flags = (314u << 16) | 3;
    h.huffmanSpanKb = 4;
    uint8_t bytes[64];
    EncodeArchiveHeader(h, bytes);
    EXPECT_EQ(bytes[0], 'D');
    EXPECT_EQ(bytes[1], 'X');
    // The version was not set above, so this is the default of ArchiveHeader.
    EXPECT_EQ(bytes[2], 8);
    EXPECT_EQ(bytes[16], 0x88);
    EXPECT_EQ(bytes[23], 0x11);
    EXPECT_EQ(bytes[46], 0x3A);  // 314 = 0x013A in the high half of the flags
    EXPECT_EQ(bytes[48], 4);
    ArchiveHeader back = DecodeArchiveHeader(bytes);
    EXPECT_EQ(back.tablesOffset, h.tablesOffset);
    EXPECT_EQ(back.flags, h.flags);
    EXPECT_EQ(back.codePage, 932u);
}

}  // namespace
