/*
 * Writes three small databases to a temporary game folder, loads them with LoadDatabases and
 * checks what arrives in process-wide state. The fixture describes the databases in memory, a test
 * may alter those descriptions, and WriteAll then turns them into files, so a later change has no
 * effect on the next load. Loading fills g_DataState and the g_VariableDb snapshots; the name maps
 * are checked after LinkDatabases, which works on databases already loaded.
 */
#include "data/database_loading.h"

#include <gtest/gtest.h>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "data/data_state.h"
#include "data/database.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/temp_folder.h"

namespace {

// Row d is named after the type plus d and holds the text "f" + d and the number d, so a wrong row
// shows in its value: the last of 30 bgs rows is bgs29 with f29 and 29.
DatabaseTypeDesc TypeWithRows(const std::string& name, int rowCount) {
    DatabaseTypeDesc type;
    type.name = name;
    // The flag marks a text field and the number is the default: volume is 100 in rows the loader
    // adds.
    type.fields = {{"file", true, 0}, {"volume", false, 100}};
    for (int d = 0; d < rowCount; ++d) type.rows.push_back({name + std::to_string(d), {"f" + std::to_string(d), d}});
    return type;
}

class DatabaseLoading : public ::testing::Test {
protected:
    void SetUp() override {
        savedDataFolder_ = g_DataFolderName;
        g_DataFolderName = game_.path().string() + "/Data/";
        system_ = DescribeDatabase(
            {TypeWithRows("maps", 2), TypeWithRows("bgm", 4), TypeWithRows("bgs", 30), TypeWithRows("se", 0)});
        user_ = DescribeDatabase({TypeWithRows("heroes", 3)});
        DatabaseTypeDesc counters = TypeWithRows("counters", 2);
        // These two fields are added after the rows were made, whose values cover two fields. The
        // cells of count therefore come from its default, 5.
        counters.fields.push_back({"count", false, 5});
        counters.fields.push_back({"", false, 0});
        variable_ = DescribeDatabase({counters, TypeWithRows("names", 1)});
    }
    void TearDown() override { g_DataFolderName = savedDataFolder_; }

    // A failed ASSERT leaves this helper but not the calling test, which goes on to its own
    // checks. The numbers are the kinds: 2 system, 0 user, 1 variable.
    void WriteAll() {
        ASSERT_TRUE(WriteDatabaseFiles(g_DataFolderName, 2, system_));
        ASSERT_TRUE(WriteDatabaseFiles(g_DataFolderName, 0, user_));
        ASSERT_TRUE(WriteDatabaseFiles(g_DataFolderName, 1, variable_));
    }

    TempFolder game_;
    std::string savedDataFolder_;
    DatabaseFiles system_, user_, variable_;
};

}  // namespace

TEST_F(DatabaseLoading, LoadsAllThreeWithSpareSoundRows) {
    WriteAll();
    ASSERT_EQ(LoadDatabases(false), kLoadRead);
    EXPECT_EQ(g_DataState.systemDatabase.kind, 2);
    EXPECT_EQ(g_DataState.userDatabase.kind, 0);
    EXPECT_EQ(g_DataState.variableDatabase.kind, 1);
    EXPECT_EQ(g_DataState.systemDatabase.CountRows(0), 2);
    // Ten spare rows follow the stored ones in types 1 to 3: 4 becomes 14, 30 becomes 40 and the
    // empty type gets 10, while type 0 keeps its 2.
    EXPECT_EQ(g_DataState.systemDatabase.CountRows(1), 14);
    EXPECT_EQ(g_DataState.systemDatabase.CountRows(2), 40);
    EXPECT_EQ(g_DataState.systemDatabase.CountRows(3), 10);
    EXPECT_EQ(g_DataState.systemDatabase.ReadNumber(2, 39, 1), 100);  // spare rows take the defaults
    EXPECT_EQ(g_DataState.systemDatabase.typeDefs[2].dataNames.size(), 40u);
    EXPECT_EQ(g_DataState.userDatabase.ReadString(0, 2, 0), "f2");
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 1, 2), 5);
}

TEST_F(DatabaseLoading, MissingSoundTypesAreReportedAndSkipped) {
    system_.types.resize(2);
    system_.typeDefs.resize(2);
    WriteAll();
    ASSERT_EQ(LoadDatabases(false), kLoadRead);
    ASSERT_EQ(g_DataState.systemDatabase.types.size(), 2u);
    EXPECT_EQ(g_DataState.systemDatabase.CountRows(1), 14);
}

TEST_F(DatabaseLoading, SnapshotOfTheVariableDatabase) {
    // Fewer definitions and defaults than types and fields: the missing defaults are 0.
    variable_.typeDefs[0].fieldDefaults.resize(3);
    variable_.typeDefs.resize(1);
    WriteAll();
    ASSERT_EQ(LoadDatabases(false), kLoadRead);
    EXPECT_EQ(g_VariableDbSlotClasses, (std::vector<std::vector<int32_t>>{{2, 1, 1, 1}, {2, 1}}));
    // The volume field of the second type had the default 100, but its definition was cut away, so
    // 0 is expected.
    EXPECT_EQ(g_VariableDbFieldDefaults, (std::vector<std::vector<int32_t>>{{0, 100, 5, 0}, {0, 0}}));
    EXPECT_EQ(g_VariableDbRowCounts, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(g_DataState.variableDatabase.GetDataName(1, 0, 0), TranslateMessageUtf8(L"×NoData"));
}

TEST_F(DatabaseLoading, KeepingTheVariableDatabase) {
    WriteAll();
    ASSERT_EQ(LoadDatabases(false), kLoadRead);
    // The file holds 0 in this cell, so 77 shows after the second load that memory was kept.
    g_DataState.variableDatabase.WriteNumber(0, 0, 1, 77);
    const auto classes = g_VariableDbSlotClasses;
    // One type of nine rows replaces the stored ones, so reading the files would change the row
    // count from 2 to 9 and the slot classes as well.
    variable_ = DescribeDatabase({TypeWithRows("other", 9)});
    WriteAll();
    ASSERT_EQ(LoadDatabases(true), kLoadRead);
    EXPECT_EQ(g_DataState.variableDatabase.ReadNumber(0, 0, 1), 77);
    EXPECT_EQ(g_DataState.variableDatabase.CountRows(0), 2);
    EXPECT_EQ(g_VariableDbSlotClasses, classes);
    EXPECT_EQ(g_VariableDbRowCounts, (std::vector<int32_t>{2, 1}));
}

TEST_F(DatabaseLoading, LinkingBuildsNameIndexes) {
    user_.types[0].rows.resize(10);
    user_.typeDefs[0].dataNames = {"a", "b", "c", "d", "twin", "e", "f", "g", "h", "twin"};
    user_.typeDefs[0].fieldNames = {"file", "file"};
    WriteAll();
    ASSERT_EQ(LoadDatabases(false), kLoadRead);
    LinkDatabases();
    for (Database* db : {&g_DataState.systemDatabase, &g_DataState.userDatabase, &g_DataState.variableDatabase}) {
        EXPECT_EQ(db->systemDb, &g_DataState.systemDatabase);
        EXPECT_EQ(db->userDb, &g_DataState.userDatabase);
        EXPECT_EQ(db->variableDb, &g_DataState.variableDatabase);
    }
    // Numbered 0 variable, 1 system, 2 user; a name used twice gives its lowest number.
    EXPECT_EQ(g_DatabaseTypeNameMaps[0].at("names"), 1);
    // The map numbers are not the kinds: system is kind 2 but map 1, user is kind 0 but map 2.
    EXPECT_EQ(g_DatabaseTypeNameMaps[1].at("bgs"), 2);
    EXPECT_EQ(g_DatabaseTypeNameMaps[2].at("heroes"), 0);
    EXPECT_EQ(g_DatabaseDataNameMaps[2][0].at("twin"), 4);
    EXPECT_EQ(g_DatabaseDataNameMaps[1][2].at("bgs29"), 29);
    EXPECT_EQ(g_DatabaseDataNameMaps[1][2].at(""), 30);  // the spare rows' empty names
    EXPECT_EQ(g_DatabaseFieldNameMaps[2][0].at("file"), 0);
    EXPECT_EQ(g_DatabaseFieldNameMaps[0][0].at("count"), 2);
    EXPECT_EQ(g_DatabaseFieldNameMaps[0][0].at(""), 3);
    ASSERT_EQ(g_DatabaseDataNameMaps[0].size(), 2u);
}

TEST_F(DatabaseLoading, ShiftingRowIndexes) {
    g_DatabaseDataNameMaps[0].assign(1, {});
    for (int d = 0; d < 10; ++d) g_DatabaseDataNameMaps[0][0]["r" + std::to_string(d)] = d;
    // Rows from 5 up move by 3, as if three rows were inserted there: 5 becomes 8, 9 becomes 12.
    ShiftDatabaseIndices(0, 0, 5, 3);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r4"), 4);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r5"), 8);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r9"), 12);
    for (int d = 0; d < 10; ++d) g_DatabaseDataNameMaps[0][0]["r" + std::to_string(d)] = d;
    // A negative shift removes rows: 5 and 6 fall away and become -1, and 7 closes up to 7 - 2 =
    // 5.
    ShiftDatabaseIndices(0, 0, 5, -2);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r4"), 4);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r5"), -1);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r6"), -1);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r7"), 5);
    // Types and databases outside the index change nothing.
    ShiftDatabaseIndices(0, 3, 0, 1);
    ShiftDatabaseIndices(5, 0, 0, 1);
    ShiftDatabaseIndices(0, 0, 0, 0);
    EXPECT_EQ(g_DatabaseDataNameMaps[0][0].at("r7"), 5);
}
