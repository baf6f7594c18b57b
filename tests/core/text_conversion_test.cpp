/*
 * Checks conversion between UTF-8, wide text and code pages, including damaged input and text with
 * embedded codes. Several converters return a pointer into a per-thread ring of slots, so a test
 * copies the text at once or stays within the ring's lifetime. Most tests name their locale
 * explicitly; the last one sets the game charset, which the two game text converters then use.
 */
#include "core/text_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// The number after the dot selects the code page, as the CodePageOfLocale checks show.
const char* const kJapanese = "jpn_jpn.932";
// "日本語" in code page 932.
const std::string kNihongoSjis = "\x93\xFA\x96\x7B\x8C\xEA";

TEST(TextConversion, RingResultSurvivesNineCallsAndTheTenthReusesItsSlot) {
    const wchar_t* first = Utf8ToWide("r00");
    // The copy is needed because the slot behind the pointer is overwritten later. Calls r01 to
    // r09 fill the other nine slots, and r10 comes back to this one.
    std::wstring kept = first;
    for (int i = 1; i <= 9; ++i) Utf8ToWide("r0" + std::to_string(i));
    EXPECT_EQ(std::wstring(first), kept);
    const wchar_t* eleventh = Utf8ToWide("r10");
    EXPECT_EQ(eleventh, first);
    EXPECT_EQ(std::wstring(first), L"r10");
}

TEST(TextConversion, RingsArePerThread) {
    const char* mine = Utf8ToCodePage("main", kJapanese);
    std::thread worker([] {
        // With a shared ring of ten slots, 25 calls would go round twice and overwrite the main
        // thread's text.
        for (int i = 0; i < 25; ++i) Utf8ToCodePage("worker", kJapanese);
    });
    worker.join();
    EXPECT_STREQ(mine, "main");
}

TEST(TextConversion, JapaneseRoundTrip) {
    EXPECT_EQ(std::string(Utf8ToCodePage("日本語", kJapanese)), kNihongoSjis);
    int length = -1;
    EXPECT_EQ(CodePageToUtf8(kNihongoSjis, &length, kJapanese), "日本語");
    // The length counts UTF-8 bytes, three for each of the three characters.
    EXPECT_EQ(length, 9);
    EXPECT_EQ(std::string(WideToCodePage(kJapanese, L"日本語")), kNihongoSjis);
    EXPECT_EQ(std::string(WideToUtf8(Utf8ToWide("日本語 ok"))), "日本語 ok");
    EXPECT_EQ(CodePageToUtf8("\xC4", nullptr, "DEU_DEU.1252"), "Ä");
}

TEST(TextConversion, InvalidCodePageBytesBecomeQuestionMarks) {
    // A lead byte cut off at the end, and a byte that is no character in code page 932.
    EXPECT_EQ(CodePageToUtf8("\x93\xFA\x82", nullptr, kJapanese), "日?");
    // The literal is split because b is a hex digit and would join the escape before it. What
    // replaces the bad byte is left open; the result must be valid UTF-8 with both neighbours
    // intact.
    std::string broken = CodePageToUtf8(
        "a\xFF"
        "b",
        nullptr, kJapanese);
    EXPECT_TRUE(IsValidUtf8(broken.c_str()));
    EXPECT_EQ(broken.front(), 'a');
    EXPECT_EQ(broken.back(), 'b');
    // Characters the code page lacks.
    EXPECT_EQ(std::string(Utf8ToCodePage("a😀b", kJapanese)), "a?b");
}

TEST(TextConversion, EmptyAndUnknownInputs) {
    int length = -1;
    EXPECT_EQ(CodePageToUtf8("", &length, kJapanese), "");
    EXPECT_EQ(length, 0);
    // An unknown code page gives empty text rather than the input unchanged.
    EXPECT_STREQ(Utf8ToCodePage("abc", "xx_xx.12345"), "");
    EXPECT_EQ(CodePageToUtf8("abc", nullptr, "xx_xx.12345"), "");
}

// The number of replacement characters depends on the damage. A surrogate written in three bytes
// gives one, as does a sequence cut short, while an overlong lead byte and the continuation after
// it give one each.
TEST(TextConversion, MalformedUtf8BecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"\xE3\x81\x82", L"あ"},
        {"a\xC3", L"a\uFFFD"},
        {"\x80z", L"\uFFFDz"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},  // overlong lead byte, then a stray continuation
        {"\xED\xA0\x80x", L"\uFFFDx"},  // surrogate
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"\xE3\x81", L"\uFFFD"},  // cut short
    };
    for (const Case& c : cases) EXPECT_EQ(std::wstring(Utf8ToWide(c.in)), c.out) << c.in;
    // A surrogate without its partner cannot be written as UTF-8, so U+FFFD, bytes EF BF BD, takes
    // its place.
    EXPECT_STREQ(WideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextConversion, ByteOrderMarkDroppedOnlyBeforeOtherCharacters) {
    EXPECT_STREQ(WideToCodePage(kJapanese, L"\uFEFFA"), "A");
    EXPECT_STREQ(WideToCodePage(kJapanese, L"\uFFFEA"), "A");
    // With nothing after it, the mark is converted like other characters, and code page 1252,
    // which lacks it, gives a question mark.
    EXPECT_STRNE(WideToCodePage(kJapanese, L"\uFEFF"), "");
    EXPECT_STREQ(WideToCodePage("ENU_USA.1252", L"\uFEFF"), "?");
}

TEST(TextConversion, StoredTextKeepsInternalCodes) {
    // The code 01 02 10 spans length + 1 = 3 bytes and is copied untouched between the two
    // converted characters. Passing it through the converter with its neighbours could pair its
    // bytes with a lead byte.
    EXPECT_EQ(ConvertStoredText(kJapanese, "\x93\xFA\x01\x02\x10\x96\x7B"), "日\x01\x02\x10本");
    // A length of 16 or more means there are no codes: the whole text is converted.
    EXPECT_EQ(ConvertStoredText(kJapanese, "\x93\xFA\x01\x20"), "日\x01 ");
    // A code that runs past the end is copied as far as the text goes.
    EXPECT_EQ(ConvertStoredText(kJapanese, "\x93\xFA\x01\x05\x02"), "日\x01\x05\x02");
    EXPECT_EQ(ConvertStoredText(kJapanese, "\x01"), "\x01");
    EXPECT_EQ(ConvertStoredText(kJapanese, ""), "");
    EXPECT_EQ(ConvertStoredText(kJapanese, kNihongoSjis), "日本語");
}

// This check is looser than the decoder: it looks at lead and continuation patterns, so C0 AF
// passes here although Utf8ToWide turns it into two replacement characters.
TEST(TextConversion, Utf8Validity) {
    EXPECT_FALSE(IsValidUtf8(nullptr));
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("abc"));
    EXPECT_TRUE(IsValidUtf8("\xE3\x81\x82"));
    EXPECT_TRUE(IsValidUtf8("\xC0\xAF"));  // overlong forms pass
    EXPECT_FALSE(IsValidUtf8("\xC3"));
    EXPECT_FALSE(IsValidUtf8("\x80"));
    EXPECT_FALSE(IsValidUtf8("\xF8\x80\x80\x80"));
    EXPECT_FALSE(IsValidUtf8("\xE3\x81"));
}

TEST(TextConversion, CharsetSelection) {
    EXPECT_EQ(CodePageOfLocale("KOR_KOR.949"), 949);
    EXPECT_EQ(CodePageOfLocale(""), 0);
    EXPECT_EQ(CodePageOfLocale("65001"), 65001);
    SetGameCharset(2);
    EXPECT_EQ(g_GameCodePage, 949);
    // Charset 7 selects no fixed code page and an empty locale, whereas the numbers 12 and -1 fall
    // back to 932.
    SetGameCharset(7);
    EXPECT_EQ(g_GameCodePage, 0);
    EXPECT_STREQ(GameLocale, "");
    SetGameCharset(12);
    EXPECT_EQ(g_GameCodePage, 932);
    SetGameCharset(-1);
    EXPECT_EQ(g_GameCodePage, 932);
    // These two calls take no locale and depend on the charset set just above, code page 932.
    EXPECT_EQ(Utf8ToGameText("日本語"), kNihongoSjis);
    EXPECT_EQ(GameTextToUtf8(kNihongoSjis), "日本語");
}

}  // namespace
