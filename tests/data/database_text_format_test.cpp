// Database rows as comma-separated text: the exact export bytes, the import parser's states,
// round trips in both text encodings, and damaged or hostile texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "data/database.h"
#include "data/database_text.h"
#include "../support/temp_folder.h"

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// A user database with one type whose fields have the given classes (1 number, 2 text) and
// `rows` rows; fields are named F0, F1, ...
Database FieldClassDatabase(const std::vector<int>& classes, int rows) {
    Database db;
    db.kind = 0;
    DatabaseTypeTable table;
    DatabaseTypeDef def;
    table.slotKinds.clear();
    def.fieldNames.clear();
    int numbers = 0;
    int texts = 0;
    for (size_t i = 0; i < classes.size(); ++i) {
        // A slot number holds the storage and the position in it: 1000 and up point into numbers,
        // 2000 and up into strings. Classes {1, 2, 1} give 1000, 2000 and 1001, so field 2 is
        // numbers[1].
        table.slotKinds.push_back(classes[i] == 1 ? 1000 + numbers++ : 2000 + texts++);
        def.fieldNames.push_back("F" + std::to_string(i));
    }
    DatabaseRow row;
    row.numbers.assign(numbers, 0);
    row.strings.assign(texts, std::string());
    table.rows.assign(rows, row);
    def.dataNames.assign(rows, "");
    def.fieldDefaults.assign(classes.size(), 0);
    db.types = {table};
    db.typeDefs = {def};
    return db;
}

int32_t Num(Database& db, int d, int f) { return db.ReadNumber(0, d, f); }
std::string Str(Database& db, int d, int f) { return db.ReadString(0, d, f); }

TEST(DatabaseTextExport, WritesSignatureHeaderAndRowsExactly) {
    Database db = FieldClassDatabase({1, 2}, 3);
    db.typeDefs[0].fieldNames = {"Price", "Name"};
    db.WriteNumber(0, 1, 0, 120);
    db.WriteString(0, 1, 1, "Potion");
    db.WriteNumber(0, 2, 0, -7);
    db.WriteString(0, 2, 1, "a,b");
    const std::string expected =
        "\xEF\xBB\xBF\"Price\",\"Name\",\r\n"
        "120,\"Potion\",\r\n"
        "-7,\"a,b\",\r\n";
    // Type 0, first row 1, two rows: row 0 is left out. A comma follows the last cell too, before
    // the CR LF.
    EXPECT_EQ(BuildDatabaseExportText(db, 0, 1, 2), expected);
}

TEST(DatabaseTextExport, FieldsOfOtherClassesKeepTheirNameButNoValue) {
    Database db = FieldClassDatabase({1, 2}, 1);
    // Slot 0 is neither a number nor a text. The header still names the field, but the row has two
    // cells for three names, so cells after the gap stand one column further left than their
    // names.
    db.types[0].slotKinds = {1000, 0, 2000};
    db.typeDefs[0].fieldNames = {"a", "gap", "c"};
    db.WriteNumber(0, 0, 0, 4);
    db.WriteString(0, 0, 2, "z");
    EXPECT_EQ(BuildDatabaseExportText(db, 0, 0, 1), kBom + "\"a\",\"gap\",\"c\",\r\n4,\"z\",\r\n");
}

TEST(DatabaseTextExport, MissingTypeGivesAnEmptyHeaderAndBlankRows) {
    Database db = FieldClassDatabase({1}, 1);
    // Type 3 does not exist. The signature and the line ends are still written: one for the header
    // and one for each of the two rows asked for.
    EXPECT_EQ(BuildDatabaseExportText(db, 3, 0, 2), kBom + "\r\n\r\n\r\n");
}

TEST(DatabaseTextRoundTrip, ExportedRowsComeBackUnchanged) {
    Database source = FieldClassDatabase({1, 2, 1, 2}, 4);
    // Eight texts fill four rows of two text fields: row d takes entries 2d and 2d + 1, so row 2
    // gets the code with the quote and the empty text.
    const std::vector<std::string> texts = {"plain", "two\r\nlines", "comma, inside", "日本語のテキスト",
                                            // an internal code whose argument bytes are a quote and a comma
                                            "\x01\x04\x02\",x", "", "\x01\x03\x16\x05icon", "end"};
    for (int d = 0; d < 4; ++d) {
        source.WriteNumber(0, d, 0, d == 1 ? INT32_MIN : d * 1000 + 7);
        source.WriteNumber(0, d, 2, d == 2 ? INT32_MAX : -d);
        source.WriteString(0, d, 1, texts[d * 2]);
        source.WriteString(0, d, 3, texts[d * 2 + 1]);
    }
    const std::string text = BuildDatabaseExportText(source, 0, 0, 4);
    Database target = FieldClassDatabase({1, 2, 1, 2}, 4);
    // The last three arguments are the first row's limit on rows to read and whether to store,
    // after the type and first row. 100 is more than the text holds, so its end stops the count at
    // 4.
    EXPECT_EQ(ParseDatabaseText(target, text, 0, 0, 100, 0), 4);
    EXPECT_NE(target.types[0].rows, source.types[0].rows);  // the dry run stored nothing
    EXPECT_EQ(ParseDatabaseText(target, text, 0, 0, 100, 1), 4);
    EXPECT_EQ(target.types[0].rows, source.types[0].rows);
}

TEST(DatabaseTextRoundTrip, ThroughFilesInBothEncodings) {
    TempFolder folder;
    // Files are written only inside the game folder.
    const std::string savedExeFolder = g_ExeFolder;
    // Exports are confined to this folder, so it has to point at the temporary one while the file
    // is written. The imports further down work with the old value back in place.
    g_ExeFolder = folder.path().string() + "/";
    Database source = FieldClassDatabase({1, 2}, 2);
    source.WriteNumber(0, 0, 0, 31);
    source.WriteString(0, 0, 1, "ポーション");
    source.WriteNumber(0, 1, 0, -2);
    source.WriteString(0, 1, 1, "剣");
    const std::string path = folder.file("rows.csv");
    ExportDatabaseToFile(source, path, 0, 0, 2);
    g_ExeFolder = savedExeFolder;
    const std::string utf8File = ReadFileText(path);
    ASSERT_EQ(utf8File.compare(0, 3, kBom), 0);

    Database fromUtf8 = FieldClassDatabase({1, 2}, 2);
    EXPECT_EQ(ImportDatabaseFromFile(fromUtf8, path, 0, 0, 2, 1), 2);
    EXPECT_EQ(fromUtf8.types[0].rows, source.types[0].rows);

    // The same rows saved by an editor in the game's code page, without the signature.
    const std::string codePageFile = Utf8ToGameText(utf8File.substr(3));
    // Were these bytes valid UTF-8, the import would take them as such and the code page branch
    // would go untested.
    ASSERT_FALSE(IsValidUtf8(codePageFile.c_str()));
    WriteFileText(path, codePageFile);
    Database fromCodePage = FieldClassDatabase({1, 2}, 2);
    EXPECT_EQ(ImportDatabaseFromFile(fromCodePage, path, 0, 0, 2, 1), 2);
    EXPECT_EQ(fromCodePage.types[0].rows, source.types[0].rows);

    // Valid UTF-8 without the signature is taken as UTF-8.
    WriteFileText(path, utf8File.substr(3));
    Database fromBare = FieldClassDatabase({1, 2}, 2);
    EXPECT_EQ(ImportDatabaseFromFile(fromBare, path, 0, 0, 2, 1), 2);
    EXPECT_EQ(fromBare.types[0].rows, source.types[0].rows);
}

struct ParseCase {
    const char* name;
    // Everything up to the first line feed is passed over as the header, hence the throwaway h
    // that opens the row cases.
    std::string text;
    std::vector<int> classes;
    int rowCount;
    int apply;
    // Counts lines, not stored rows. A text without a line feed gives 1 though nothing is stored,
    // while a lone header line gives 0. A last line that is a bare digit without a line feed
    // counts when storing but not in a dry run: one full row followed by 7 gives 2 and 1.
    int32_t result;
    // Row 0 and row 1 as "n:<value>" / "s:<text>" per field; "-" leaves the cell unchecked.
    std::vector<std::vector<std::string>> cells;
};

class DatabaseTextParse : public testing::TestWithParam<ParseCase> {};

TEST_P(DatabaseTextParse, StoresAndCounts) {
    const ParseCase& c = GetParam();
    Database db = FieldClassDatabase(c.classes, 3);
    // Cells start as -1 and "old" so that a stored 0 or empty text can be told from an untouched
    // cell; EmptyNumberField and EmptyTextField rely on this.
    for (size_t f = 0; f < c.classes.size(); ++f) {
        for (int d = 0; d < 3; ++d) {
            if (c.classes[f] == 1) db.WriteNumber(0, d, static_cast<int>(f), -1);
            else db.WriteString(0, d, static_cast<int>(f), "old");
        }
    }
    EXPECT_EQ(ParseDatabaseText(db, c.text, 0, 0, c.rowCount, c.apply), c.result) << c.name;
    for (size_t d = 0; d < c.cells.size(); ++d) {
        for (size_t f = 0; f < c.cells[d].size(); ++f) {
            const std::string& want = c.cells[d][f];
            if (want == "-") continue;
            const int row = static_cast<int>(d);
            const int field = static_cast<int>(f);
            if (want[0] == 'n')
                EXPECT_EQ(Num(db, row, field), std::stoll(want.substr(2))) << c.name << " " << d << "," << f;
            else EXPECT_EQ(Str(db, row, field), want.substr(2)) << c.name << " " << d << "," << f;
        }
    }
}

// A cell is stored when it ends: a number or bare text at its comma, a quoted text at its closing
// quote. So 4,"b","c cut short stores 4 and b but leaves the third cell old. A doubled quote gives
// one quote, a line feed inside quotes becomes CR LF, and characters between the closing quote and
// the comma are dropped. Numbers clamp to the int range; abc reads as 0 and -5x as -5. The zero
// byte case passes its length, since a bare literal would stop at that byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseTextParse,
    testing::Values(
        ParseCase{"HeaderOnly", "\"a\",\"b\",\r\n", {1, 2}, 100, 1, 0, {{"n:-1", "s:old"}}},
        ParseCase{"NoLineFeedAtAll", "1,\"x\",", {1, 2}, 100, 1, 1, {{"n:-1", "s:old"}}},
        ParseCase{"EmptyFile", "", {1, 2}, 100, 0, 1, {{"n:-1", "s:old"}}},
        ParseCase{"EmptyNumberField", "h\n5,,\"t\",\r\n", {1, 1, 2}, 100, 1, 1, {{"n:5", "n:0", "s:t"}}},
        ParseCase{"EmptyTextField", "h\n5,,\"t\",\r\n", {1, 2, 2}, 100, 1, 1, {{"n:5", "s:", "s:t"}}},
        ParseCase{"DoubledQuote", "h\n\"a\"\"b\",\r\n", {2}, 100, 1, 1, {{"s:a\"b"}}},
        ParseCase{"LineBreakInQuotes", "h\n\"a\nb\",\n", {2}, 100, 1, 1, {{"s:a\r\nb"}}},
        ParseCase{"TextAfterClosingQuoteIgnored", "h\n\"a\"xyz,9,\n", {2, 1}, 100, 1, 1, {{"s:a", "n:9"}}},
        ParseCase{"UnquotedText", "h\nab cd,\n", {2}, 100, 1, 1, {{"s:ab cd"}}},
        ParseCase{"LastLineWithoutLineFeed", "h\n1,\"a\",\n7", {1, 2}, 100, 1, 2, {{"n:1", "s:a"}, {"n:-1", "s:old"}}},
        ParseCase{"LastDigitOnlyNotCountedInDryRun", "h\n1,\"a\",\n7", {1, 2}, 100, 0, 1, {{"n:-1", "s:old"}}},
        ParseCase{"UnfinishedLastLineStoresItsClosedFields",
                  "h\n4,\"b\",\"c",
                  {1, 2, 2},
                  100,
                  1,
                  1,
                  {{"n:4", "s:b", "s:old"}}},
        ParseCase{"StopsAfterRowCount", "h\n1,\n2,\n3,\n", {1}, 2, 1, 2, {{"n:1"}, {"n:2"}}},
        ParseCase{"ExtraColumnsIgnored", "h\n1,\"a\",99,\"zzz\",\n", {1, 2}, 100, 1, 1, {{"n:1", "s:a"}}},
        ParseCase{"ShortLineLeavesLaterFields", "h\n8,\n", {1, 2}, 100, 1, 1, {{"n:8", "s:old"}}},
        ParseCase{"HugeNumbersSaturate",
                  "h\n99999999999999999999,-99999999999999999999,\n",
                  {1, 1},
                  100,
                  1,
                  1,
                  {{"n:2147483647", "n:-2147483648"}}},
        ParseCase{"BlanksSignAndGarbage", "h\n  +12,abc,-5x,\n", {1, 1, 1}, 100, 1, 1, {{"n:12", "n:0", "n:-5"}}},
        ParseCase{"ZeroByteEndsTheText", std::string("h\n1,\n2,\n\0003,\n", 13), {1}, 100, 1, 2, {{"n:1"}, {"n:2"}}},
        ParseCase{"CodeAtTheEndStaysInside", "h\n\"ab\x01\x0F", {2}, 100, 1, 1, {{"s:old"}}},
        ParseCase{"BadCodeLengthIsPassedOver", "h\n\"a\x01\x90\x62\",\n", {2}, 100, 1, 1, {{"-"}}},
        ParseCase{"CodeInStateZeroStartsAnUnquotedField",
                  "h\n\x01\x03\x02\x05,\n",
                  {2},
                  100,
                  1,
                  1,
                  {{"s:\x01\x03\x02\x05"}}}));

TEST(DatabaseTextImport, RowsBeyondTheTypeAreNotWritten) {
    Database db = FieldClassDatabase({1}, 3);
    // Starting at row 2, the values aim at rows 2, 3 and 4 of a type with three rows. The result
    // counts three lines, but one cell is written and the type does not grow.
    EXPECT_EQ(ParseDatabaseText(db, "h\n1,\n2,\n3,\n", 0, 2, 100, 1), 3);
    EXPECT_EQ(db.CountRows(0), 3);
    EXPECT_EQ(Num(db, 2, 0), 1);
    EXPECT_EQ(ParseDatabaseText(db, "h\n1,\n", 4, 0, 100, 1), 1);  // not a type: nothing stored
    // Row numbers counted past the top of int neither wrap nor store.
    const Database before = db;
    // Counting up from INT_MAX - 1 passes the top of int at the third row. The result still
    // follows the lines, 3 here; the dry run below gives 2, because its last line is a bare digit.
    EXPECT_EQ(ParseDatabaseText(db, "h\n1,\n2,\n3,\n", 0, INT_MAX - 1, 100, 1), 3);
    EXPECT_EQ(ParseDatabaseText(db, "h\n1,\n2,\n3", 0, INT_MAX - 1, 100, 0), 2);
    EXPECT_EQ(db.types[0].rows, before.types[0].rows);
}

// The signature says UTF-8: every row is read, and a stray byte stays in its cell as written
// rather than being converted from the code page.
TEST(DatabaseTextImport, SignedTextIsUtf8EvenWhereItsBytesAreNot) {
    Database db = FieldClassDatabase({1, 2}, 2);
    EXPECT_EQ(ParseDatabaseText(db, kBom + "h\n1,\"ok\",\n2,\"\xFF\xFE\",\n", 0, 0, 100, 1), 2);
    EXPECT_EQ(db.ReadNumber(0, 0, 0), 1);
    EXPECT_EQ(db.ReadString(0, 0, 1), "ok");
    EXPECT_EQ(db.ReadNumber(0, 1, 0), 2);
    EXPECT_EQ(db.ReadString(0, 1, 1), "\xFF\xFE");
}

TEST(DatabaseTextImport, MissingFileChangesNothing) {
    TempFolder folder;
    Database db = FieldClassDatabase({1}, 2);
    const Database before = db;
    bool failed = false;
    // A header without rows also gives 0, so the flag is what reports the missing file.
    EXPECT_EQ(ImportDatabaseFromFile(db, folder.file("none.csv"), 0, 0, 5, 1, &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(db.types[0].rows, before.types[0].rows);
}

TEST(DatabaseTextImport, EveryTruncationKeepsTheCompleteRowsAndNothingElse) {
    Database source = FieldClassDatabase({1, 2, 1}, 3);
    for (int d = 0; d < 3; ++d) {
        source.WriteNumber(0, d, 0, 100 + d);
        // The CR LF inside the text must not pass for the end of a row; the scan below tells them
        // apart by the comma that stands before a real one.
        source.WriteString(0, d, 1, "row \x01\x03\x02\x05 text\r\nmore");
        source.WriteNumber(0, d, 2, -1 - d);  // differs from the blank value in every row
    }
    const std::string text = BuildDatabaseExportText(source, 0, 0, 3);
    for (size_t length = 0; length <= text.size(); ++length) {
        const std::string cut = text.substr(0, length);
        Database db = FieldClassDatabase({1, 2, 1}, 3);
        const Database blank = db;
        ParseDatabaseText(db, cut, 0, 0, 100, 1);
        const size_t header = cut.find('\n');
        int complete = 0;
        size_t lineStart = cut.size();
        // A cut inside the header leaves no row to look at: the loop starts at the end, the
        // partial line is empty and three blank rows are expected.
        for (size_t p = header == std::string::npos ? cut.size() : header + 1; p < cut.size(); ++p) {
            if (cut[p] == '\n' && p >= 2 && cut[p - 1] == '\r' && cut[p - 2] == ',') {
                ++complete;
                lineStart = p + 1;
            }
        }
        // With the header whole and no row finished, the cut line starts right after the header,
        // whose own commas and quotes must not be counted.
        if (complete == 0 && header != std::string::npos) lineStart = header + 1;
        // The cut line keeps exactly the fields it ended: a number by its comma, the text by
        // its closing quote (the text itself holds neither).
        const std::string partial = cut.substr(std::min(lineStart, cut.size()));
        const auto commas = std::count(partial.begin(), partial.end(), ',');
        const auto quotes = std::count(partial.begin(), partial.end(), '"');
        for (int d = 0; d < 3; ++d) {
            // Rows before the cut must equal the source and rows after it must stay blank; the one
            // at the cut is put together cell by cell below.
            DatabaseRow want = d < complete ? source.types[0].rows[d] : blank.types[0].rows[d];
            if (d == complete) {
                // Commas end fields 0, 1 and 2 in turn, so the last number needs the third:
                // 100,"...",-1 has two and leaves that cell at 0.
                if (commas >= 1) want.numbers[0] = source.types[0].rows[d].numbers[0];
                if (quotes >= 2) want.strings[0] = source.types[0].rows[d].strings[0];
                if (commas >= 3) want.numbers[1] = source.types[0].rows[d].numbers[1];
            }
            EXPECT_EQ(db.types[0].rows[d], want) << "length " << length << " row " << d;
        }
    }
}

TEST(DatabaseTextFields, TypesWiderThanTheClassTableStayInsideStorage) {
    std::vector<int> classes(120, 1);
    Database db = FieldClassDatabase(classes, 1);
    for (int f = 0; f < 120; ++f) db.WriteNumber(0, 0, f, f);
    const std::string text = BuildDatabaseExportText(db, 0, 0, 1);
    EXPECT_NE(text.find("\"F119\","), std::string::npos);
    EXPECT_NE(text.find("\r\n0,1,"), std::string::npos);
    EXPECT_EQ(text.find(",100,"), std::string::npos);  // values past the table are left out
    std::string line = "h\n";
    for (int f = 0; f < 120; ++f) line += "7,";
    line += "\n";
    EXPECT_EQ(ParseDatabaseText(db, line, 0, 0, 10, 1), 1);
    EXPECT_EQ(Num(db, 0, 99), 7);
    // Field 100 keeps its own 100 while field 99 took the 7, which puts the boundary between them.
    EXPECT_EQ(Num(db, 0, 100), 100);
}

TEST(DatabaseTextExport, UnwritableFileIsLeftAlone) {
    TempFolder folder;
    Database db = FieldClassDatabase({1}, 1);
    ExportDatabaseToFile(db, folder.file("missing/sub/rows.csv"), 0, 0, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing/sub/rows.csv")));
}

}  // namespace
