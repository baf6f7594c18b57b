// Database rows to and from text files, and rows of the variable database inserted, removed
// and copied, on generated command lists run through the real dispatcher.
#include <climits>
#include <filesystem>

#include "core/string_utils.h"
#include "core/text_conversion.h"
#include "data/data_state.h"
#include "data/database_loading.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/database_kinds.h"

namespace {

// Drives table import and export, and the insertion, removal and copying of rows, through a real
// interpreter, then checks rows, names, files and the error log. A test prepares the global
// g_DataState, packs a command with Csv or Rows, lets RunCommands play it to the end, and compares
// what RowsOf or the test folder holds with worked-out values. Since the databases are globals,
// SetUp fills the types used here before each test and calls LinkDatabases last. A Fill inside a
// test replaces a type's rows and names without linking again.
enum FileDirection { kReadFile = 0, kWriteFile = 1 };
// Shares the bits from 12 upwards with the file direction, so the command code decides how the
// value is read.
enum RowOperation { kInsert = 0, kRemove = 1, kCopy = 2 };
// Name flags lie above the database and direction bits. With one set, the command looks the type
// or row up by text and ignores the number given for it.
constexpr int32_t kTypeByName = 0x10000;
constexpr int32_t kRowByName = 0x20000;

// The UTF-8 signature. Exports start with it, and substr(3) in the tests cuts off exactly these
// three bytes.
const std::string kBom = "\xEF\xBB\xBF";

// Packs the options word from database, direction and flags: database 3 with direction 1 gives
// 0x1300, and kTypeByName makes that 0x11300. Any number may also be a Var(n) operand, which the
// command resolves when it runs.
EventCommand Csv(int database, int direction, int32_t type, int32_t row, int32_t count, const std::string& file,
                 int32_t nameBits = 0, const std::string& typeName = "", const std::string& rowName = "") {
    std::vector<std::string> texts{file};
    // With a name flag the command carries four texts, whose order is fixed: file, type name, row
    // name, and a last slot left empty here.
    if (nameBits != 0) texts = {file, typeName, rowName, ""};
    return Cmd(kCodeDatabaseCsv, {type, row, 0, (database << 8) | (direction << 12) | nameBits, count}, 0, texts);
}

// For kInsert and kRemove, row is the first row affected and count the number of rows. For kCopy,
// row is the destination and count holds the source row.
EventCommand Rows(int database, int operation, int32_t type, int32_t row, int32_t count, int32_t nameBits = 0,
                  const std::string& typeName = "", const std::string& rowName = "") {
    std::vector<std::string> texts;
    // The first slot stays empty because these commands have no file, but it must be there to keep
    // the names in slots 1 and 2.
    if (nameBits != 0) texts = {"", typeName, rowName, ""};
    return Cmd(kCodeDatabaseInsertRemove, {type, row, 0, (database << 8) | (operation << 12) | nameBits, count}, 0,
               texts);
}

// The row a filled type holds at d: numbers d * 10 and -d, text "行d".
DatabaseRow FilledRow(int d) {
    // Every value depends on d, so a row that lands one place off compares unequal: row 3 is 30,
    // -3 and row 4 is 40, -4.
    DatabaseRow row;
    row.numbers = {d * 10, -d};
    row.strings = {"行" + std::to_string(d)};
    return row;
}

class DatabaseFilesTest : public InterpreterTest {
protected:
    // Names are set before LinkDatabases, so the links are made over the finished definitions.
    // "Boss" belongs to row 5 of type 0, which the insert and remove tests follow as it moves.
    void SetUp() override {
        InterpreterTest::SetUp();
        Fill(g_DataState.variableDatabase, 0, 10);
        Fill(g_DataState.variableDatabase, 1, 3);
        g_DataState.variableDatabase.typeDefs[0].typeName = "Enemies";
        g_DataState.variableDatabase.typeDefs[0].dataNames[5] = "Boss";
        // Gives each type that already exists a definition, keeping both lists the same length
        // before Fill touches type 2.
        g_DataState.userDatabase.typeDefs.assign(g_DataState.userDatabase.types.size(), DatabaseTypeDef());
        Fill(g_DataState.userDatabase, 2, 4);
        g_DataState.systemDatabase.typeDefs.assign(g_DataState.systemDatabase.types.size(), DatabaseTypeDef());
        // The stored row counts must agree with the two Fill calls above.
        g_VariableDbRowCounts = {10, 3};
        LinkDatabases();
    }

    // Type t of `db` with `rows` filled rows, fields "Num", "Num2", "Text", defaults 5 and 6.
    static void Fill(Database& db, int t, int rows) {
        // Grows the list when t lies past its end but never cuts it: filling type 1 in a list of
        // five leaves five. Types added on the way get no rows.
        db.types.resize(std::max<size_t>(db.types.size(), t + 1), MakeCellType(0));
        db.typeDefs.resize(db.types.size());
        // The type needs its full number of rows first, because the loop below assigns by index.
        db.types[t] = MakeCellType(rows);
        for (int d = 0; d < rows; ++d) db.types[t].rows[d] = FilledRow(d);
        DatabaseTypeDef& def = db.typeDefs[t];
        // Clears earlier row names too, so a test that fills type 0 again loses "Boss" from the
        // definition.
        def.dataNames.assign(rows, "");
        def.fieldNames = {"Num", "Num2", "Text"};
        // One entry for each field. Rows created by the commands are expected to hold 5, 6 and an
        // empty text.
        def.fieldDefaults = {5, 6, 0};
    }

    // Each call uses a new interpreter, so nothing but the global state carries over between
    // calls.
    void RunCommands(std::vector<EventCommand> commands) {
        EventInterpreter context;
        Start(context, std::move(commands));
        Frame(context);
        // A null list means that the commands finished within the single frame. ASSERT leaves only
        // this helper, so the calling test still runs on after a failure.
        ASSERT_EQ(context.list, nullptr);
    }

    // Returns the live rows, not a copy. Tests that need a before picture copy them into a vector
    // first.
    std::vector<DatabaseRow>& RowsOf(Database& db, int t) { return db.types[t].rows; }
    // Commands give paths relative to this same folder, so "csv/enemies.csv" in a command is
    // InFolder("csv/enemies.csv") here.
    std::string InFolder(const std::string& name) { return folder.file(name); }
};

// Export, then import into other rows of other databases: as written, as an editor in the game's
// code page saves it, and as plain UTF-8 without the signature.
TEST_F(DatabaseFilesTest, RowsTravelThroughTheFileInBothEncodings) {
    g_DataState.variableDatabase.types[0].rows[2].strings[0] = "a,b \"q\"";  // the export does not escape
    // Start row 1 and count 3 export rows 1, 2 and 3.
    RunCommands({Csv(kVariableDb, kWriteFile, 0, 1, 3, "csv/enemies.csv")});
    const std::string file = ReadFileText(InFolder("csv/enemies.csv"));
    // The header with its trailing comma and line end is 22 bytes, and "10," adds 3, hence 25
    // after the signature. The 10 shows that the export began at row 1, not row 0.
    ASSERT_EQ(file.compare(0, kBom.size() + 25, kBom + "\"Num\",\"Num2\",\"Text\",\r\n10,"), 0) << file;
    const std::string last = "\r\n30,-3,\"行3\",\r\n";
    // The subtraction cannot wrap: the ASSERT above has proved at least 28 bytes, and the expected
    // tail takes 17.
    EXPECT_EQ(file.compare(file.size() - last.size(), last.size(), last), 0) << file;

    // The end iterator is exclusive, so this copies rows 1 to 3 and expected[0] is row 1.
    const std::vector<DatabaseRow> expected(RowsOf(g_DataState.variableDatabase, 0).begin() + 1,
                                            RowsOf(g_DataState.variableDatabase, 0).begin() + 4);
    // A quoted text holding a quote does not survive unescaped; the other rows must.
    RunCommands({Csv(kUserDb, kReadFile, 2, 1, 3, "csv/enemies.csv")});
    // The first file row goes to the start row of the import, so file row n lands in row 1 + n.
    // Row 2 is left out of the checks because it received the text with quotes.
    EXPECT_EQ(RowsOf(g_DataState.userDatabase, 2)[1], expected[0]);
    EXPECT_EQ(RowsOf(g_DataState.userDatabase, 2)[3], expected[2]);
    EXPECT_EQ(RowsOf(g_DataState.userDatabase, 2)[0], FilledRow(0));  // rows before the start stay

    // With the quotes gone, the three rows can be compared as a whole.
    g_DataState.variableDatabase.types[0].rows[2].strings[0] = "剣";
    RunCommands({Csv(kVariableDb, kWriteFile, 0, 1, 3, "csv/enemies.csv")});
    const std::string utf8 = ReadFileText(InFolder("csv/enemies.csv"));
    // The three forms are game code page, UTF-8 without signature, and the export unchanged. The
    // import has to tell them apart from the bytes alone.
    for (const std::string& bytes : {Utf8ToGameText(utf8.substr(3)), utf8.substr(3), utf8}) {
        Fill(g_DataState.variableDatabase, 1, 3);
        // Blanks the target first. Otherwise rows left by the previous round would satisfy the
        // comparison even if nothing was read.
        for (DatabaseRow& row : RowsOf(g_DataState.variableDatabase, 1)) row = DatabaseRow{{0, 0}, {""}};
        WriteFileText(InFolder("csv/back.csv"), bytes);
        RunCommands({Csv(kVariableDb, kReadFile, 1, 0, 3, "csv/back.csv")});
        const std::vector<DatabaseRow> want(RowsOf(g_DataState.variableDatabase, 0).begin() + 1,
                                            RowsOf(g_DataState.variableDatabase, 0).begin() + 4);
        EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1), want) << (bytes == utf8 ? "signed" : "unsigned");
    }
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseFilesTest, TypeAndRowByNameAndTheFileNameExpanded) {
    // Variable 1 supplies the 7 that replaces \v[1] in the file name, giving boss7.csv.
    Set(1, 7);
    // Neither type 99 nor row 99 exists, so the export can succeed only if the names take
    // precedence over the numbers.
    RunCommands(
        {Csv(kVariableDb, kWriteFile, 99, 99, 1, "boss\\v[1].csv", kTypeByName | kRowByName, "Enemies", "Boss")});
    EXPECT_EQ(ReadFileText(InFolder("boss7.csv")), kBom + "\"Num\",\"Num2\",\"Text\",\r\n50,-5,\"行5\",\r\n");

    // The first command fails on the type name. The second uses type number 0 and fails on the row
    // name, which is why the second message is formatted with 0.
    RunCommands({Csv(kVariableDb, kWriteFile, 0, 0, 1, "x.csv", kTypeByName, "Nobody"),
                 Csv(kVariableDb, kWriteFile, 0, 0, 1, "y.csv", kRowByName, "", "Nobody")});
    const std::string log = TakeErrorLog();
    EXPECT_NE(log.find(Tr(L"【DB操作】 以下のタイプ名は存在しません")), std::string::npos) << log;
    EXPECT_NE(log.find(FormatString(Tr(L"【DB操作】 タイプ%d  には以下のデータ名は存在しません").c_str(), 0)),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(InFolder("x.csv")));
    EXPECT_FALSE(std::filesystem::exists(InFolder("y.csv")));
}

TEST_F(DatabaseFilesTest, WritingPastTheLastRowStopsThere) {
    Fill(g_DataState.variableDatabase, 0, 100);
    // Passed below as a count through Var(8), the largest value that an int32_t holds.
    Set(8, INT_MAX);
    // Row 90 plus 50 would reach 140, but the type ends at 100, so ten rows are written. The
    // second export asks for INT_MAX rows and gets the 100 there are.
    RunCommands(
        {Csv(kVariableDb, kWriteFile, 0, 90, 50, "tail.csv"), Csv(kVariableDb, kWriteFile, 0, 0, Var(8), "all.csv")});
    const std::string tail = ReadFileText(InFolder("tail.csv"));
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 11);  // header and rows 90..99
    EXPECT_NE(tail.find("\r\n990,-99,\"行99\",\r\n"), std::string::npos);
    // The leading line end ties the search to the start of a line, so 890 inside another value
    // would not count.
    EXPECT_EQ(tail.find("\r\n890,"), std::string::npos);
    const std::string all = ReadFileText(InFolder("all.csv"));
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 101);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseFilesTest, ReadingPastTheLastRowGrowsTheTypeToHoldTheFile) {
    Fill(g_DataState.variableDatabase, 0, 100);
    // The first line is skipped as a header whatever it says, so a single letter is enough.
    std::string text = "h\r\n";
    for (int i = 0; i < 30; ++i) text += std::to_string(1000 + i) + ",7,\"r\",\r\n";
    WriteFileText(InFolder("thirty.csv"), text);
    // The file holds 30 rows and the count allows 100, so the file decides: 95 + 30 gives 125
    // rows. Rows 95 to 99 are overwritten and 100 to 124 are new.
    RunCommands({Csv(kVariableDb, kReadFile, 0, 95, 100, "thirty.csv")});
    ASSERT_EQ(g_DataState.variableDatabase.CountRows(0), 125);
    // The list of row names has to keep the same length as the rows.
    EXPECT_EQ(g_DataState.variableDatabase.typeDefs[0].dataNames.size(), 125u);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[94], FilledRow(94));
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[95], (DatabaseRow{{1000, 7}, {"r"}}));
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[124], (DatabaseRow{{1029, 7}, {"r"}}));

    // A count smaller than the file reads that many rows and grows only for them.
    RunCommands({Csv(kVariableDb, kReadFile, 0, 124, 3, "thirty.csv")});
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 127);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[126], (DatabaseRow{{1002, 7}, {"r"}}));
    EXPECT_EQ(TakeErrorLog(), "");
}

// A start row read from a variable must not make a type of a billion rows, nor wrap an int.
TEST_F(DatabaseFilesTest, HugeStartRowsGrowNoFurtherThanTheRowLimit) {
    WriteFileText(InFolder("one.csv"), "h\r\n4,4,\"x\",\r\n");
    // 9999 is the last row a type may have. The other two starts lie beyond the limit, and adding
    // the INT_MAX count to any of them would overflow 32 bits.
    for (int32_t start : {1000000000, INT_MAX, 9999}) {
        SCOPED_TRACE(start);
        // Puts the type back to three rows, so that growth in one round does not hide a result in
        // the next.
        Fill(g_DataState.variableDatabase, 1, 3);
        Set(2, start);
        Set(3, INT_MAX);
        RunCommands({Csv(kVariableDb, kReadFile, 1, Var(2), Var(3), "one.csv")});
        const int32_t rows = g_DataState.variableDatabase.CountRows(1);
        // Only the start at 9999 stores its row, growing the type to exactly 10000. The others
        // must leave the type at three rows.
        if (start == 9999) {
            EXPECT_EQ(rows, 10000);
            EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[9999], (DatabaseRow{{4, 4}, {"x"}}));
        } else {
            EXPECT_EQ(rows, 3);
        }
        EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[2], FilledRow(2));
    }
    EXPECT_EQ(TakeErrorLog(), "");
}

struct HostileFile {
    const char* name;
    std::string bytes;
    DatabaseRow row1;  // row 1 of the variable database's type 1 afterwards
    // Looked up through Tr and searched for in the log. Null demands an empty log instead.
    const wchar_t* error;
};

// Takes over the filled databases of the plain fixture and adds one malformed file for each case.
class DatabaseFilesHostile : public DatabaseFilesTest, public testing::WithParamInterface<HostileFile> {};

TEST_P(DatabaseFilesHostile, StoreWhatTheTextHoldsAndNothingElse) {
    const HostileFile& c = GetParam();
    WriteFileText(InFolder("in.csv"), c.bytes);
    // Reads into the middle row of three. The files hold at most one row after the header, so a
    // count of 5 must neither touch row 0 nor grow the type.
    RunCommands({Csv(kVariableDb, kReadFile, 1, 1, 5, "in.csv")});
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[1], c.row1) << c.name;
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[0], FilledRow(0)) << c.name;
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(1), 3) << c.name;
    const std::string log = TakeErrorLog();
    if (c.error) {
        EXPECT_NE(log.find(Tr(c.error)), std::string::npos) << c.name << "\n" << log;
    } else {
        EXPECT_EQ(log, "") << c.name;
    }
}

// Extra columns are dropped, and columns a line lacks keep the row's old values, as the -1 and 行1
// in ShortLine show. Text in a number field gives 0, while digits in a text field stay text.
// Numbers too large for 32 bits stop at INT_MAX or INT_MIN. After a signature, invalid UTF-8 is
// stored byte for byte. A file without a line feed is all header, so nothing is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseFilesHostile,
    testing::Values(
        HostileFile{"ExtraColumns", "h\n1,2,\"a\",9,9,\"zz\",\n", {{1, 2}, {"a"}}, nullptr},
        HostileFile{"ShortLine", "h\n8,\n", {{8, -1}, {"行1"}}, nullptr},
        HostileFile{"TextWhereANumberGoes", "h\n\"x\",abc,17,\n", {{0, 0}, {"17"}}, nullptr},
        HostileFile{"HugeNumbers",
                    "h\n99999999999999999999,-99999999999999999999,\"n\",\n",
                    {{INT_MAX, INT_MIN}, {"n"}},
                    nullptr},
        HostileFile{"SignedButInvalidUtf8", kBom + "h\n3,3,\"\xC3\x28\",\n", {{3, 3}, {"\xC3\x28"}}, nullptr},
        HostileFile{"UnsignedBinary", std::string("h\n\xFF\xFE\x01\xFF,\x80\x81\x82,\x01"), {{0, 0}, {"行1"}}, nullptr},
        HostileFile{"NoLineFeed", "3,3,\"x\",", FilledRow(1), nullptr},
        HostileFile{"Empty", "", FilledRow(1), nullptr}));

TEST_F(DatabaseFilesTest, RefusedOrderChangesNothing) {
    // A readable file whose values differ from row 0, so an import that was let through would
    // show.
    WriteFileText(InFolder("ok.csv"), "h\n1,1,\"x\",\n");
    // Links a game ships out of its folder, to rows of the user's.
    TempFolder outside;
    WriteFileText(outside.path() / "rows.csv", "h\n1,1,\"x\",\n");
    // One link to a file and one to a folder. Their paths look local, so they are refused only if
    // the link's target is examined.
    std::filesystem::create_symlink(outside.path() / "rows.csv", InFolder("linked.csv"));
    std::filesystem::create_directory_symlink(outside.path(), InFolder("Out"));
    // A copy, since the comparison must not follow later changes to the live rows.
    const std::vector<DatabaseRow> before = RowsOf(g_DataState.variableDatabase, 1);
    // An empty error stands for an order that does nothing and logs nothing, as with a count of 0.
    struct Refusal {
        EventCommand command;
        std::wstring error;
    };
    // The first five paths leave the folder by a parent step, a drive letter, an absolute path, a
    // file link and a folder link, and share one message. The rest have an unknown database, a
    // negative type, an absent file and no rows to read.
    const std::vector<Refusal> refusals = {
        {Csv(kVariableDb, kReadFile, 1, 0, 5, "../ok.csv"),
         L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"},
        {Csv(kVariableDb, kReadFile, 1, 0, 5, "C:\\ok.csv"),
         L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"},
        {Csv(kVariableDb, kReadFile, 1, 0, 5, "/tmp/ok.csv"),
         L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"},
        {Csv(kVariableDb, kReadFile, 1, 0, 5, "linked.csv"),
         L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"},
        {Csv(kVariableDb, kReadFile, 1, 0, 5, "Out/rows.csv"),
         L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)"},
        {Csv(3, kReadFile, 1, 0, 5, "ok.csv"), L"DB操作：CSV読み書き　データベース指定がおかしいです"},
        {Csv(kVariableDb, kReadFile, -1, 0, 5, "ok.csv"), L"DB操作：タイプ番号がマイナスです！"},
        {Csv(kVariableDb, kReadFile, 1, 0, 5, "missing.csv"), L"データファイル %s がありません"},
        {Csv(kVariableDb, kReadFile, 1, 0, 0, "ok.csv"), L""},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.command.texts[0]);
        RunCommands({r.command});
        EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1), before);
        const std::string log = TakeErrorLog();
        if (r.error.empty()) {
            EXPECT_EQ(log, "");
        } else {
            std::string message = Tr(r.error.c_str());
            // The log holds a file name in place of %s, so only the part before it is compared.
            // Without a %s, find returns npos and the whole message stays.
            message = message.substr(0, message.find("%s"));
            EXPECT_NE(log.find(message), std::string::npos) << log;
        }
    }
    // Kept out of the table because its message contains the row number and has to be formatted.
    RunCommands({Csv(kVariableDb, kReadFile, 1, -4, 5, "ok.csv")});
    EXPECT_NE(TakeErrorLog().find(FormatString(Tr(L"DB操作：データ番号がマイナスです！ => データ %d").c_str(), -4)),
              std::string::npos);
    // Exports obey the same folder rule, so no file may appear beside the test folder.
    RunCommands({Csv(kVariableDb, kWriteFile, 0, 0, 5, "../out.csv")});
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "out.csv"));
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1), before);
}

TEST_F(DatabaseFilesTest, InsertAddsDefaultRowsAndShiftsTheNameIndex) {
    // Two rows go in before row 3: 10 + 2 gives 12, old row 3 becomes row 5, and "Boss" moves from
    // 5 to 7.
    RunCommands({Rows(kVariableDb, kInsert, 0, 3, 2)});
    ASSERT_EQ(g_DataState.variableDatabase.CountRows(0), 12);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[2], FilledRow(2));
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[3], (DatabaseRow{{5, 6}, {""}}));
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[4], (DatabaseRow{{5, 6}, {""}}));
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[5], FilledRow(3));
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("Boss"), 7);

    // Rows found by name afterwards are the moved ones.
    RunCommands({Csv(kVariableDb, kWriteFile, 0, 0, 1, "boss.csv", kRowByName, "", "Boss")});
    EXPECT_NE(ReadFileText(InFolder("boss.csv")).find("\r\n50,-5,\"行5\",\r\n"), std::string::npos);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseFilesTest, InsertStopsAtTheRowLimit) {
    // 9800 + 500 would pass the limit of 10000, so only 200 rows go in and old row 0 ends up at
    // 200.
    Fill(g_DataState.variableDatabase, 1, 9800);
    RunCommands({Rows(kVariableDb, kInsert, 1, 0, 500)});
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(1), 10000);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[200], FilledRow(0));
    Set(8, INT_MAX);
    // On a full type these all leave the count alone without logging anything, including the start
    // and count of INT_MAX, whose sum would overflow.
    RunCommands({Rows(kVariableDb, kInsert, 1, 0, 1), Rows(kVariableDb, kInsert, 1, 20000, 1),
                 Rows(kVariableDb, kInsert, 1, Var(8), Var(8)), Rows(kVariableDb, kInsert, 1, 0, 0)});
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(1), 10000);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseFilesTest, RemoveTakesRowsAndTheirNamesAway) {
    // Rows 2 and 3 go, so old row 4 becomes row 2 and "Boss" moves from 5 to 3.
    RunCommands({Rows(kVariableDb, kRemove, 0, 2, 2)});
    ASSERT_EQ(g_DataState.variableDatabase.CountRows(0), 8);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[1], FilledRow(1));
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 0)[2], FilledRow(4));
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("Boss"), 3);
    // The name stays with its row, and a type grown again gets no stale names.
    EXPECT_EQ(g_DataState.variableDatabase.GetDataName(0, 3, 0), "Boss");
    EXPECT_EQ(g_DataState.variableDatabase.typeDefs[0].dataNames.size(), 8u);
    // Growing back to ten rows would bring "Boss" up again at its old row 5 if the removal had
    // left the name list alone.
    g_DataState.variableDatabase.EnsureRows(0, 10);
    EXPECT_EQ(g_DataState.variableDatabase.GetDataName(0, 5, 0), "");

    // Past the end: the rest of the type; the named row itself: its name no longer finds a row.
    Fill(g_DataState.variableDatabase, 1, 100);
    RunCommands({Rows(kVariableDb, kRemove, 1, 95, 10), Rows(kVariableDb, kRemove, 0, 3, 1)});
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(1), 95);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[94], FilledRow(94));
    // The key stays in the index with -1 as its row; at() would throw if it had been erased.
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("Boss"), -1);
    EXPECT_EQ(TakeErrorLog(), "");

    Set(8, INT_MAX);
    // Row 94 is the last of 95, so one row goes, although 94 + INT_MAX does not fit in 32 bits.
    RunCommands({Rows(kVariableDb, kRemove, 1, 94, Var(8))});  // the rest of the type, without wrapping
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(1), 94);
    // Nothing to remove: counts, rows and types that do not exist.
    const std::vector<DatabaseRow> before = RowsOf(g_DataState.variableDatabase, 1);
    // Row 94 is now one past the end. With the zero and negative counts, the absent type 7 and the
    // huge start, these are silent no-ops, not errors.
    RunCommands({Rows(kVariableDb, kRemove, 1, 94, 1), Rows(kVariableDb, kRemove, 1, 0, 0),
                 Rows(kVariableDb, kRemove, 1, 0, -5), Rows(kVariableDb, kRemove, 7, 0, 1),
                 Rows(kVariableDb, kRemove, 1, Var(8), Var(8))});
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1), before);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseFilesTest, CopyGrowsToTheDestinationAndRefusesBadRows) {
    Fill(g_DataState.variableDatabase, 1, 100);
    // Copies row 3 to row 150 of a type with 100 rows. The type grows to 151, and the rows in
    // between get the field defaults.
    RunCommands({Rows(kVariableDb, kCopy, 1, 150, 3)});
    ASSERT_EQ(g_DataState.variableDatabase.CountRows(1), 151);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[150], RowsOf(g_DataState.variableDatabase, 1)[3]);
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[149], (DatabaseRow{{5, 6}, {""}}));
    RunCommands({Rows(kVariableDb, kCopy, 1, 7, -3)});  // a negative source is row 0
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1)[7], FilledRow(0));
    EXPECT_EQ(TakeErrorLog(), "");

    const std::vector<DatabaseRow> before = RowsOf(g_DataState.variableDatabase, 1);
    Set(8, INT_MAX);
    // 10000 is the first row number past the limit.
    Set(9, 10000);
    // In order: destination past the limit, source 151 in a type whose last row is 150, a huge
    // source, a huge destination, and a type that does not exist. All five expect the same
    // message.
    for (const EventCommand& bad : {Rows(kVariableDb, kCopy, 1, Var(9), 0), Rows(kVariableDb, kCopy, 1, 5, 151),
                                    Rows(kVariableDb, kCopy, 1, 5, Var(8)), Rows(kVariableDb, kCopy, 1, Var(8), 0),
                                    Rows(kVariableDb, kCopy, 9, 0, 0)}) {
        RunCommands({bad});
        EXPECT_NE(TakeErrorLog().find(Tr(L"「このイベント」のID番号のイベントが見つかりません。")), std::string::npos);
    }
    EXPECT_EQ(RowsOf(g_DataState.variableDatabase, 1), before);
}

TEST_F(DatabaseFilesTest, RowCommandsOnOtherDatabasesAreRefused) {
    const std::vector<DatabaseRow> user = RowsOf(g_DataState.userDatabase, 2);
    // Type 2 of the user database has filled rows, so an operation carried out by mistake would
    // show in them.
    for (int database : {kUserDb, kSystemDb}) {
        for (int operation : {kInsert, kRemove, kCopy}) {
            RunCommands({Rows(database, operation, 2, 1, 1)});
            EXPECT_NE(TakeErrorLog().find(Tr(L"DB操作：データの挿入/抜き取り　CDB以外のデータベース操作はできません")),
                      std::string::npos);
        }
    }
    EXPECT_EQ(RowsOf(g_DataState.userDatabase, 2), user);
    // CountRows gives -1 for a type that does not exist. The variable database has types 0 and 1
    // only, so a refused command must not have created type 2 there.
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(2), -1);
}

}  // namespace
