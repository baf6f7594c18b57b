/*
 * Runs ExpandTextCodes on strings with backslash codes, compares the output byte for byte and
 * checks what it reports. SetUp builds the small game of the base fixture first, then writes the
 * values the codes look up. The table expands each source in display mode, where codes turn into
 * byte tokens, and again in variables-only mode, where just the value codes are replaced. Separate
 * tests cover repeated expansion, self variables, a leading @ line, wrapped text, test play and
 * very long input. TakeErrorLog empties the log, so a check sees just what was reported since the
 * last call.
 */
#include <string>

#include "i18n/message_dictionary.h"
#include "core/string_utils.h"
#include "data/data_state.h"
#include "interpreter/interpreter_state.h"
#include "interpreter/text_codes.h"
#include "variables_fixture.h"

namespace {

// Bytes written as hex so that digit bytes stay readable in the table.
std::string B(std::initializer_list<int> bytes) {
    std::string out;
    // The values come in as int because some, such as 170, do not fit a signed char and would be a
    // narrowing error in a braced list of char.
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// Display mode writes this for a doubled backslash and for a lone one that starts no code;
// variables-only mode leaves the backslashes as they are.
const std::string kBs = B({1, 2, 1});  // backslash token

class TextCodeTest : public VariableStoreTest {
protected:
    void SetUp() override {
        // Must come first: the base SetUp replaces both the variable store and the databases, so
        // anything written earlier would be lost.
        VariableStoreTest::SetUp();
        // Variable 1 holds the number of another filled variable, so \v[\v[1]] goes 1 -> 5 -> 42
        // and shows that the inner code is resolved first.
        g_InterpreterState.variables.SetNumber(2000000 + 1, 5);
        g_InterpreterState.variables.SetNumber(2000000 + 5, 42);
        g_InterpreterState.variables.SetNumber(2000000 + 3 * 100000 + 2, 77);  // spare set 3, variable 2
        // A stored text that itself looks like a code: the output shows whether inserted text was
        // scanned again ("5") or not ("\v[1]").
        g_InterpreterState.variables.SetString(3000000 + 0, nullptr, "\\v[1]");
        g_InterpreterState.variables.SetString(3000000 + 1, nullptr, "plain");
        g_DataState.userDatabase.typeDefs.assign(4, DatabaseTypeDef());
        g_DataState.userDatabase.typeDefs[2].typeName = "Heroes";
        g_DataState.userDatabase.typeDefs[2].dataNames = {"d0", "d1", "d2", "Alice"};
        // The arguments are type, data and item. Item 2 is the text item of the fixture's cell
        // type and item 0 a number, and row 4 lies within its ten rows.
        g_DataState.userDatabase.WriteString(1, 4, 2, "\\v[1]");
        g_DataState.userDatabase.WriteNumber(1, 4, 0, 123);
    }

    // Expands as event 7 and common event 1, with 4 matching the fixture's current map. \cself[1]
    // therefore reads ID 15000000 + 1 * 100 + 1.
    std::string Expand(const std::string& text, bool variablesOnly = false) {
        return ExpandTextCodes(text, 7, 1, 4, variablesOnly);
    }
};

// One source with its result in both modes. The two results differ where a code belongs to display
// alone: \c[\v[1]] becomes a colour token in one and "\c[5]" in the other.
struct ExpansionCase {
    const char* name;
    std::string source;
    std::string display;        // expected in display mode
    std::string variablesOnly;  // expected with only value codes expanded
    const wchar_t* report;      // a report the display expansion must give, or null
};

class Expansion : public TextCodeTest, public testing::WithParamInterface<ExpansionCase> {};

TEST_P(Expansion, GivesTheExactBytes) {
    const ExpansionCase& c = GetParam();
    EXPECT_EQ(Expand(c.source), c.display) << c.name;
    // Taken before the second expansion, so the report check covers display mode alone. The call
    // also deletes the log, hence the local copy for both branches.
    std::string log = TakeErrorLog();
    if (c.report) {
        // Looks for the translated message anywhere in the log, since an entry may hold more text
        // around it.
        EXPECT_NE(log.find(TranslateMessageUtf8(c.report)), std::string::npos) << c.name << "\n" << log;
    } else {
        EXPECT_EQ(log, "") << c.name;
    }
    // Whatever this second expansion reports is not examined.
    EXPECT_EQ(Expand(c.source, true), c.variablesOnly) << c.name;
}

// The tests are numbered rather than named, which is why each check prints the row's name. Two
// rows belong together: \s[0] alone yields the stored "\v[1]" unscanned, but followed by a text
// cell it yields "55", because the cell starts a second pass over the whole text, including what
// \s[0] had inserted.
INSTANTIATE_TEST_SUITE_P(
    Table, Expansion,
    testing::Values(
        ExpansionCase{"plain text", "abc", "abc", "abc", nullptr},
        ExpansionCase{"variable", "x\\v[1]y", "x5y", "x5y", nullptr},
        ExpansionCase{"nested variable reads the inner value", "\\v[\\v[1]]", "42", "42", nullptr},
        ExpansionCase{"spare set", "\\v3[2]", "77", "77", nullptr},
        ExpansionCase{"v0 starts no code", "\\v0[1]", "\\v0[1]", "\\v0[1]", nullptr},
        ExpansionCase{"v[ at the end starts no code", "a\\v[", "a\\v[", "a\\v[", nullptr},
        ExpansionCase{"doubled backslash before v", "\\\\v[1]", kBs + "v[1]", "\\\\v[1]", nullptr},
        ExpansionCase{"lone backslash before z, blank, end", "\\z\\ a\\", kBs + "z" + kBs + " a" + kBs, "\\z\\ a\\",
                      nullptr},
        ExpansionCase{"c that completes no name stays", "\\cx\\c", "\\cx\\c", "\\cx\\c", nullptr},
        ExpansionCase{"missing bracket", "\\v[5", "42[5", "42[5", L"エラー：\\v[の「]」が見つかりません"},
        ExpansionCase{"string variable is not scanned again", "\\s[0]", "\\v[1]", "\\v[1]", nullptr},
        ExpansionCase{"huge number saturates", "\\v[99999999999]!", "0!", "0!", nullptr},
        ExpansionCase{"common self number and text", "\\cself[1]/\\cself[5]", "0/", "0/", nullptr},
        ExpansionCase{"colour", "\\c[5]", B({1, 6, 2, 14, 14, 19, 1}), "\\c[5]", nullptr},
        ExpansionCase{"colour below 0", "\\c[-5]", B({1, 6, 2, 14, 14, 14, 1}), "\\c[-5]", nullptr},
        ExpansionCase{"colour above 9999 keeps the bracket text", "\\c[12345]", B({1, 6, 2, 16, 42, 29, 1}) + "[12345]",
                      "\\c[12345]", L"エラー：\\cの[]内は9999以下までしか受け付けません"},
        ExpansionCase{"colour of a variable", "\\c[\\v[1]]", B({1, 6, 2, 14, 14, 19, 1}), "\\c[5]", nullptr},
        ExpansionCase{"font size", "\\f[24]", B({1, 5, 3, 14, 38, 1}), "\\f[24]", nullptr},
        ExpansionCase{"font size clamps", "\\f[1]\\f[5000]", B({1, 5, 3, 14, 16, 1}) + B({1, 5, 3, 29, 53, 1}),
                      "\\f[1]\\f[5000]", nullptr},
        ExpansionCase{"margin clamps to the screen width", "\\m[0]\\m[9999]",
                      B({1, 5, 4, 14, 15, 1}) + B({1, 5, 4, 24, 14, 1}), "\\m[0]\\m[9999]", nullptr},
        ExpansionCase{"speed 0 is 65535", "\\sp[0]", B({1, 6, 12, 29, 77, 77, 1}), "\\sp[0]", nullptr},
        ExpansionCase{"speed caps at 60000", "\\sp[70000]", B({1, 6, 12, 28, 55, 46, 1}), "\\sp[70000]", nullptr},
        ExpansionCase{"space", "\\space[-1500]\\space[0]", B({1, 4, 18, 14, 14}) + B({1, 4, 18, 29, 54}),
                      "\\space[-1500]\\space[0]", nullptr},
        ExpansionCase{"mx clamps", "\\mx[-6000]\\mx[7000]", B({1, 5, 24, 14, 14, 1}) + B({1, 5, 24, 170, 30, 1}),
                      "\\mx[-6000]\\mx[7000]", nullptr},
        ExpansionCase{"letter spacing clamps", "\\-[-200]\\-[3]", B({1, 3, 7, 20}) + B({1, 3, 7, 123}),
                      "\\-[-200]\\-[3]", nullptr},
        ExpansionCase{"font face", "\\font[2]", B({1, 4, 17, 16, 1}), "\\font[2]", nullptr},
        ExpansionCase{"font face out of range is written", "\\font[9]", B({1, 4, 17, 23, 1}), "\\font[9]",
                      L"エラー：\\fontの[ ]内の値が0～3の範囲を超えています"},
        ExpansionCase{"icons", "\\i[5]\\iS[20000]\\isize[1000]",
                      B({1, 5, 22, 14, 14, 19}) + B({1, 5, 31, 16, 42, 29}) + B({1, 5, 37, 14, 29, 53}),
                      "\\i[5]\\iS[20000]\\isize[1000]", nullptr},
        ExpansionCase{"cE and cS add one", "\\cE[-1]\\cS[3]", B({1, 5, 33, 14, 14, 14}) + B({1, 5, 36, 14, 14, 18}),
                      "\\cE[-1]\\cS[3]", nullptr},
        ExpansionCase{"wait clamps", "\\wE[9]", B({1, 5, 35, 14, 19, 1}), "\\wE[9]", nullptr},
        ExpansionCase{"argument-free codes", "\\E\\N\\<\\>\\.\\!\\^\\A+\\A-\\sh+\\sh-",
                      B({1,  2, 5, 1,  2, 6, 1,  2, 11, 1,  2, 32, 1,  2, 14, 1, 2,
                         15, 1, 2, 16, 1, 2, 26, 1, 2,  27, 1, 2,  40, 1, 2,  41}),
                      "\\E\\N\\<\\>\\.\\!\\^\\A+\\A-\\sh+\\sh-", nullptr},
        ExpansionCase{"bracket openers keep their text", "\\r[a,b]\\img[x]\\imgS[y]",
                      B({1, 2, 9}) + "a,b]" + B({1, 2, 23}) + "x]" + B({1, 2, 34}) + "y]", "\\r[a,b]\\img[x]\\imgS[y]",
                      nullptr},
        ExpansionCase{"alignment", "<L><C><R><X>", B({1, 2, 19, 1, 2, 20, 1, 2, 21}) + "<X>", "<L><C><R><X>", nullptr},
        ExpansionCase{"carriage returns", "a\r\nb", "a\nb", "a\r\nb", nullptr},
        ExpansionCase{"a colour missing its bracket", "\\c[7", B({1, 6, 2, 14, 14, 21, 1}) + "[7", "\\c[7",
                      L"エラー：\\cの「]」が見つかりません"},
        ExpansionCase{"type name", "\\udb[2]", "Heroes", "Heroes", nullptr},
        ExpansionCase{"data name", "\\udb[2:3]", "Alice", "Alice", nullptr},
        ExpansionCase{"a colon after the bracket does not count", "\\udb[2]:3", "Heroes:3", "Heroes:3", nullptr},
        ExpansionCase{"number cell", "\\udb[1:4:0]", "123", "123", nullptr},
        ExpansionCase{"text cell is expanded in a second pass", "\\udb[1:4:2]", "5", "5", nullptr},
        ExpansionCase{"a second pass expands inserted strings", "\\s[0]\\udb[1:4:2]", "55", "55", nullptr},
        ExpansionCase{"database code without a bracket stays", "\\udb[2", "\\udb[2", "\\udb[2",
                      L"エラー：\\?dbの「]」が見つかりません"},
        ExpansionCase{"picture name", "\\pic[3]", "<<NotFound>>", "\\pic[3]", nullptr},
        ExpansionCase{"tokens in the input are skipped", B({1, 3, 7, '\\'}) + "\\v[1]", B({1, 3, 7, '\\'}) + "5",
                      B({1, 3, 7, '\\'}) + "5", nullptr},
        ExpansionCase{"a cut-off token at the end", "a" + B({1}), "a" + B({1}), "a" + B({1}), nullptr},
        ExpansionCase{"multi-byte characters are stepped over whole", "あ\\v[1]", "あ5", "あ5", nullptr}));

// Expanded text may be expanded again, so finished tokens have to be stepped over whole, argument
// bytes included. The source mixes tokens of several lengths with plain text, and its arguments
// are in range so that the log stays empty.
TEST_F(TextCodeTest, ExpandingTwiceChangesNoToken) {
    const std::string once = Expand("\\c[3]\\f[20]<C>\\\\\\E\\space[4]\\font[1]\\-[5]\\sp[9]\\i[2]\\mx[1]x\\r[a]");
    EXPECT_EQ(Expand(once), once);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(TextCodeTest, SelfVariablesFollowTheContext) {
    // With no override the next write goes to the current map; a leftover map number would send it
    // to another map's variables.
    g_InterpreterState.variables.mapIdOverride = -1;
    g_InterpreterState.variables.SetNumber(1000000 + 7 * 10 + 2, 9);  // map 4 is the current map
    // Event 7, slot 2 is ID 1000000 + 7 * 10 + 2. With event -1 the same sum for slot 3 gives
    // 1000000 - 10 + 3 = 999993, and IDs below 1000000 read as themselves.
    EXPECT_EQ(ExpandTextCodes("\\self[2]", 7, -1, 4), "9");
    // In a common event the ID arithmetic lands below the self range: a literal number.
    EXPECT_EQ(ExpandTextCodes("\\self[3]", -1, 1, 4), "999993");
    g_InterpreterState.variables.SetString(15000000 + 1 * 100 + 5, nullptr, "cs");
    EXPECT_EQ(ExpandTextCodes("\\cself[5]", -1, 1, 4), "cs");
}

TEST_F(TextCodeTest, FirstLineSetsSystemValueZero) {
    // A start value that differs from the later ones, so that a write can be told from no write.
    g_InterpreterState.variables.SetNumber(9000000, 3);
    EXPECT_EQ(ExpandTextCodes("@12\nHello", -1, -1, 4, false, false, nullptr, nullptr, true), "Hello");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000000), 12);
    // Without a line break the text is dropped as well, but nothing is stored: the value stays 12.
    EXPECT_EQ(ExpandTextCodes("@7", -1, -1, 4, false, false, nullptr, nullptr, true), "");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000000), 12);
    EXPECT_EQ(TakeErrorLog(), "");
    // Eleven digits are too many: the line is still removed, but the value becomes 0 and a report
    // is written.
    EXPECT_EQ(ExpandTextCodes("@12345678901\nHi", -1, -1, 4, false, false, nullptr, nullptr, true), "Hi");
    EXPECT_EQ(g_InterpreterState.variables.GetNumber(9000000), 0);
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(L"＠後に数字だけでなく、文字が入っている可能性があります")),
              std::string::npos);
    // Without the flag the line is text.
    EXPECT_EQ(ExpandTextCodes("@5\nA", -1, -1, 4), "@5\nA");
}

// The @ line is taken off first, then the prefix and suffix are joined on, then the codes are
// scanned. In any other order the prefix would push the @ away from the start, or the codes in
// prefix and suffix would stay unexpanded.
TEST_F(TextCodeTest, WrapPutsPrefixAndSuffixAroundBeforeTheScan) {
    const std::string prefix = "\\c[1]";
    const std::string suffix = "\\v[1]";
    EXPECT_EQ(ExpandTextCodes("@1\nmid", -1, -1, 4, false, true, &prefix, &suffix, true),
              B({1, 6, 2, 14, 14, 15, 1}) + "mid5");
    // A null prefix adds nothing, while the suffix is still joined on and expanded.
    EXPECT_EQ(ExpandTextCodes("mid", -1, -1, 4, false, true, nullptr, &suffix, false), "mid5");
}

TEST_F(TextCodeTest, LetterSpacingOutOfRangeIsReportedInTestPlayOnly) {
    Expand("\\-[300]");
    EXPECT_EQ(TakeErrorLog(), "");
    // The base SetUp sets this back to 0, so the setting does not reach the next test.
    g_IsTestPlay = 1;
    Expand("\\-[300]");
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(L"エラー：\\-の数値が-100～100の範囲を超えています")),
              std::string::npos);
}

// Deep nesting and long runs of codes stay linear and exact.
TEST_F(TextCodeTest, ManyCodesAndDeepNesting) {
    std::string runs;
    for (int i = 0; i < 100000; ++i) runs += "\\E";
    const std::string expanded = Expand(runs);
    // Three bytes for each of the 100000 codes. ASSERT stops the test here on a short result,
    // because substr throws when its start lies past the end.
    ASSERT_EQ(expanded.size(), 300000u);
    EXPECT_EQ(expanded.substr(299997), B({1, 2, 5}));

    // The innermost number has to be known before any outer code can be read, so 20000 levels are
    // open at once.
    std::string nested;
    for (int i = 0; i < 20000; ++i) nested += "\\v[";
    nested += "1";
    for (int i = 0; i < 20000; ++i) nested += "]";
    // 1 -> 5 -> 42 -> variable 42 (0) -> variable 0 (0) ...
    EXPECT_EQ(Expand(nested), "0");

    // Every opener shares the single bracket at the very end. Searching for it anew from each code
    // would make the work grow with the square of the length. The extra 1 in the expected size is
    // that bracket.
    std::string unclosed;
    for (int i = 0; i < 2000; ++i) unclosed += "\\c[99999";
    unclosed += "]";
    // Each colour above 9999 keeps its bracket text: a 7-byte token and "[99999" each.
    EXPECT_EQ(Expand(unclosed).size(), 2000u * 13 + 1);
}

// Leading blanks are skipped and reading stops at the first character that is no digit. Text
// without a leading number gives 0, and values outside 32 bits stop at the nearest limit instead
// of wrapping.
TEST(ReadLeadingNumber, ReadsSignAndDigitsAndSaturates) {
    EXPECT_EQ(ReadLeadingNumber("  -12ab"), -12);
    EXPECT_EQ(ReadLeadingNumber("+7"), 7);
    EXPECT_EQ(ReadLeadingNumber("abc"), 0);
    EXPECT_EQ(ReadLeadingNumber("99999999999999999999"), INT32_MAX);
    EXPECT_EQ(ReadLeadingNumber("-99999999999999999999"), INT32_MIN);
    // The second argument is the start position; from position 0 the "x" would end the reading at
    // once with 0.
    EXPECT_EQ(ReadLeadingNumber("x12", 1), 12);
}

}  // namespace
