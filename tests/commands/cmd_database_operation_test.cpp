// The database operation on generated command lists run through the real dispatcher.
#include "core/string_utils.h"
#include "data/data_state.h"
#include "data/database_loading.h"
#include "interpreter/interpreter_state.h"
#include "tests/interpreter/interpreter_fixture.h"
#include "tests/support/database_kinds.h"

namespace {

// Checks the command that writes, reads, resets and queries single database cells. DbOptions packs
// how the command works, DbOp adds the type, data and item numbers, and RunCommands plays the list
// in a real interpreter. Results are read back through the variable storage, where a database cell
// has a number of its own built from one of these bases. SetUp gives the global databases known
// names, defaults and row counts and links them before a test runs. Wrong requests are judged by
// the error log together with the values that must stay as they were.
constexpr int32_t kVariableCell = 1100000000;
constexpr int32_t kUserCell = 1000000000;
constexpr int32_t kSystemCell = 1300000000;

// The direction occupies four bits, so other values can be passed too; one test uses 2 and 15.
enum Direction { kWrite = 0, kRead = 1 };

// Four bits each for form, operator, database and direction, with the name flags from 0x10000
// upwards. Form 1, operator 2, database 3 and direction 1 give 0x1321. An argument above 15 would
// spill into the next field.
int32_t DbOptions(int form, int op, int database, int direction, int32_t nameBits = 0) {
    return form | (op << 4) | (database << 8) | (direction << 12) | nameBits;
}

// The last number is the value's source when writing and the destination when reading. The texts
// hold either a literal in slot 0 or the type, data and item names in slots 1 to 3.
EventCommand DbOp(int32_t type, int32_t data, int32_t item, int32_t options, int32_t variable,
                  std::vector<std::string> texts = {}) {
    return Cmd(kCodeDatabaseOperation, {type, data, item, options, variable}, 0, std::move(texts));
}

class DatabaseOperationTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        // Variable database: two types of 3 rows with defaults 5 and 6 for its numbers.
        g_DataState.variableDatabase.typeDefs.assign(2, DatabaseTypeDef());
        // Items 0 and 1 are numbers and item 2 is a text, in both types.
        for (DatabaseTypeDef& def : g_DataState.variableDatabase.typeDefs) {
            def.fieldDefaults = {5, 6, 0};
            def.dataNames.assign(3, "");
            def.fieldNames = {"a", "b", "c"};
        }
        // Resetting a whole type relies on these stored counts, so they are set to the three rows
        // each type has.
        g_VariableDbRowCounts = {3, 3};
        // User database type 1 "Items": row 3 "Potion", fields Price, Slot\d[10], Note.
        g_DataState.userDatabase.typeDefs.assign(4, DatabaseTypeDef());
        // A reference into typeDefs, valid only as long as that vector is not assigned or resized
        // again.
        DatabaseTypeDef& items = g_DataState.userDatabase.typeDefs[1];
        items.typeName = "Items";
        items.dataNames.assign(10, "");
        items.dataNames[3] = "Potion";
        items.fieldNames = {"Price", "Slot\\d[10]", "Note"};
        items.fieldDefaults = {0, 0, 0};
        // Numbers and texts lie in separate lists, so the text with index 0 is item 2, after the
        // two numbers.
        g_DataState.userDatabase.types[1].rows[3].numbers = {120, 4};
        g_DataState.userDatabase.types[1].rows[3].strings = {"heals"};
        // System database: the sound types carry ten spare rows.
        g_DataState.systemDatabase.types[2] = MakeCellType(30);
        // Seven rows in a type that is counted without deducting spare rows, to contrast with type
        // 2.
        g_DataState.systemDatabase.types[5] = MakeCellType(7);
        g_DataState.systemDatabase.typeDefs.assign(24, DatabaseTypeDef());
        // Comes last, when the names that the lookup tests search for are in place.
        LinkDatabases();
    }

    // The list has to finish within one frame. A failed ASSERT returns from this helper only, and
    // the test goes on.
    void RunCommands(std::vector<EventCommand> commands) {
        EventInterpreter context;
        Start(context, std::move(commands));
        Frame(context);
        ASSERT_EQ(context.list, nullptr);
    }

    int32_t Cell(int32_t base, int t, int d, int i) {
        // A type spans 1000000 numbers and a data row 100, so type 1, data 3, item 2 of the user
        // database is 1001000302.
        return g_InterpreterState.variables.GetNumber(base + t * 1000000 + d * 100 + i);
    }
    std::string Text(int32_t id) { return g_InterpreterState.variables.GetString(id); }
    void SetText(int32_t id, const std::string& text) { g_InterpreterState.variables.SetString(id, nullptr, text); }
};

// The current value is 20 in each case, and expected is 20 combined with value by op.
struct OperatorCase {
    int op;
    int32_t value;
    int32_t expected;
};

class DatabaseOperators : public DatabaseOperationTest, public testing::WithParamInterface<OperatorCase> {};

TEST_P(DatabaseOperators, WriteAndReadCombineWithTheCurrentValue) {
    const OperatorCase& c = GetParam();
    // The cell that the write test changes starts at 20, as does variable 1 for the read.
    g_InterpreterState.variables.SetNumber(kVariableCell + 100, 20);  // type 0, data 1, item 0
    Set(1, 20);
    Set(9, c.value);
    // The first command applies the operator to the cell. The second stores the plain value in
    // another cell, and the third reads that cell into variable 1 with the same operator. One
    // table row therefore covers both directions.
    RunCommands({DbOp(0, 1, 0, DbOptions(0, c.op, kVariableDb, kWrite), Var(9)),
                 DbOp(0, 2, 1, DbOptions(0, 0, kVariableDb, kWrite), Var(9)),
                 DbOp(0, 2, 1, DbOptions(0, c.op, kVariableDb, kRead), Var(1))});
    EXPECT_EQ(Cell(kVariableCell, 0, 1, 0), c.expected);
    // Reading brings the cell's value (c.value) into variable 1 (20) by the same operator.
    EXPECT_EQ(Get(1), c.expected);
    EXPECT_EQ(TakeErrorLog(), "");
}

// With 20 and 7, operators 0 to 5 set, add, subtract, multiply, divide and take the remainder: 7,
// 27, 13, 140, 2 and 6. Operators 8 and 15 leave the 20 alone. In the last case 20 * 200000000 is
// 4000000000, which wraps by 4294967296 to -294967296.
INSTANTIATE_TEST_SUITE_P(Operators, DatabaseOperators,
                         testing::Values(OperatorCase{0, 7, 7}, OperatorCase{1, 7, 27}, OperatorCase{2, 7, 13},
                                         OperatorCase{3, 7, 140}, OperatorCase{4, 7, 2}, OperatorCase{5, 7, 6},
                                         OperatorCase{6, 7, 20}, OperatorCase{7, 7, 7}, OperatorCase{8, 7, 20},
                                         OperatorCase{15, 7, 20},
                                         // A zero value counts as 1: division keeps the value, modulo gives 0.
                                         OperatorCase{4, 0, 20}, OperatorCase{5, 0, 0},
                                         // Plain 32-bit arithmetic: no clamping at two thousand million.
                                         OperatorCase{3, 200000000, -294967296}));

TEST_F(DatabaseOperationTest, WriteFormsOfNumbers) {
    Set(1, 42);
    Set(2, Var(1));  // form 1: variable 2 names the variable that supplies the value
    // Three sources of a number: variable 1 directly, variable 1 named by variable 2, and the
    // plain number -17. Each goes to a different cell, so one cannot cover for another.
    RunCommands({DbOp(0, 0, 0, DbOptions(0, 0, kVariableDb, kWrite), Var(1)),
                 DbOp(0, 0, 1, DbOptions(1, 0, kVariableDb, kWrite), Var(2)),
                 DbOp(1, 2, 1, DbOptions(0, 0, kVariableDb, kWrite), -17)});
    EXPECT_EQ(Cell(kVariableCell, 0, 0, 0), 42);
    EXPECT_EQ(Cell(kVariableCell, 0, 0, 1), 42);
    EXPECT_EQ(Cell(kVariableCell, 1, 2, 1), -17);
}

TEST_F(DatabaseOperationTest, WriteFormsOfTexts) {
    SetText(Str(1), "abc");
    // Stores the number of the text variable, not its content, for form 1 to follow.
    Set(2, Str(1));
    Set(5, 9);
    const int32_t cell = kVariableCell + 2;  // type 0, data 0, item 2 (text)
    // Setting and then appending "abc" gives "abcabc". Form 2 takes its text from slot 0 and
    // expands \v[5] to 9 before storing, and the appended "!" completes "v=9!". The "?" must not
    // appear, and no error is logged for it.
    RunCommands({DbOp(0, 0, 2, DbOptions(0, 0, kVariableDb, kWrite), Str(1)),
                 DbOp(0, 0, 2, DbOptions(1, 1, kVariableDb, kWrite), Var(2)),
                 DbOp(0, 1, 2, DbOptions(2, 0, kVariableDb, kWrite), 0, {"v=\\v[5]"}),
                 DbOp(0, 1, 2, DbOptions(2, 1, kVariableDb, kWrite), 0, {"!"}),
                 // Text operators other than set and append write nothing.
                 DbOp(0, 1, 2, DbOptions(2, 2, kVariableDb, kWrite), 0, {"?"})});
    EXPECT_EQ(Text(cell), "abcabc");
    EXPECT_EQ(Text(cell + 100), "v=9!");
    EXPECT_EQ(TakeErrorLog(), "");
}

struct KindErrorCase {
    const char* name;
    int32_t item;  // 0 a number cell, 2 a text cell
    // Form 0 takes the source directly, form 1 takes it from the variable named, and form 2 uses
    // the literal text.
    int form;
    int32_t variable;
    // The message expected in the log, which differs for each form and direction of the mismatch.
    const wchar_t* message;
};

class DatabaseWriteKindErrors : public DatabaseOperationTest, public testing::WithParamInterface<KindErrorCase> {};

TEST_P(DatabaseWriteKindErrors, AreReportedAndWriteNothing) {
    const KindErrorCase& c = GetParam();
    SetText(Str(1), "text");
    // Variable 2 names a text and variable 3 names a number, so form 1 can be given the wrong kind
    // either way.
    Set(1, 3);
    Set(2, Str(1));
    Set(3, Var(1));
    // Known contents in both cells show whether a refused write changed anything.
    g_InterpreterState.variables.SetNumber(kVariableCell, 11);
    SetText(kVariableCell + 2, "kept");
    // "words" goes along in each case, but only form 2 takes its value from it.
    RunCommands({DbOp(0, 0, c.item, DbOptions(c.form, 0, kVariableDb, kWrite), c.variable, {"words"})});
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(c.message)), std::string::npos) << c.name;
    EXPECT_EQ(Cell(kVariableCell, 0, 0, 0), 11) << c.name;
    EXPECT_EQ(Text(kVariableCell + 2), "kept") << c.name;
}

// The cases are named by index because gtest does not accept the spaces in their descriptions as
// test names.
INSTANTIATE_TEST_SUITE_P(
    Write, DatabaseWriteKindErrors,
    testing::Values(KindErrorCase{"text into number", 0, 0, Str(1),
                                  L"DB書込 ERROR1：変数を格納すべき場所に文字列を代入しようとしました"},
                    KindErrorCase{"number into text", 2, 0, Var(1),
                                  L"DB書込 ERROR2：文字列を格納すべき場所に変数を代入しようとしました"},
                    KindErrorCase{"named text into number", 0, 1, Var(2),
                                  L"DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました"},
                    KindErrorCase{"named number into text", 2, 1, Var(3),
                                  L"DB書込 ERROR4：文字列を格納すべき場所に変数を代入しようとしました"},
                    KindErrorCase{"literal text into number", 0, 2, 0,
                                  L"DB書込 ERROR5：変数を格納すべき場所に文字列を代入しようとしました"}),
    [](const testing::TestParamInfo<KindErrorCase>& info) { return std::to_string(info.index); });

TEST_F(DatabaseOperationTest, NegativeIndicesAreReportedAndEndTheCommand) {
    // One command with two bad numbers logs both, so checking does not stop at the first. The item
    // is valid, and its message must be absent.
    RunCommands({DbOp(-1, -1, 0, DbOptions(0, 0, kVariableDb, kWrite), 5)});
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(L"DB操作：タイプ番号がマイナスです！")), std::string::npos);
    EXPECT_NE(log.find(FormatString(TranslateMessageUtf8(L"DB操作：データ番号がマイナスです！ => データ %d"), -1)),
              std::string::npos);
    EXPECT_EQ(log.find(TranslateMessageUtf8(L"DB操作：内容番号がマイナスです！")), std::string::npos);

    // A value that the refused read must leave in place.
    Set(1, 77);
    // -4 is used because -1, -2 and -3 can be requests for counts, resets and names. One command
    // writes and one reads, so the same message must appear twice.
    RunCommands({DbOp(0, 0, -4, DbOptions(0, 0, kVariableDb, kWrite), 5),
                 DbOp(0, 0, -4, DbOptions(0, 0, kUserDb, kRead), Var(1))});
    log = TakeErrorLog();
    size_t first = log.find(TranslateMessageUtf8(L"DB操作：内容番号がマイナスです！"));
    ASSERT_NE(first, std::string::npos);
    // Starts one byte past the first match, so that it finds the second report and not the same
    // one again.
    EXPECT_NE(log.find(TranslateMessageUtf8(L"DB操作：内容番号がマイナスです！"), first + 1), std::string::npos);
    EXPECT_EQ(Get(1), 77);
}

TEST_F(DatabaseOperationTest, NumbersBeyondTheCellAddressWriteNoOtherCell) {
    // Data 10000 of type 0 would be type 1's data 0 if it were simply added into the ID.
    RunCommands({DbOp(0, 10000, 0, DbOptions(0, 0, kVariableDb, kWrite), 99),
                 DbOp(0, 0, 100, DbOptions(0, 0, kVariableDb, kWrite), 98)});
    // 10000 data rows of 100 numbers make 1000000, exactly one type, so the 99 would have landed
    // here.
    EXPECT_EQ(Cell(kVariableCell, 1, 0, 0), 0);
    // Item 100 is as wide as one data row, so the 98 would have landed in data 1.
    EXPECT_EQ(Cell(kVariableCell, 0, 1, 0), 0);
    // A data number out of range must not make the type grow either.
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 3);
    // The run loop reports the command as one that reached outside the database.
    EXPECT_NE(TakeErrorLog().find(
                  FormatString(TranslateMessageUtf8(L"Ev%d Common%d Line%d DBの存在しない部分を読みに行こうとしました"),
                               -1, -1, -1)),
              std::string::npos);
}

TEST_F(DatabaseOperationTest, WritingBeyondTheRowsGrowsTheType) {
    RunCommands({DbOp(0, 6, 1, DbOptions(0, 0, kVariableDb, kWrite), 31)});
    // Row 6 needs at least seven rows. The check leaves open whether the type grows by more than
    // that.
    EXPECT_GE(g_DataState.variableDatabase.CountRows(0), 7);
    EXPECT_EQ(Cell(kVariableCell, 0, 6, 1), 31);
}

TEST_F(DatabaseOperationTest, ResetOfAllRowsCoversRowsAddedSinceLoading) {
    g_DataState.variableDatabase.EnsureRows(0, 5);  // stored count 3
    // Values 100 to 104 differ from the default 5, so a row that the reset skipped shows up.
    for (int d = 0; d < 5; ++d) g_InterpreterState.variables.SetNumber(kVariableCell + d * 100, 100 + d);
    g_InterpreterState.variables.SetNumber(kVariableCell + 1000000, 50);  // type 1 stays
    // -2 as the data number resets the whole type. All five rows must return to 5, not just the
    // three that the stored count covers.
    RunCommands({DbOp(0, -2, 0, DbOptions(0, 0, kVariableDb, kWrite), 0)});
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 5);
    for (int d = 0; d < 5; ++d) EXPECT_EQ(Cell(kVariableCell, 0, d, 0), 5) << d;
    EXPECT_EQ(Cell(kVariableCell, 1, 0, 0), 50);

    // A type cut below its stored count grows back to it.
    g_DataState.variableDatabase.EnsureRows(1, 1);
    RunCommands({DbOp(1, -2, 0, DbOptions(0, 0, kVariableDb, kWrite), 0)});
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(1), 3);
    EXPECT_EQ(Cell(kVariableCell, 1, 0, 0), 5);
}

TEST_F(DatabaseOperationTest, ResetOfOneRowAndOfAMissingType) {
    // Rows 1 and 2 both get values other than the default, so the test can tell a reset of one row
    // from a reset of the type.
    g_InterpreterState.variables.SetNumber(kVariableCell + 100, 70);
    g_InterpreterState.variables.SetNumber(kVariableCell + 200, 80);
    SetText(kVariableCell + 102, "gone");
    // -2 as the item resets only the data row named: its number returns to 5 and its text becomes
    // empty.
    RunCommands({DbOp(0, 1, -2, DbOptions(0, 0, kVariableDb, kWrite), 0)});
    EXPECT_EQ(Cell(kVariableCell, 0, 1, 0), 5);
    EXPECT_EQ(Text(kVariableCell + 102), "");
    EXPECT_EQ(Cell(kVariableCell, 0, 2, 0), 80);
    EXPECT_EQ(TakeErrorLog(), "");

    // A negative number, the first number past the two types, and one far beyond. Each is reported
    // with its own number, and the type count checked afterwards shows that none was created.
    for (int32_t type : {-1, 2, 500}) {
        RunCommands({DbOp(type, -2, 0, DbOptions(0, 0, kVariableDb, kWrite), 0)});
        EXPECT_NE(TakeErrorLog().find(
                      FormatString(TranslateMessageUtf8(L"DB初期化:初期化しようとしたタイプ番号%dがありません"), type)),
                  std::string::npos)
            << type;
    }
    EXPECT_EQ(g_DataState.variableDatabase.types.size(), 2u);
}

TEST_F(DatabaseOperationTest, ReadsFromEachDatabaseAndIntoAnIndirectDestination) {
    // Type 5, data 2, item 1 of the system database.
    g_InterpreterState.variables.SetNumber(kSystemCell + 5000000 + 200 + 1, 61);
    Set(4, Var(2));  // form 1: variable 4 names the destination
    Set(2, 1);
    // Adding 61 to the 1 in variable 2 gives 62, while variable 4, which only names the
    // destination, must keep its value. The two text reads set "heals" and then append it.
    RunCommands({DbOp(1, 3, 0, DbOptions(0, 0, kUserDb, kRead), Var(1)),
                 DbOp(5, 2, 1, DbOptions(1, 1, kSystemDb, kRead), Var(4)),
                 DbOp(1, 3, 2, DbOptions(0, 0, kUserDb, kRead), Str(1)),
                 DbOp(1, 3, 2, DbOptions(0, 1, kUserDb, kRead), Str(1))});
    EXPECT_EQ(Get(1), 120);
    EXPECT_EQ(Get(2), 62);  // 1 + 61
    EXPECT_EQ(Get(4), Var(2));
    EXPECT_EQ(Text(Str(1)), "healsheals");
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseOperationTest, ReadKindErrors) {
    Set(1, 8);
    SetText(Str(1), "kept");
    // A text cell read into a number variable, then a number cell read into a text variable. Both
    // destinations have to keep their contents.
    RunCommands({DbOp(1, 3, 2, DbOptions(0, 0, kUserDb, kRead), Var(1)),
                 DbOp(1, 3, 0, DbOptions(0, 0, kUserDb, kRead), Str(1))});
    std::string log = TakeErrorLog();
    // This message gives the source first and then the destination; the detail line for the other
    // error gives the destination first.
    EXPECT_NE(log.find(FormatString(
                  TranslateMessageUtf8(L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (%dを%dに)"),
                  kUserCell + 1000000 + 302, Var(1))),
              std::string::npos);
    EXPECT_NE(log.find(TranslateMessageUtf8(L"DB読込 ERROR6：文字列を格納すべき場所に変数を代入しようとしました")),
              std::string::npos);
    EXPECT_NE(log.find(FormatString(TranslateMessageUtf8(L"代入先 %d 代入元 %d"), Str(1), kUserCell + 1000000 + 300)),
              std::string::npos);
    EXPECT_EQ(Get(1), 8);
    EXPECT_EQ(Text(Str(1)), "kept");
}

TEST_F(DatabaseOperationTest, RowAndFieldCounts) {
    // The 1 must be overwritten by the third command, which sets. Keeping it would make the final
    // sum come out as 7.
    Set(3, 1);
    // -1 as the data number asks for the row count, and -1 as the item for the field count. With
    // both, Items gives its 3 fields and not its 10 rows. The last command adds the 3 fields of
    // variable type 1, making 6.
    RunCommands({DbOp(2, -1, 0, DbOptions(0, 0, kSystemDb, kRead), Var(1)),  // sound type: 30 - 10 spare
                 DbOp(5, -1, 0, DbOptions(0, 0, kSystemDb, kRead), Var(2)),  // plain count
                 DbOp(1, -1, -1, DbOptions(0, 0, kUserDb, kRead), Var(3)),   // fields win over rows
                 DbOp(1, 0, -1, DbOptions(0, 1, kVariableDb, kRead), Var(3))});
    EXPECT_EQ(Get(1), 20);
    EXPECT_EQ(Get(2), 7);
    EXPECT_EQ(Get(3), 6);
    EXPECT_EQ(TakeErrorLog(), "");

    // The destination keeps this value when the type does not exist.
    Set(4, 5);
    RunCommands({DbOp(9, -1, 0, DbOptions(0, 0, kUserDb, kRead), Var(4))});
    std::string log = TakeErrorLog();
    EXPECT_NE(log.find(TranslateMessageUtf8(L"DB読込 ERROR：読み込もうとしたタイプ番号が存在しません ")),
              std::string::npos);
    EXPECT_NE(log.find(FormatString(TranslateMessageUtf8(L"ユーザDB タイプ%d"), 9)), std::string::npos);
    EXPECT_EQ(Get(4), 5);
}

TEST_F(DatabaseOperationTest, NameQueries) {
    // -3 stands for a name: as both numbers it gives the type name, as the item the data name, and
    // as the data number the item name. Item 1 turns \d[10] into 11, and "Price" is appended to
    // it. With a name flag the query runs the other way and gives the number that belongs to the
    // name.
    RunCommands({DbOp(1, -3, -3, DbOptions(0, 0, kUserDb, kRead), Str(1)),
                 DbOp(1, 3, -3, DbOptions(0, 0, kUserDb, kRead), Str(2)),
                 DbOp(1, -3, 1, DbOptions(0, 0, kUserDb, kRead), Str(3)),
                 DbOp(1, -3, 0, DbOptions(0, 1, kUserDb, kRead), Str(3)),
                 DbOp(0, -3, -3, DbOptions(0, 0, kUserDb, kRead, 0x10000), Var(1), {"", "Items", "", ""}),
                 DbOp(1, 0, -3, DbOptions(0, 0, kUserDb, kRead, 0x20000), Var(2), {"", "", "Potion", ""}),
                 DbOp(1, -3, 0, DbOptions(0, 0, kUserDb, kRead, 0x40000), Var(3), {"", "", "", "Note"})});
    EXPECT_EQ(Text(Str(1)), "Items");
    EXPECT_EQ(Text(Str(2)), "Potion");
    EXPECT_EQ(Text(Str(3)), "Slot11Price");
    EXPECT_EQ(Get(1), 1);
    EXPECT_EQ(Get(2), 3);
    EXPECT_EQ(Get(3), 2);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseOperationTest, ItemNameNumberCode) {
    struct Case {
        const char* field;
        int item;
        const char* expected;
    };
    // The number in \d[n] has the item number added: 10 + 2 is 12, and with item 3 the pair 1 and
    // 2 becomes 4-5. When the bracket is not closed, \d disappears and the rest stays as written.
    for (const Case& c : {Case{"Slot\\d[10]", 2, "Slot12"}, Case{"\\d[1]-\\d[2]", 3, "4-5"},
                          Case{"Open\\d[4", 1, "Open[4"}, Case{"\\d[", 0, "["}}) {
        // Four equal names, so that any item from 0 to 3 finds the same text and only the added
        // number varies.
        g_DataState.userDatabase.typeDefs[2].fieldNames.assign(4, c.field);
        RunCommands({DbOp(2, -3, c.item, DbOptions(0, 0, kUserDb, kRead), Str(1))});
        EXPECT_EQ(Text(Str(1)), c.expected) << c.field;
    }
}

TEST_F(DatabaseOperationTest, NameQueryKindErrors) {
    Set(1, 4);
    SetText(Str(1), "kept");
    // Three names sent to a number variable, then a number found by name sent to a text variable.
    RunCommands({DbOp(1, -3, -3, DbOptions(0, 0, kUserDb, kRead), Var(1)),
                 DbOp(1, 3, -3, DbOptions(0, 0, kUserDb, kRead), Var(1)),
                 DbOp(1, -3, 1, DbOptions(0, 0, kUserDb, kRead), Var(1)),
                 DbOp(1, -3, -3, DbOptions(0, 0, kUserDb, kRead, 0x10000), Str(1))});
    std::string log = TakeErrorLog();
    for (const wchar_t* error : {L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (タイプ名を%dに)",
                                 L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (データ名を%dに)",
                                 L"DB読込 ERROR7：変数を格納すべき場所に文字列を代入しようとしました (項目名を%dに)"}) {
        EXPECT_NE(log.find(FormatString(TranslateMessageUtf8(error), Var(1))), std::string::npos);
    }
    // The number query reports with the wording of a write error although the command reads.
    EXPECT_NE(log.find(TranslateMessageUtf8(L"DB書込 ERROR3.5：変数を格納すべき場所に文字列を代入しようとしました")),
              std::string::npos);
    EXPECT_EQ(Get(1), 4);
    EXPECT_EQ(Text(Str(1)), "kept");
}

TEST_F(DatabaseOperationTest, CellsAddressedByName) {
    // 0x70000 sets the three name flags together. The numbers are 0, so only the names can lead to
    // the price of 120.
    RunCommands({DbOp(0, 0, 0, DbOptions(0, 0, kUserDb, kRead, 0x70000), Var(1), {"", "Items", "Potion", "Price"}),
                 // Names are honoured only with four texts.
                 DbOp(0, 0, 0, DbOptions(0, 0, kUserDb, kRead, 0x70000), Var(2), {"", "Items", "Potion"})});
    EXPECT_EQ(Get(1), 120);
    // With three texts the command falls back on the numbers, and type 0, data 0, item 0 holds 0.
    // No error is logged.
    EXPECT_EQ(Get(2), 0);
    EXPECT_EQ(TakeErrorLog(), "");
}

TEST_F(DatabaseOperationTest, NamesThatMatchNothingAreReported) {
    Set(1, 3);
    struct Case {
        std::vector<std::string> texts;
        std::string line;
    };
    // Each case has one wrong name, preceded by correct ones. The messages give the numbers found
    // so far, such as type 1 and data 3 for an unknown item.
    const std::vector<Case> cases = {
        {{"", "Weapons", "Potion", "Price"}, TranslateMessageUtf8(L"【DB操作】 以下のタイプ名は存在しません")},
        {{"", "Items", "Elixir", "Price"},
         FormatString(TranslateMessageUtf8(L"【DB操作】 タイプ%d  には以下のデータ名は存在しません"), 1)},
        {{"", "Items", "Potion", "Weight"},
         FormatString(TranslateMessageUtf8(L"【DB操作】 タイプ%d データ%d には以下の項目名は存在しません"), 1, 3)},
    };
    for (const Case& c : cases) {
        RunCommands({DbOp(0, 0, 0, DbOptions(0, 0, kUserDb, kRead, 0x70000), Var(1), c.texts)});
        std::string log = TakeErrorLog();
        EXPECT_NE(log.find(c.line), std::string::npos) << c.line;
        // The log must also quote the name that was not found, so the condition picks the wrong
        // text of the case.
        EXPECT_NE(log.find(c.texts[1] == "Items" ? (c.texts[2] == "Potion" ? "Weight" : "Elixir") : "Weapons"),
                  std::string::npos);
        EXPECT_EQ(Get(1), 3);
    }
    // A database code without name maps finds no name.
    RunCommands({DbOp(0, 0, 0, DbOptions(0, 0, 7, kRead, 0x10000), Var(1), {"", "Items", "", ""})});
    EXPECT_NE(TakeErrorLog().find(TranslateMessageUtf8(L"【DB操作】 以下のタイプ名は存在しません")), std::string::npos);
}

TEST_F(DatabaseOperationTest, UnknownDirectionsAndDatabasesDoNothing) {
    Set(1, 3);
    g_InterpreterState.variables.SetNumber(kVariableCell, 9);
    // The directions 2 and 15 and the database 3 are ignored in silence. The 55 would show in the
    // cell if an unknown direction counted as a write.
    RunCommands({DbOp(0, 0, 0, DbOptions(0, 0, kVariableDb, 2), 55),
                 DbOp(0, 0, 0, DbOptions(0, 0, kVariableDb, 15), 55),
                 DbOp(0, 0, 0, DbOptions(0, 0, 3, kRead), Var(1))});
    EXPECT_EQ(Cell(kVariableCell, 0, 0, 0), 9);
    EXPECT_EQ(Get(1), 3);
    EXPECT_EQ(TakeErrorLog(), "");
}

}  // namespace
