#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <errno.h>
#include <iconv.h>

namespace {

struct ConversionCase {
    const char* name;
    std::string in;
    int from;
    int to;
    std::string expected;
    bool clean;
};

void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

class CodePageConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(CodePageConversion, GivesBytesAndVerdict) {
    const ConversionCase& c = GetParam();
    std::string out = "left over";
    EXPECT_EQ(ConvertCodePage(c.in, c.from, c.to, out), c.clean);
    EXPECT_EQ(out, c.expected);
}

// Byte sequences written out by hand from the code page tables.
const ConversionCase kCases[] = {
    {"ShiftJisToUtf8", "\x93\xFA\x96\x7B\x8C\xEA", 932, 65001, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", true},
    {"Utf8ToShiftJis", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 65001, 932, "\x93\xFA\x96\x7B\x8C\xEA", true},
    // Second bytes equal to "\" belong to the character, not to a path separator.
    {"ShiftJisBackslashTrail", "\x83\x5C\x95\x5C", 932, 65001, "\xE3\x82\xBD\xE8\xA1\xA8", true},
    {"ShiftJisAsciiKept", std::string("a\\b~\0c", 6), 932, 65001, std::string("a\\b~\0c", 6), true},
    {"HalfWidthKatakana", "\xB1", 932, 65001, "\xEF\xBD\xB1", true},
    // Runs of ASCII longer than a word, ending at odd places among one- and two-byte characters.
    {"ShiftJisAsciiOnly", "The quick brown fox jumps over 13 lazy dogs.", 932, 65001,
     "The quick brown fox jumps over 13 lazy dogs.", true},
    {"ShiftJisMixed", "Lv.12 \x93\xFA\x96\x7B\xB1\xB2HP 100/100 MP\x8C\xEA!", 932, 65001,
     "Lv.12 \xE6\x97\xA5\xE6\x9C\xAC\xEF\xBD\xB1\xEF\xBD\xB2HP 100/100 MP\xE8\xAA\x9E!", true},
    {"HalfWidthKatakanaInsideAsciiRun", "abcdefg\xB1hijklmnop", 932, 65001, "abcdefg\xEF\xBD\xB1hijklmnop", true},
    {"SystemDefaultIsJapanese", "\x93\xFA", 0, 65001, "\xE6\x97\xA5", true},
    {"Cp1252Euro", "\x80", 1252, 65001, "\xE2\x82\xAC", true},
    {"Cp949Hangul", "\xC7\xD1", 949, 65001, "\xED\x95\x9C", true},
    {"Cp936Han", "\xD6\xD0", 936, 65001, "\xE4\xB8\xAD", true},
    {"Cp950Han", "\xA4\xA4", 950, 65001, "\xE4\xB8\xAD", true},
    {"Cp1251Cyrillic", "\xC0", 1251, 65001, "\xD0\x90", true},
    {"Utf8ToUtf8", "\xE3\x81\x82", 65001, 65001, "\xE3\x81\x82", true},
    {"Empty", "", 932, 65001, "", true},
    // Faults in the input: replaced, reported, and the rest still converted.
    {"ShiftJisBadTrail",
     "\x81\x20"
     "A",
     932, 65001, "? A", false},
    {"ShiftJisCutAtEnd", "A\x93", 932, 65001, "A?", false},
    {"ShiftJisCutAtEndOfAsciiRun", "abcdefghij\x93", 932, 65001, "abcdefghij?", false},
    // Only the first byte of a bad pair is replaced; the second is read again on its own.
    {"ShiftJisBadPairKeepsItsSecondByte", "\x81\x7F\x93\xFA", 932, 65001, "?\x7F\xE6\x97\xA5", false},
    {"ShiftJisUndefinedLead",
     "\xA0"
     "B",
     932, 65001, "?B", false},
    // Letters that may take a following accent are left to iconv, which joins them: the whole
    // text is then converted by it, whatever came before.
    {"Cp1258JoinsAccent",
     "x\x80"
     "a\xEC",
     1258, 65001, "x\xE2\x82\xAC\xC3\xA1", true},
    {"Cp1258BadByteBeforeJoin",
     "\x81"
     "a\xEC",
     1258, 65001, "?\xC3\xA1", false},
    {"Cp1258Ascii", "plain text here", 1258, 65001, "plain text here", true},
    {"Utf8Invalid",
     "a\xFF"
     "b",
     65001, 932, "a?b", false},
    {"Utf8CutAtEnd", "a\xE3\x81", 65001, 932, "a?", false},
    {"Utf8StrayContinuation", "\x80x", 65001, 65001, "?x", false},
    {"UnmappableIsOneMark",
     "a\xF0\x9F\x98\x80"
     "b",
     65001, 932, "a?b", false},
    // A converter that reports its error after taking the last bytes leaves nothing to skip.
    {"Cp949ErrorAtTheEnd", "\x1c\xa2\xe8", 949, 936, "\x1c?", false},
    // Forms outside the standard's UTF-8 never pass through, even to UTF-8 itself.
    {"Utf8SixByteForm",
     "\xFD\x8E\x8A\x8E\x86\x8E"
     "a",
     65001, 65001, "??????a", false},
    {"Utf8Surrogate", "\xED\xA0\x80", 65001, 65001, "???", false},
    {"Utf8Overlong",
     "\xC0\xAF"
     "b",
     65001, 932, "??b", false},
    {"Utf8BeyondUnicode", "\xF4\x90\x80\x80", 65001, 65001, "????", false},
    {"Utf8CutInTheMiddle",
     "\xE3\x81"
     "x",
     65001, 65001, "?x", false},
    {"UnknownSource", "abc", 12345, 65001, "", false},
    {"UnknownTarget", "abc", 65001, 1200, "", false},
};

INSTANTIATE_TEST_SUITE_P(Table, CodePageConversion, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST(CodePage, ShiftJisRoundTripOfLongText) {
    // Longer than one internal chunk, so the conversion must carry on across chunks.
    std::string utf8;
    for (int i = 0; i < 3000; ++i)
        utf8 +=
            "\xE3\x81\x82"
            "a\xE8\xAA\x9E";
    std::string sjis, back;
    ASSERT_TRUE(ConvertCodePage(utf8, 65001, 932, sjis));
    EXPECT_EQ(sjis.size(), 3000u * 5u);
    ASSERT_TRUE(ConvertCodePage(sjis, 932, 65001, back));
    EXPECT_EQ(back, utf8);
}

// The plain iconv loop as reference: a byte iconv rejects becomes "?" and is skipped; a
// character cut off at the end becomes "?" and ends the text.
class PlainIconv {
public:
    explicit PlainIconv(const char* from) : handle_(iconv_open("UTF-8", from)) {}
    ~PlainIconv() { iconv_close(handle_); }
    bool Convert(const std::string& in, std::string& out) {
        out.clear();
        bool clean = true;
        std::string room(4 * in.size() + 16, '\0');  // never too small: no E2BIG
        char* inPtr = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        while (inLeft > 0) {
            char* outPtr = room.data();
            size_t outLeft = room.size();
            const size_t result = iconv(handle_, &inPtr, &inLeft, &outPtr, &outLeft);
            const int error = errno;
            out.append(room.data(), static_cast<size_t>(outPtr - room.data()));
            if (result != static_cast<size_t>(-1)) break;
            clean = false;
            out += '?';
            if (error == EINVAL || inLeft == 0) break;
            ++inPtr;
            --inLeft;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        return clean;
    }

private:
    iconv_t handle_;
};

TEST(CodePage, ShiftJisAgreesWithIconvForEveryByteAndPair) {
    std::vector<std::string> texts;
    for (int b = 0; b < 256; ++b) texts.push_back(std::string(1, static_cast<char>(b)));
    std::string all;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead == 0xA0) lead = 0xE0;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            texts.push_back({static_cast<char>(lead), static_cast<char>(trail)});
            all += texts.back();
        }
    }
    texts.push_back(all);
    PlainIconv reference("CP932");
    std::string expected;
    // A fresh thread meets every byte and pair for the first time, then the long text once all
    // are known.
    std::thread fresh([&] {
        for (const std::string& text : texts) {
            std::string out;
            const bool clean = ConvertCodePage(text, 932, 65001, out);
            const bool expectedClean = reference.Convert(text, expected);
            ASSERT_EQ(out, expected) << testing::PrintToString(text.substr(0, 2)) << " of " << text.size();
            ASSERT_EQ(clean, expectedClean) << testing::PrintToString(text.substr(0, 2)) << " of " << text.size();
        }
    });
    fresh.join();
}

TEST(CodePage, ReadsNothingPastTheText) {
    // Data files are converted straight from the file's buffer, where the next field follows
    // each text: a text cut anywhere, even inside a character or a run of ASCII, is converted
    // as if nothing came after it.
    const std::string buffer =
        "\x93\xFA\x96\x7B\x8C\xEA\x93\xFA"
        "abcdefghij\xB1\x96\x7B"
        "klmnopqrstuvw\x8C\xEA";
    PlainIconv reference("CP932");
    for (size_t size = 0; size < buffer.size(); ++size) {
        std::string out, expected;
        const bool clean = ConvertCodePage(std::string_view(buffer).substr(0, size), 932, 65001, out);
        EXPECT_EQ(clean, reference.Convert(buffer.substr(0, size), expected)) << "cut at " << size;
        EXPECT_EQ(out, expected) << "cut at " << size;
    }
}

TEST(CodePage, TwoThreadsConvertAtOnce) {
    // The download worker converts while the main thread does.
    auto work = [](int from, int to, std::string in, std::string expected, bool* ok) {
        *ok = true;
        for (int i = 0; i < 2000; ++i) {
            std::string out;
            if (!ConvertCodePage(in, from, to, out) || out != expected) *ok = false;
        }
    };
    // Two of them fill their own decoding tables as they go.
    bool firstOk = false, secondOk = false, thirdOk = false;
    std::thread first(work, 932, 65001, std::string("\x93\xFA\x96\x7B"), std::string("\xE6\x97\xA5\xE6\x9C\xAC"),
                      &firstOk);
    std::thread second(work, 65001, 932, std::string("\xE8\xAA\x9E"), std::string("\x8C\xEA"), &secondOk);
    std::thread third(work, 932, 65001, std::string("abcdefgh\x8C\xEA\xB1"),
                      std::string("abcdefgh\xE8\xAA\x9E\xEF\xBD\xB1"), &thirdOk);
    first.join();
    second.join();
    third.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
    EXPECT_TRUE(thirdOk);
}

TEST(CodePage, FirstAndLaterConversionsOfAThreadAgree) {
    // Characters are looked up once per thread and remembered: a fresh thread meets every kind
    // for the first time (a pair, a bad pair, a single byte, an undefined byte, a cut-off lead).
    const std::string in = "A\x93\xFA\x81\x7F\xB1\xA0\x93";
    const std::string expected = "A\xE6\x97\xA5?\x7F\xEF\xBD\xB1??";
    std::vector<std::string> outs(3);
    std::vector<bool> cleans(3, true);
    std::thread fresh([&] {
        for (size_t i = 0; i < outs.size(); ++i) cleans[i] = ConvertCodePage(in, 932, 65001, outs[i]);
    });
    fresh.join();
    for (size_t i = 0; i < outs.size(); ++i) {
        EXPECT_EQ(outs[i], expected) << "call " << i;
        EXPECT_FALSE(cleans[i]) << "call " << i;
    }
}

TEST(CodePage, StateDoesNotLeakFromAFailedCall) {
    std::string out;
    EXPECT_FALSE(ConvertCodePage("A\x93", 932, 65001, out));
    EXPECT_TRUE(ConvertCodePage("\x93\xFA", 932, 65001, out));
    EXPECT_EQ(out, "\xE6\x97\xA5");
}

}  // namespace
