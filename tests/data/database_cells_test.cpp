#include <gtest/gtest.h>

#include <functional>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "tests/support/temp_folder.h"

namespace {

// A type with fields: 0 number (default 7), 1 text, 2 number (default -3), 3 of no kind.
DatabaseTypeTable MakeTable(int rowCount) {
    DatabaseTypeTable table;
    table.slotKinds = {1000, 2000, 1001, 0};
    table.rows.assign(static_cast<size_t>(rowCount), DatabaseRow());
    for (int d = 0; d < rowCount; ++d) {
        table.rows[d].numbers = {100 + d, 200 + d};
        table.rows[d].strings = {"row" + std::to_string(d)};
    }
    return table;
}

DatabaseTypeDef MakeDef(const std::string& name, int rowCount) {
    DatabaseTypeDef def;
    def.typeName = name;
    def.fieldNames = {"hp", "label", "mp", "none"};
    def.fieldDefaults = {7, 0, -3, 0};
    def.dataNames.clear();
    for (int d = 0; d < rowCount; ++d) def.dataNames.push_back(name + "_" + std::to_string(d));
    return def;
}

Database MakeDatabase(int kind, int typeCount, int rowCount) {
    Database db;
    db.kind = kind;
    for (int t = 0; t < typeCount; ++t) {
        db.types.push_back(MakeTable(rowCount));
        db.typeDefs.push_back(MakeDef("type" + std::to_string(t), rowCount));
    }
    return db;
}

// Runs `action` while a game is running, so that error reports are shown, and gives the text of
// the last report ("" when none was shown).
std::string ReportOf(const std::function<void()>& action) {
    TempFolder folder;
    std::string savedExeFolder = g_ExeFolder;
    g_ExeFolder = folder.path().string() + "/";
    g_CoreState.runtime.request.scene = SceneState::Run;
    g_CoreState.runtime.lastErrorText.clear();
    action();
    ShutdownGraphics();  // the report drew into the back screen
    g_CoreState.runtime.request.scene = SceneState::Reset;
    g_ExeFolder = savedExeFolder;
    return g_CoreState.runtime.lastErrorText;
}

class DatabaseCells : public ::testing::Test {
protected:
    // Messages are compared in their Japanese wording.
    void SetUp() override {
        g_DataState.databaseOutOfRangeFlag = 0;
        savedLanguage_ = g_UiLanguage;
        g_UiLanguage = 0;
    }
    void TearDown() override { g_UiLanguage = savedLanguage_; }
    int savedLanguage_ = 0;
};

}  // namespace

TEST_F(DatabaseCells, ReadsCellsByTheirSlotKind) {
    Database db = MakeDatabase(0, 2, 3);
    EXPECT_EQ(db.ReadNumber(1, 2, 0), 102);
    EXPECT_EQ(db.ReadNumber(1, 2, 2), 202);
    std::string copy;
    EXPECT_EQ(db.ReadString(1, 2, 1, &copy), "row2");
    EXPECT_EQ(copy, "row2");
    // Cells of the other kind or of no kind give the safe value without a report.
    EXPECT_EQ(db.ReadNumber(1, 2, 1), 0);
    EXPECT_EQ(db.ReadNumber(1, 2, 3), 0);
    EXPECT_EQ(db.ReadString(1, 2, 0), "<<ERROR>>");
    EXPECT_EQ(db.ReadString(1, 2, 3), "<<ERROR>>");
    EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, 0);
}

TEST_F(DatabaseCells, BadAddressesGiveSafeValuesAndSetTheFlag) {
    struct Case {
        int kind, t, d, f;
        int32_t number;
        const char* text;
        bool flagged;
    };
    const Case cases[] = {
        {0, -1, 0, 0, 0, "<<ERROR>>", true},  // negative type
        {0, 2, 0, 0, 0, "<<ERROR>>", true},   // type past the end
        {0, 0, 5, 0, 7, "<<ERROR>>", true},   // missing row: the field default, reported
        {0, 0, -1, 2, -3, "<<ERROR>>", true},
        {1, 0, 5, 0, 7, "<<ERROR>>", false},  // variable database: default, no report
        {1, 0, 5, 1, 0, "", false},           // ... and an empty text for a text field
        {1, 0, 5, 9, 0, "<<ERROR>>", false},  // ... a field past the list stays in bounds
        {2, 0, 0, 4, 0, "<<ERROR>>", true},   // field past the slot kinds
        {2, 0, 0, -1, 0, "<<ERROR>>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " t " << c.t << " d " << c.d << " f " << c.f);
        Database db = MakeDatabase(c.kind, 2, 3);
        g_DataState.databaseOutOfRangeFlag = 0;
        EXPECT_EQ(db.ReadNumber(c.t, c.d, c.f), c.number);
        EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, c.flagged ? 1 : 0);
        g_DataState.databaseOutOfRangeFlag = 0;
        std::string untouched = "keep";
        EXPECT_EQ(db.ReadString(c.t, c.d, c.f, &untouched), c.text);
        EXPECT_EQ(untouched, "keep");
        EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, c.flagged ? 1 : 0);
    }
}

TEST_F(DatabaseCells, EmptyVariableDatabaseIsReportedOnReadsAndWrites) {
    Database db;  // kind 1, no types: a save without a variable database
    EXPECT_EQ(db.ReadNumber(0, 0, 0), 0);
    EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, 1);
    g_DataState.databaseOutOfRangeFlag = 0;
    EXPECT_EQ(db.ReadString(0, 0, 0), "<<ERROR>>");
    EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, 1);
    g_DataState.databaseOutOfRangeFlag = 0;
    EXPECT_TRUE(db.WriteNumber(0, 0, 0, 5));
    EXPECT_TRUE(db.WriteString(0, 0, 0, "x"));
    EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, 1);
    EXPECT_TRUE(db.types.empty());
}

TEST_F(DatabaseCells, WritesCheckTheFieldKindAndStayInsideStorage) {
    Database db = MakeDatabase(0, 1, 2);
    EXPECT_TRUE(db.WriteNumber(0, 1, 2, 55));
    EXPECT_EQ(db.types[0].rows[1].numbers[1], 55);
    EXPECT_TRUE(db.WriteString(0, 1, 1, "new"));
    EXPECT_EQ(db.types[0].rows[1].strings[0], "new");
    EXPECT_FALSE(db.WriteNumber(0, 1, 1, 9));
    EXPECT_FALSE(db.WriteString(0, 1, 0, "x"));
    EXPECT_FALSE(db.WriteNumber(0, 1, 3, 9));
    // Addresses outside the type are refused, not written.
    EXPECT_FALSE(db.WriteNumber(0, 2, 0, 9));
    EXPECT_FALSE(db.WriteNumber(1, 0, 0, 9));
    EXPECT_FALSE(db.WriteString(0, 0, 7, "x"));
    db.types[0].rows[0].numbers.clear();  // a row shorter than its slot kinds
    EXPECT_FALSE(db.WriteNumber(0, 0, 0, 9));
    EXPECT_EQ(db.ReadNumber(0, 0, 0), 0);
    EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, 0);
}

TEST_F(DatabaseCells, CountsAndCellPointer) {
    Database db = MakeDatabase(0, 2, 3);
    EXPECT_EQ(db.CountRows(1), 3);
    EXPECT_EQ(db.CountRows(2), -1);
    EXPECT_EQ(db.CountRows(-1), -1);
    EXPECT_EQ(db.CountFields(0), 4);
    EXPECT_EQ(db.CountFields(2), 0);
    int32_t* cell = db.GetNumberCellPointer(1, 2, 2);
    ASSERT_NE(cell, nullptr);
    *cell = 77;
    EXPECT_EQ(db.ReadNumber(1, 2, 2), 77);
    EXPECT_EQ(db.GetNumberCellPointer(1, 2, 1), nullptr);
    EXPECT_EQ(db.GetNumberCellPointer(1, 3, 0), nullptr);
    EXPECT_EQ(db.GetNumberCellPointer(1, -1, 0), nullptr);
    EXPECT_EQ(db.GetNumberCellPointer(1, 0, 4), nullptr);
    EXPECT_EQ(db.GetNumberCellPointer(2, 0, 0), nullptr);
}

TEST_F(DatabaseCells, TypeAndFieldNames) {
    Database db = MakeDatabase(0, 2, 3);
    EXPECT_EQ(db.GetTypeName(1), "type1");
    EXPECT_EQ(db.GetTypeName(2), "×NoData");
    EXPECT_EQ(db.GetFieldName(0, 2), "mp");
    EXPECT_EQ(db.GetFieldName(0, 4), "×NoData");
    EXPECT_EQ(db.GetFieldName(-1, 0), "×NoData");
}

TEST_F(DatabaseCells, DataNamesFollowTheirSource) {
    Database db = MakeDatabase(0, 4, 3);
    db.types[1].dataNameSource = 1;  // first text of the row
    db.types[2].dataNameSource = 2;  // as type 1 (the nearest earlier one not using 2)
    db.types[3].dataNameSource = 2;
    EXPECT_EQ(db.GetDataName(0, 2, 0), "type0_2");
    EXPECT_EQ(db.GetDataName(1, 2, 0), "row2");
    EXPECT_EQ(db.GetDataName(3, 1, 0), "row1");
    EXPECT_EQ(db.GetDataName(0, 3, 0), "×NoData");
    EXPECT_EQ(db.GetDataName(4, 0, 0), "×NoData");
    db.types[1].rows[2].strings.clear();
    EXPECT_EQ(db.GetDataName(1, 2, 0), "");
    // Every earlier type uses source 2 as well: no name.
    db.types[0].dataNameSource = 2;
    db.types[1].dataNameSource = 2;
    EXPECT_EQ(db.GetDataName(3, 1, 0), "×NoData");
    EXPECT_EQ(db.GetDataName(0, 1, 0), "×NoData");
    // Unknown sources give an empty name.
    db.types[0].dataNameSource = 7;
    EXPECT_EQ(db.GetDataName(0, 1, 0), "");
}

TEST_F(DatabaseCells, DataNamesFromOtherDatabases) {
    Database system = MakeDatabase(2, 6, 3);
    Database user = MakeDatabase(0, 4, 3);
    Database variable = MakeDatabase(1, 1, 3);
    for (Database* db : {&system, &user, &variable}) {
        db->systemDb = &system;
        db->userDb = &user;
        db->variableDb = &variable;
    }
    user.types[0].dataNameSource = 10004;
    EXPECT_EQ(user.GetDataName(0, 1, 0), "type4_1");
    user.types[0].dataNameSource = 30000;
    EXPECT_EQ(user.GetDataName(0, 2, 0), "type0_2");
    user.types[0].dataNameSource = 10009;  // no such system type
    EXPECT_EQ(user.GetDataName(0, 2, 0), "×NoData");
    // A type naming itself gives no name.
    system.types[5].dataNameSource = 10005;
    EXPECT_EQ(system.GetDataName(5, 1, 0), "×NoData");
    // Two types naming each other stop when the chain gets too deep.
    system.types[5].dataNameSource = 20003;
    user.types[3].dataNameSource = 10005;
    EXPECT_EQ(system.GetDataName(5, 1, 0), "×LoopError");
    // A missing link passes the range over: an empty name.
    user.systemDb = nullptr;
    user.types[0].dataNameSource = 10004;
    EXPECT_EQ(user.GetDataName(0, 1, 0), "");
}

TEST_F(DatabaseCells, EnsureRowsGrowsWithDefaultsAndCuts) {
    Database db = MakeDatabase(0, 1, 5);
    db.EnsureRows(0, 3);
    EXPECT_EQ(db.CountRows(0), 3);
    EXPECT_EQ(db.typeDefs[0].dataNames.size(), 3u);
    db.EnsureRows(0, 6);
    ASSERT_EQ(db.CountRows(0), 6);
    EXPECT_EQ(db.typeDefs[0].dataNames.size(), 6u);
    EXPECT_EQ(db.typeDefs[0].dataNames[5], "");
    EXPECT_EQ(db.ReadNumber(0, 2, 0), 102);  // kept rows keep their values
    EXPECT_EQ(db.ReadNumber(0, 5, 0), 7);
    EXPECT_EQ(db.ReadNumber(0, 5, 2), -3);
    EXPECT_EQ(db.ReadString(0, 5, 1), "");
    EXPECT_EQ(db.types[0].rows[5].numbers.size(), 2u);
    EXPECT_EQ(db.types[0].rows[5].strings.size(), 1u);
    // Defaults missing from the definition give 0.
    db.typeDefs[0].fieldDefaults = {9};
    db.EnsureRows(0, 7);
    EXPECT_EQ(db.ReadNumber(0, 6, 0), 9);
    EXPECT_EQ(db.ReadNumber(0, 6, 2), 0);
    // A missing type is reported without the out-of-range flag and changes nothing.
    db.EnsureRows(3, 2);
    EXPECT_EQ(g_DataState.databaseOutOfRangeFlag, 0);
    EXPECT_EQ(db.types.size(), 1u);
}

TEST_F(DatabaseCells, InsertVariableDbRows) {
    g_DataState.variableDatabase = MakeDatabase(1, 1, 4);
    // Position past the end grows the type first, then appends.
    ASSERT_TRUE(InsertVariableDbRows(0, 7, 2));
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 9);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 8, 2), -3);
    // Insertion in the middle moves the later rows and leaves the names alone.
    ASSERT_TRUE(InsertVariableDbRows(0, 1, 1));
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 10);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 1, 0), 7);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 2, 0), 101);
    EXPECT_EQ(g_DataState.variableDatabase.typeDefs[0].dataNames.size(), 7u);
    EXPECT_FALSE(InsertVariableDbRows(-1, 0, 1));
    EXPECT_FALSE(InsertVariableDbRows(0, -1, 1));
    EXPECT_FALSE(InsertVariableDbRows(0, 0, -1));
    EXPECT_FALSE(InsertVariableDbRows(1, 0, 1));  // missing type: reported, refused
}

TEST_F(DatabaseCells, InsertVariableDbRowsKeepsTheRowLimit) {
    g_DataState.variableDatabase = MakeDatabase(1, 1, 9999);
    EXPECT_FALSE(InsertVariableDbRows(0, 0, 2));
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 9999);
    EXPECT_TRUE(InsertVariableDbRows(0, 0, 1));
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 10000);
    // A far position would grow the type past the limit (or exhaust memory): refused.
    g_DataState.variableDatabase = MakeDatabase(1, 1, 4);
    EXPECT_FALSE(InsertVariableDbRows(0, 2000000000, 1));
    EXPECT_FALSE(InsertVariableDbRows(0, 9999, 2));
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 4);
}

TEST_F(DatabaseCells, ResetVariableDbRow) {
    g_DataState.variableDatabase = MakeDatabase(1, 1, 3);
    g_DataState.variableDatabase.typeDefs[0].fieldDefaults = {11};  // no default for field 2
    ResetVariableDbRow(0, 1);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 1, 0), 11);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 1, 2), 0);
    EXPECT_EQ(g_DataState.variableDatabase.ReadString(0, 1, 1), "");
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 2, 0), 102);
    // Bad addresses change nothing.
    ResetVariableDbRow(0, 3);
    ResetVariableDbRow(0, -1);
    ResetVariableDbRow(4, 0);
    ResetVariableDbRow(-1, 0);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 2, 0), 102);
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 3);
}

TEST_F(DatabaseCells, ReportsNameTheDatabaseAndTheAddress) {
    Database user = MakeDatabase(0, 2, 3);
    Database system = MakeDatabase(2, 2, 3);
    Database variable = MakeDatabase(1, 2, 3);
    Database odd = MakeDatabase(7, 2, 3);
    struct Case {
        std::function<void()> action;
        const char* firstLine;
    };
    const Case cases[] = {
        {[&] { user.ReadNumber(4, 0, 0); }, "【ユーザDB】エラー：存在しないタイプ番号 4 を読みに行っています"},
        {[&] { system.ReadString(1, 9, 0); },
         "【システムDB】エラー：タイプ 1 に存在しないデータ番号 9 を読みに行っています"},
        {[&] { variable.ReadNumber(-2, 0, 0); }, "【可変DB】エラー：存在しないタイプ番号 -2 を読みに行っています"},
        {[&] { odd.ReadNumber(3, 0, 0); }, "【Error DB】エラー：存在しないタイプ番号 3 を読みに行っています"},
        {[&] { user.ReadNumber(1, 2, 6); },
         "エラー：存在しない内容番号を読みに行っています\n【ユーザDB】タイプ 1 データ番号2 項目6(Max4種)"},
        {[&] { user.EnsureRows(5, 1); }, "このDBにタイプ5は存在しません、対象DBを間違えていないかご確認下さい"},
        {[&] { Database().ReadNumber(0, 0, 0); }, "【DBアクセスエラー】 対象のセーブデータ内に可変DBが存在しません！"},
    };
    for (const Case& c : cases) {
        std::string report = ReportOf(c.action);
        EXPECT_EQ(report.rfind(c.firstLine, 0), 0u) << report;
    }
    // A missing row of the variable database and a cell of the other kind are not reported.
    EXPECT_EQ(ReportOf([&] { variable.ReadNumber(0, 9, 0); }), "");
    EXPECT_EQ(ReportOf([&] { user.ReadString(0, 0, 0); }), "");
}

TEST_F(DatabaseCells, ResetReportsBadTypeAndNegativeRow) {
    g_DataState.variableDatabase = MakeDatabase(1, 1, 3);
    EXPECT_EQ(ReportOf([] {
                  ResetVariableDbRow(0, -4);
              }).rfind("DB初期化:初期化しようとしたデータ番号 -4 はマイナスです", 0),
              0u);
    EXPECT_EQ(ReportOf([] { ResetVariableDbRow(2, 0); }).rfind("DB初期化:初期化しようとしたタイプ番号2がありません", 0),
              0u);
    EXPECT_EQ(ReportOf([] { ResetVariableDbRow(0, 5); }), "");
}
