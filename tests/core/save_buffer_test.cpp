/*
 * Exercises the one global save buffer in its three states: measuring, writing and reading. A
 * writing pass repeats the same calls as the measuring pass, which only advances the position to
 * learn the size. Reads are bounded by the size given at the start; one that does not fit returns
 * false, raises the overrun flag and leaves the position alone. Since the tests share the buffer,
 * each must begin its own pass before relying on its state.
 */
#include "core/save_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/save_buffer_io.h"
#include "core/text_conversion.h"
#include "tests/save/save_bytes.h"

namespace {

// Text lengths count the closing zero, so "ab" is stored with 3 and an empty text with 1. The
// three text forms differ in the width of that length: one, two or four bytes.
TEST(SaveBuffer, WritersStoreLittleEndianItemsAndTextsWithTheirZero) {
    std::vector<uint8_t> image = WriteTwoPasses([] {
        g_SaveBuffer.WriteByte(0xAB);
        g_SaveBuffer.WriteShort(-2);
        g_SaveBuffer.WriteInt(0x12345678);
        g_SaveBuffer.WriteText8("ab");
        g_SaveBuffer.WriteText16("");
        g_SaveBuffer.WriteText32("xyz");
    });
    std::vector<uint8_t> expected = {0xAB, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12,      // byte, short, int
                                     3,    'a',  'b',  0,                           // text8
                                     1,    0,    0,                                 // empty text16
                                     4,    0,    0,    0,    'x',  'y',  'z',  0};  // text32
    EXPECT_EQ(image, expected);
}

TEST(SaveBuffer, MeasuringStoresNothingAndWritingGetsSpareZeroBytes) {
    g_SaveBuffer = SaveBuffer();  // no bytes left by an earlier read
    g_SaveBuffer.BeginMeasure();
    g_SaveBuffer.WriteInt(7);
    g_SaveBuffer.WriteText32("abc");
    // Four bytes for the integer, four for the text's length, then "abc" and its zero: 12.
    EXPECT_EQ(g_SaveBuffer.position, 12);
    EXPECT_TRUE(g_SaveBuffer.data.empty());
    g_SaveBuffer.Release();  // a measuring pass keeps the position for the writing pass
    EXPECT_EQ(g_SaveBuffer.position, 12);
    g_SaveBuffer.BeginWrite(12);
    // The 12 bytes asked for plus 100 spare ones.
    EXPECT_EQ(g_SaveBuffer.data.size(), 112u);
    EXPECT_EQ(g_SaveBuffer.position, 0);
    g_SaveBuffer.Release();
    EXPECT_TRUE(g_SaveBuffer.data.empty());
}

TEST(SaveBuffer, EmptyTextsReadBackEmptyInEveryForm) {
    BeginReading(SaveBytes().Text8("").Text16("").Text32("").bytes);
    // Starting from "x" shows that reading an empty text clears the string instead of leaving it
    // as it was.
    std::string a = "x", b = "x", c = "x";
    EXPECT_TRUE(g_SaveBuffer.ReadText8(a));
    EXPECT_TRUE(g_SaveBuffer.ReadText16(b));
    EXPECT_TRUE(g_SaveBuffer.ReadText32(c));
    EXPECT_EQ(a + b + c, "");
    // Each form takes its length field plus one zero byte: 1+1, 2+1 and 4+1.
    EXPECT_EQ(g_SaveBuffer.position, 2 + 3 + 5);
    EXPECT_EQ(g_SaveBuffer.overrun, 0);
}

// Each read is given exactly its bytes and then one byte too few.
TEST(SaveBuffer, ReadEndingAtTheSizeSucceedsAndOneFurtherFailsWithoutMoving) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool (*read)();
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"byte", {1}, [] { uint8_t v; return g_SaveBuffer.ReadByte(v); }},
        {"short", {1, 2}, [] { int16_t v; return g_SaveBuffer.ReadShort(v); }},
        {"int", {1, 2, 3, 4}, [] { int32_t v; return g_SaveBuffer.ReadInt(v); }},
        {"text8", SaveBytes().Text8("ab").bytes, [] { std::string t; return g_SaveBuffer.ReadText8(t); }},
        {"text16", SaveBytes().Text16("ab").bytes, [] { std::string t; return g_SaveBuffer.ReadText16(t); }},
        {"text32", SaveBytes().Text32("ab").bytes, [] { std::string t; return g_SaveBuffer.ReadText32(t); }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading byte puts the start at 1, so a failed read that reset the position to 0
        // would be noticed.
        std::vector<uint8_t> padded = {9};
        padded.insert(padded.end(), c.bytes.begin(), c.bytes.end());
        BeginReading(padded);
        g_SaveBuffer.Skip(1);
        EXPECT_TRUE(c.read());
        EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
        EXPECT_EQ(g_SaveBuffer.overrun, 0);

        // The vector keeps all its bytes and only the declared size is one short, so the reader
        // must go by that size. For a text the length can still be read, but the position has to
        // return to 1, in front of it.
        g_SaveBuffer.BeginRead(padded, static_cast<int32_t>(padded.size()) - 1);
        g_SaveBuffer.Skip(1);
        EXPECT_FALSE(c.read());
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_EQ(g_SaveBuffer.position, 1);
    }
}

TEST(SaveBuffer, DamagedTextLengthsFailAsOverrun) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool sixteen;
    };
    // With 0x7FFFFFFF, adding the length to the position 4 would overflow a signed 32-bit number,
    // so a bounds check built on that sum could let it pass.
    const std::vector<Case> cases = {
        {"negative text16", SaveBytes().I16(-3).Raw("abcdef").bytes, true},
        {"negative text32", SaveBytes().I32(-1).Raw("abcdef").bytes, false},
        {"text32 beyond the end", SaveBytes().I32(0x7FFFFFFF).Raw("ab").bytes, false},
        {"text16 beyond the end", SaveBytes().I16(9).Raw("ab").bytes, true},
        // Every writer counts the zero: a length of 0 is damage, not an empty text.
        {"zero text16", SaveBytes().I16(0).Raw("ab").bytes, true},
        {"zero text32", SaveBytes().I32(0).Raw("ab").bytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BeginReading(c.bytes);
        std::string text = "kept?";
        EXPECT_FALSE(c.sixteen ? g_SaveBuffer.ReadText16(text) : g_SaveBuffer.ReadText32(text));
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_EQ(g_SaveBuffer.position, 0);
        // A failed read empties the text, so no earlier content can be taken for loaded data.
        EXPECT_TRUE(text.empty());
    }
}

TEST(SaveBuffer, TextWithoutZeroEndsWithItsField) {
    BeginReading(SaveBytes().I32(3).Raw("abc").U8(7).bytes);
    std::string text;
    ASSERT_TRUE(g_SaveBuffer.ReadText32(text));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(g_SaveBuffer.position, 7);
    // The width is that of the stored field, here the 3 bytes of "abc"; the 7 after it belongs to
    // the next item.
    EXPECT_EQ(g_SaveBuffer.lastWidth, 3);
}

// The limits follow from the length fields, which count the zero: 255 leaves 254 letters and 32767
// leaves 32766. Uncut, 301 would wrap to 45 in one byte. In the third text 32765 letters leave
// room for one byte, but the next character needs three in UTF-8, so it is dropped.
TEST(SaveBuffer, OverlongTextsAreCutSoThatTheReaderAgrees) {
    const std::string long8(300, 'a');
    const std::string long16(40000, 'b');
    // A character that would stand across the limit is left out whole.
    const std::string wide16 = std::string(32765, 'c') + "あい";
    std::vector<uint8_t> image = WriteTwoPasses([&] {
        g_SaveBuffer.WriteText8(long8);
        g_SaveBuffer.WriteText16(long16);
        g_SaveBuffer.WriteText16(wide16);
    });
    BeginReading(image);
    std::string a, b, c;
    ASSERT_TRUE(g_SaveBuffer.ReadText8(a));
    ASSERT_TRUE(g_SaveBuffer.ReadText16(b));
    ASSERT_TRUE(g_SaveBuffer.ReadText16(c));
    EXPECT_EQ(a, std::string(254, 'a'));
    EXPECT_EQ(b, std::string(32766, 'b'));
    EXPECT_EQ(c, std::string(32765, 'c'));
    // Ending exactly at the size shows that every stored length matches the bytes written after
    // it.
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
}

TEST(SaveBuffer, CodePageImageTextsAreConvertedExceptText8) {
    SetGameCharset(0);
    // "あ" in code page 932, an internal text code (0x01, 3, code 5), then "い".
    const std::string stored = std::string("\x82\xA0", 2) + std::string("\x01\x02\x05", 3) + "\x82\xA2";
    // The last argument marks the image as code page text. The stored text is 7 bytes plus its
    // zero, hence the 8 in the positions below, which count stored bytes and not the longer
    // converted ones.
    BeginReading(SaveBytes().Text16(stored).Text32(stored).Text8(stored).bytes, kCurrentSaveVersion, 0);
    std::string a, b, c;
    ASSERT_TRUE(g_SaveBuffer.ReadText16(a));
    EXPECT_EQ(g_SaveBuffer.position, 2 + 8);
    ASSERT_TRUE(g_SaveBuffer.ReadText32(b));
    EXPECT_EQ(g_SaveBuffer.position, 10 + 4 + 8);
    ASSERT_TRUE(g_SaveBuffer.ReadText8(c));
    const std::string expected = "あ\x01\x02\x05い";
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
    EXPECT_EQ(c, stored);
}

TEST(SaveBuffer, CodedTextsOfSavesBeforeVersion125AreWidened) {
    // The older backslash code (0x01 0x01) becomes the three-byte head 0x01 0x02 0x01.
    const std::string old = "a\x01\x01z";
    // The versions on either side of the change: 124 is widened, 125 is read as it stands.
    for (int16_t version : {124, 125}) {
        SCOPED_TRACE(version);
        BeginReading(SaveBytes().Text32(old).Text32(old).bytes, version);
        SaveReadIo io{g_SaveBuffer};
        std::string plain, coded;
        io.Text(plain);
        // Widening depends on this flag as well as on the version; the first text holds the same
        // bytes but is read before the flag is set, so it stays unchanged.
        io.codedTexts = true;
        io.Text(coded);
        EXPECT_EQ(plain, old);
        EXPECT_EQ(coded, version < 125 ? std::string("a\x01\x02\x01z") : old);
    }
}

TEST(SaveBuffer, CountsThatCannotFitAreRefusedBeforeAnyAllocation) {
    BeginReading(std::vector<uint8_t>(10, 0));
    // Two items of five bytes fill the ten exactly and are accepted; three of four need 12 and are
    // refused.
    EXPECT_TRUE(g_SaveBuffer.Fits(2, 5));
    EXPECT_EQ(g_SaveBuffer.overrun, 0);
    EXPECT_FALSE(g_SaveBuffer.Fits(3, 4));
    EXPECT_EQ(g_SaveBuffer.overrun, 1);
    // A new start clears the flag, so the negative count has to raise it by itself.
    BeginReading(std::vector<uint8_t>(10, 0));
    EXPECT_FALSE(g_SaveBuffer.Fits(-1, 1));
    EXPECT_EQ(g_SaveBuffer.overrun, 1);
    // The flag stays until the next load starts.
    uint8_t v;
    // A later read may succeed after a refusal, so a loader can test the flag once at the end and
    // still learn of an earlier failure.
    EXPECT_TRUE(g_SaveBuffer.ReadByte(v));
    EXPECT_EQ(g_SaveBuffer.overrun, 1);
    BeginReading(std::vector<uint8_t>(1, 0));
    EXPECT_EQ(g_SaveBuffer.overrun, 0);
}

}  // namespace
