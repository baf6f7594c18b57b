/*
 * Exercises the byte-level text helpers with literal inputs, mostly through small case tables
 * whose loop prints the failing text. Two tests share the in-text code format: byte 1, a length
 * byte, then payload. The length counts itself and the payload but not the leading 1, so a code
 * takes length + 1 bytes. The width tests count display columns rather than bytes or characters.
 */
#include "core/string_utils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(StringUtils, FindSubstringSkipsInternalCodesForShortNeedles) {
    // The literals are joined in pieces because "\x41A" would be read as one hex escape. Index 4
    // holds the payload byte 0x41, itself an A, so the expected 5 shows that the search stepped
    // over the code.
    const std::string text = std::string("ab") + "\x01\x02\x41" + "A";
    EXPECT_EQ(FindSubstring(text, "A", 0), 5);
    struct Case {
        std::string text, needle;
        int start, expected;
    } cases[] = {
        {"abcabc", "", 0, -1},
        {"abcabc", "bc", 2, 4},
        {"abcabc", "bc", 6, -1},
        {"abcabc", "bc", -1, -1},
        {"abcab", "abc", 1, -1},  // a match must lie inside the text
        {std::string("x\x01\x02\x10zz"), "zz", 0, 4},
        {std::string("x\x01\x02\x10zz"), "\x01\x02", 0, 1},  // a needle that is a code finds it
        {std::string("x\x01\x05\x10yyyy"), "yy", 0, -1},     // the code's own bytes never match
        {std::string("x\x01\x05\x10yyyy"), "yyyy", 0, 4},    // long needles search plainly
        {std::string("ab\x01\x09"), "b", 2, -1},             // a code cut off at the end
    };
    for (const Case& c : cases) EXPECT_EQ(FindSubstring(c.text, c.needle, c.start), c.expected) << c.text;
}

// Stripping treats some codes specially. Codes 23 and 34 take the text up to "]" with them, or to
// the end when there is no "]". Code 9 keeps what precedes the comma and drops the comma through
// "]"; without a comma, just its three bytes go. Other codes lose length + 1 bytes: 01 05 0A 1 2 3
// is six.
TEST(StringUtils, StripTextCodes) {
    // clang-format off
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {std::string("a\x01\x02\x01" "b"), "a\\b"},                         // backslash code
        {std::string("\x01\x02\x09" "漢字,かんじ]です"), "漢字です"},        // ruby keeps the base text
        {std::string("x\x01\x02\x17" "icon.png]y"), "xy"},                  // image code 23
        {std::string("x\x01\x02\x22" "3]y"), "xy"},                         // image code 34
        {std::string("x\x01\x05\x0A" "123y"), "xy"},                        // any other code
        {std::string("x\x01\x02\x17" "no end"), "x"},
        {std::string("x\x01\x02\x09" "no comma"), "xno comma"},
        {std::string("x\x01"), "x"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(StripTextCodes(c.in), c.out) << c.in;
}

// The search resumes behind the inserted text, so a replacement that contains its own needle
// cannot loop. In "aaa" the match at 0 uses two letters and the single one left stays, giving
// "ba". An empty needle changes nothing.
TEST(StringUtils, ReplaceAllContinuesAfterEachReplacement) {
    EXPECT_EQ(ReplaceAll("a-a-a", "a", "aa"), "aa-aa-aa");
    EXPECT_EQ(ReplaceAll("<T><T>", "<T>", "<T>x"), "<T>x<T>x");
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAllWide(L"日本日本", L"本", L"x"), L"日x日x");
    EXPECT_EQ(ReplaceAllWide(L"abc", L"", L"x"), L"abc");
}

TEST(StringUtils, PercentEncode) {
    EXPECT_EQ(PercentEncode("a b&c/"), "a+b&c%2F");
    // The tilde is escaped while * - . and _ pass through, which is form encoding rather than
    // plain URL encoding.
    EXPECT_EQ(PercentEncode("*-.=_~"), "*-.=_%7E");
    EXPECT_EQ(PercentEncode("あ"), "%E3%81%82");
}

TEST(StringUtils, Base64EncodeStandardVectors) {
    const char* inputs[] = {"f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* outputs[] = {"Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (int i = 0; i < 6; ++i) {
        std::string in = inputs[i];
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(in.data()), in.size()), outputs[i]);
    }
    // The 24 bits split into the values 62, 63, 62, 63, which reach the last two characters of the
    // alphabet.
    const uint8_t high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(Base64Encode(high, 3), "+/+/");
    EXPECT_EQ(Base64Encode(high, 0), "");
    EXPECT_EQ(Base64Encode(nullptr, 5), "");
}

// INT_MIN has no positive counterpart in int, so converting by plain negation would overflow. The
// nine further calls fill the other slots of a ten-slot ring; the one after them lands in the
// first slot again, so a returned pointer holds its text for nine more calls.
TEST(StringUtils, IntToTextRing) {
    const char* first = IntToTextRing(INT_MIN);
    for (int i = 0; i < 9; ++i) IntToTextRing(i);
    EXPECT_STREQ(first, "-2147483648");
    IntToTextRing(42);
    EXPECT_STREQ(first, "42");
}

// Wide characters count 2 and half-width katakana 1. Other characters beyond ASCII count 2 as
// well, even a narrow one such as é.
TEST(StringUtils, MeasureTextWidth) {
    // clang-format off
    struct Case {
        std::string text;
        int width;
    } cases[] = {
        {"abc", 3}, {"あ", 2}, {"ｱ", 1}, {"\ta", 1}, {"", 0},
        {"\xEF\xBD\xA5", 2},   // U+FF65 lies before the half-width range
        {"\xEF\xBF\x9F", 1},   // U+FFDF is its last character
        {"😀", 2}, {"é", 2}, {"\xFF" "a", 1},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(MeasureTextWidth(c.text), c.width) << c.text;
}

TEST(StringUtils, CutTextToWidth) {
    struct Case {
        std::string text;
        // The limit covers the kept text and not the dots: "あい.." is six columns wide under a
        // limit of 4. Dots come when the kept text fills the limit exactly; when a wide character
        // straddles it, as in "abあ" at 3, the text is cut without them.
        int width;
        bool dots;
        std::string out;
    } cases[] = {
        {"あいう", 4, true, "あい.."},
        {"abあ", 3, true, "ab"},
        {"abcdef", 3, false, "abc"},
        {"abc", 3, true, "abc"},
        {"", 5, true, ""},
        {"ｱｲｳｴ", 2, true, "ｱｲ.."},
        {"a\r\nb", 1, true, "a.."},
        {"\xE3\x81", 5, false, "\xE3\x81"},  // a character cut off at the end
    };
    for (const Case& c : cases) EXPECT_EQ(CutTextToWidth(c.text, c.width, c.dots), c.out) << c.text;
}

TEST(StringUtils, FormattingAndLineEnds) {
    EXPECT_EQ(FormatString("%s=%d", "x", -3), "x=-3");
    // A long result must come back whole, not cut at some fixed buffer size.
    EXPECT_EQ(FormatString("%s", std::string(5000, 'z').c_str()).size(), 5000u);
    EXPECT_EQ(FormatString("%s", ""), "");
    // The existing CR LF pair must not gain a second CR.
    EXPECT_EQ(WithCrLfLineEnds("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(WithCrLfLineEnds("\n"), "\r\n");
}

}  // namespace
