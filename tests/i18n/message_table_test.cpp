/*
 * Checks the rows of MessageTable, which pair a Japanese key with its English text. Some tests
 * walk the MessageCount rows for missing texts, repeated keys and printf placeholders that differ
 * between the two languages; others pin the exact wording of chosen rows. Conversions does the
 * placeholder parsing and is itself tested on fixed samples, since the comparison is worth no more
 * than the parser. Row numbers in the case lists and failure messages count from 1, while the
 * table is indexed from 0.
 */
#include "i18n/message_table.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The printf conversions of a text in order, "%%" included; a percent sign that starts no
// valid conversion (as in "[%]") is literal and left out.
std::vector<std::wstring> Conversions(const std::wstring& text) {
    std::vector<std::wstring> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') continue;
        // j reads ahead over flags, width, precision and length, while i stays on the percent sign
        // until a conversion is complete. A failed attempt therefore resumes at the character
        // after the sign. A space counts as a flag, as in printf, so "50% of" yields "% o".
        size_t j = i + 1;
        if (j < text.size() && text[j] == L'%') {
            found.push_back(L"%%");
            // Skips the second percent sign; otherwise "%%d" would yield "%%" and then a false
            // "%d".
            i = j;
            continue;
        }
        while (j < text.size() && std::wstring_view(L"-+ #0").find(text[j]) != std::wstring_view::npos) ++j;
        while (j < text.size() && (std::iswdigit(text[j]) || text[j] == L'*')) ++j;
        // Digits after the point are optional, so "%.f" is accepted as well as "%.2f".
        if (j < text.size() && text[j] == L'.') {
            ++j;
            while (j < text.size() && (std::iswdigit(text[j]) || text[j] == L'*')) ++j;
        }
        // The first match wins, so a longer prefix must stand before its own beginning: with "I"
        // ahead of "I64", "%I64d" would stop at the 6 and be dropped. j can equal text.size()
        // here, where compare sees an empty rest and matches nothing.
        for (const wchar_t* length : {L"I64", L"I32", L"hh", L"ll", L"h", L"l", L"L", L"z", L"j", L"t", L"I"}) {
            if (text.compare(j, std::wcslen(length), length) == 0) {
                j += std::wcslen(length);
                break;
            }
        }
        if (j < text.size() && std::wstring_view(L"diouxXeEfFgGaAcspn").find(text[j]) != std::wstring_view::npos) {
            // Flags, width and length stay in the stored text: for "%5d" at i = 0, j is 2 and
            // three characters are kept.
            found.push_back(text.substr(i, j - i + 1));
            i = j;
        }
    }
    return found;
}

using ConversionList = std::vector<std::wstring>;

TEST(MessageTable, ConversionParserReadsWhatPrintfReads) {
    struct Case {
        const wchar_t* text;
        ConversionList expected;
    } cases[] = {
        {L"■V%d-%.2i:%5d(%s)", {L"%d", L"%.2i", L"%5d", L"%s"}},
        {L"描画FPS(%.2f %2dms)", {L"%.2f", L"%2d"}},
        {L"%I64d.%I64dms", {L"%I64d", L"%I64d"}},
        {L"BGM音量補正[%]", {}},
        {L"100%% %-3s %+d %lld", {L"%%", L"%-3s", L"%+d", L"%lld"}},
        {L"横%d％", {L"%d"}},
        {L"trailing %", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Conversions(c.text), c.expected);
}

TEST(MessageTable, EveryRowIsCompleteAndEveryKeyUnique) {
    std::set<std::wstring> keys;
    for (size_t row = 0; row < MessageCount; ++row) {
        const MessageEntry& e = MessageTable[row];
        // The null checks are ASSERTs because the lines below dereference both pointers; the other
        // checks go on, so one run reports many bad rows.
        ASSERT_NE(e.japanese, nullptr) << "row " << row + 1;
        ASSERT_NE(e.english, nullptr) << "row " << row + 1;
        EXPECT_NE(e.japanese[0], L'\0') << "row " << row + 1;
        EXPECT_NE(e.english[0], L'\0') << "row " << row + 1;
        // insert gives false in second when an equal text is already in the set, so the later of
        // two equal keys is the row reported.
        EXPECT_TRUE(keys.insert(e.japanese).second) << "duplicate key at row " << row + 1;
        for (const wchar_t* p : {e.japanese, e.english}) {
            for (; *p; ++p) {
                // One UTF-16 code unit per character.
                EXPECT_TRUE(*p < 0xD800 || (*p > 0xDFFF && *p < 0x10000)) << "row " << row + 1;
            }
        }
    }
    EXPECT_EQ(keys.size(), MessageCount);
}

// A formatted English text takes the arguments of its key's placeholders: any difference in
// kind, order or number would read the wrong argument or crash.
TEST(MessageTable, EnglishCarriesTheConversionsOfItsKey) {
    int withConversions = 0;
    for (size_t row = 0; row < MessageCount; ++row) {
        const MessageEntry& e = MessageTable[row];
        ConversionList key = Conversions(e.japanese);
        // The lists are compared as text, so a changed width fails too: "%2d" against "%d" is a
        // difference even though both take one int.
        EXPECT_EQ(key, Conversions(e.english)) << "row " << row + 1;
        // Counts rows, not placeholders; a row with four conversions adds one.
        if (!key.empty()) ++withConversions;
    }
    EXPECT_GT(withConversions, 100);  // the parser does see them
}

TEST(MessageTable, RowsStandInTableOrder) {
    struct Case {
        size_t row;
        const wchar_t* japanese;
        const wchar_t* english;
    } cases[] = {
        {1, L"圧縮の初期化を失敗しました。", L"圧縮の初期化を失敗しました。"},
        {28,
         L"24ビットカラーの画面モードでは、\r\nウィンドウモードでの起動ができません。\r\n強制的に全画面で起動します。",
         L"Window mode is unavailable\r\nin 24bit Color mode. \r\nSwitching to full-screen."},
        {31, L"エラー", L"Error"},
        {38, L"□ ", L"|"},
        {39, L"■ ", L"/"},
        {137, L"←", L"←"},
        {145, L"＼", L"\\"},
        {157, L"テンキー *", L"NumKey  *"},
        {160, L"テンキー /", L"NumKey /"},
        {202, L"Meiryo", L"MS Gothic"},
        {245, L"■", L"@"},
        {246, L"FPS[描画%d=%I64d.%I64dms<%s>/内部%d]ﾏｳｽX%d Y%d/ｽﾌﾟﾗｲﾄ%d枚 [(%d.%dk)Ev処理]=%s",
         L"FPS[Screen%d=%I64d.%I64dms<%s>/Inner%d]MouseX%d Y%d/Sprites%d [(%d.%dk)Ev proc.]=%s"},
        {402, L"ファイル %s のダウンロードに失敗しました。エラー %d", L"Unale to download file %s. Error %d"},
        {406, L"ＭＳ ゴシック", L"MS UI Gothic"},
        {630, L" -----", L" -----"},
        {706, L"コモンイベントファイル \"%s\"が破損しています。", L"Common event file \"%s\" is damaged."},
        {717, L"# ValWatch=>  %d = %s", L"# ValWatch=> %d=%s"},
        {721,
         L"新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n読み込めないためセーブファイル名を変更します。",
         L"新しい実行ファイルで生成されたセーブデータをロードしようとしました。\n読み込めないためセーブファイル名を変更します。"},
    };
    for (const Case& c : cases) {
        // The listed row is 1-based, so row 202 is read from index 201.
        EXPECT_STREQ(MessageTable[c.row - 1].japanese, c.japanese) << "row " << c.row;
        EXPECT_STREQ(MessageTable[c.row - 1].english, c.english) << "row " << c.row;
    }
}

// Rows whose English text is the key itself; "Delay Reset" is already English.
TEST(MessageTable, RowsKeptAsTheirKeyAreExactlyTheFixedOnes) {
    // Holds 1-based row numbers. The comparison below works in both directions: a listed row whose
    // texts differ fails, and so does an unlisted row whose texts are equal.
    std::set<size_t> same = {713};
    for (size_t row = 1; row <= 23; ++row) same.insert(row);
    for (size_t row : {36, 137, 138, 139, 140, 179, 630, 699, 700, 701, 703, 704, 708, 709, 710, 711, 712, 714, 721})
        same.insert(row);
    for (size_t row = 1; row <= MessageCount; ++row) {
        const MessageEntry& e = MessageTable[row - 1];
        EXPECT_EQ(std::wstring(e.japanese) == e.english, same.count(row) == 1) << "row " << row;
    }
}

// The settings-file template differs between the languages only in the comment after "SEandBGM=%d".
TEST(MessageTable, SettingsTemplateDiffersOnlyInItsComment) {
    // A 0-based index: this is row 444 in the numbering of the other tests.
    const MessageEntry& e = MessageTable[443];
    std::wstring japanese = e.japanese, english = e.english;
    ASSERT_EQ(japanese.rfind(L"[DEFAULT]\r\nStart=%d\n", 0), 0u);
    size_t from = japanese.find(L"  # ");
    ASSERT_NE(from, std::wstring::npos);
    // The English text is searched from the offset found in the Japanese one, which fits only
    // while the parts before the comment are equal, as the next check demands. Each text gets its
    // own line end because the comments may differ in length.
    size_t jaEnd = japanese.find(L'\n', from), enEnd = english.find(L'\n', from);
    EXPECT_EQ(japanese.substr(0, from), english.substr(0, from));
    EXPECT_EQ(japanese.substr(jaEnd), english.substr(enEnd));
    EXPECT_EQ(english.substr(from, enEnd - from), L"  # 0:No Sound 1:Only SE 2:Only BGM 3:SE+BGM ON");
}

}  // namespace
