#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "core/save_buffer.h"
#include "core/text_conversion.h"
#include "data/database.h"
#include "data/database_loading.h"
#include "tools/gamedata/database_writer.h"
#include "tests/save/save_bytes.h"
#include "tests/support/load_messages.h"
#include "tests/support/temp_folder.h"

namespace {

// The variable database's part of a save body as the file writer lays it out.
std::vector<uint8_t> WriteDatabasePart(std::vector<DatabaseTypeTable>& tables) {
    return WriteTwoPasses([&] {
        g_SaveBuffer.WriteByte(0x6F);
        g_SaveBuffer.WriteInt(static_cast<int32_t>(tables.size()));
        for (DatabaseTypeTable& table : tables) EXPECT_TRUE(table.WriteSave());
    });
}

DatabaseTypeDesc MonstersType() {
    DatabaseTypeDesc t;
    t.name = "Monsters";
    t.fields = {{"hp", false, 10}, {"name", true, 0}, {"level", false, 7}};
    t.rows = {{"slime", {5, "スライム", 1}}, {"bat", {8, "bat", 2}}};
    return t;
}

DatabaseTypeDesc SwitchesType() {
    DatabaseTypeDesc t;
    t.name = "Switches";
    t.fields = {{"on", false, 3}};
    t.rows = {{"a", {1}}};
    return t;
}

class DatabaseSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDataFolder_ = g_DataFolderName;
        savedClasses_ = g_VariableDbSlotClasses;
        savedDefaults_ = g_VariableDbFieldDefaults;
        g_DataFolderName = game_.path().string() + "/Data/";
        files_ = DescribeDatabase({MonstersType(), SwitchesType()});
        ASSERT_TRUE(WriteDatabaseFiles(g_DataFolderName, 1, files_));
        // The layout of the game's variable database as loaded at start.
        g_VariableDbSlotClasses = {{1, 2, 1}, {1}};
        g_VariableDbFieldDefaults = {{10, 0, 7}, {3}};
    }
    void TearDown() override {
        g_DataFolderName = savedDataFolder_;
        g_VariableDbSlotClasses = savedClasses_;
        g_VariableDbFieldDefaults = savedDefaults_;
        g_SaveBuffer.version = kCurrentSaveVersion;
        g_SaveBuffer.utf8Text = 1;
    }

    TempFolder game_;
    DatabaseFiles files_;

private:
    std::string savedDataFolder_;
    std::vector<std::vector<int32_t>> savedClasses_;
    std::vector<std::vector<int32_t>> savedDefaults_;
};

TEST_F(DatabaseSaveTest, TableIsWrittenWithTagMinusTwoAndRowsEnlargedToTheirType) {
    DatabaseTypeTable table;
    table.headerTag = -1;
    table.dataNameSource = 1;
    table.slotKinds = {1000, 2000, 1001, 5};
    table.rows.assign(2, DatabaseRow());
    table.rows[0].numbers = {1, 2};
    table.rows[0].strings = {"a"};
    table.rows[1].numbers = {3};
    table.rows[1].strings = {};
    std::vector<uint8_t> image = WriteTwoPasses([&] { EXPECT_TRUE(table.WriteSave()); });
    SaveBytes expected;
    expected.I32(-2).I32(1).I32(4).I32s({1000, 2000, 1001, 5}).I32(2);
    expected.I32s({1, 2}).Text32("a");
    expected.I32s({3, 0}).Text32("");
    EXPECT_EQ(image, expected.bytes);
    EXPECT_EQ(table.headerTag, -2);
    EXPECT_EQ(g_SaveBuffer.databaseTarget, 0);
}

TEST_F(DatabaseSaveTest, SavedValuesComeBackWithTheGamesDefinitions) {
    std::vector<DatabaseTypeTable> saved = files_.types;
    saved[0].rows[1].numbers[0] = 999;
    saved[0].rows[1].strings[0] = "こうもり";
    std::vector<uint8_t> image = WriteDatabasePart(saved);

    Database slot;
    BeginReading(image);
    ASSERT_TRUE(slot.ReadSave());
    EXPECT_EQ(g_SaveBuffer.position, g_SaveBuffer.size);
    EXPECT_EQ(g_SaveBuffer.databaseTarget, 0);
    EXPECT_EQ(slot.types, saved);
    ASSERT_EQ(slot.typeDefs.size(), 2u);
    EXPECT_EQ(slot.typeDefs[0].typeName, "Monsters");
    EXPECT_EQ(slot.ReadNumber(0, 1, 0), 999);
    EXPECT_EQ(slot.ReadString(0, 1, 1), "こうもり");
}

TEST_F(DatabaseSaveTest, OlderSaveIsBroughtToTheGamesLayout) {
    // Saved before type 0 gained its last two fields and before type 1 existed.
    DatabaseTypeTable old;
    old.slotKinds = {1000};
    old.rows.assign(2, DatabaseRow());
    old.rows[0].numbers = {41};
    old.rows[0].strings = {};
    old.rows[1].numbers = {42};
    old.rows[1].strings = {};
    std::vector<DatabaseTypeTable> saved = {old};
    Database slot;
    BeginReading(WriteDatabasePart(saved));
    ASSERT_TRUE(slot.ReadSave());
    ASSERT_EQ(slot.types.size(), 2u);
    EXPECT_EQ(slot.types[0].slotKinds, (std::vector<int32_t>{1000, 2000, 1001}));
    EXPECT_EQ(slot.types[0].rows[1].numbers, (std::vector<int32_t>{42, 7}));
    EXPECT_EQ(slot.types[0].rows[1].strings, std::vector<std::string>{""});
    EXPECT_EQ(slot.typeDefs[0].fieldDefaults.size(), 3u);
    // The new type: one row holding the game's fields with their defaults.
    EXPECT_EQ(slot.types[1].slotKinds, std::vector<int32_t>{1000});
    ASSERT_EQ(slot.types[1].rows.size(), 1u);
    EXPECT_EQ(slot.ReadNumber(1, 0, 0), 3);
    EXPECT_TRUE(slot.types[1].rows[0].strings.empty());
}

TEST_F(DatabaseSaveTest, ExtendingFieldsRenumbersSlotsAndFillsDefaults) {
    Database db;
    db.types.assign(1, DatabaseTypeTable());
    db.typeDefs.assign(1, DatabaseTypeDef());
    DatabaseTypeTable& table = db.types[0];
    table.slotKinds = {2000, 1000};
    table.rows.assign(2, DatabaseRow());
    for (DatabaseRow& row : table.rows) row.numbers = {5}, row.strings = {"t"};
    db.ExtendTypeFields(0, {2, 1, 1, 2, 3}, 5, {0, 0, 8, 0, 0});
    EXPECT_EQ(table.slotKinds, (std::vector<int32_t>{2000, 1000, 1001, 2001, 3000}));
    for (const DatabaseRow& row : table.rows) {
        EXPECT_EQ(row.numbers, (std::vector<int32_t>{5, 8}));
        EXPECT_EQ(row.strings, (std::vector<std::string>{"t", ""}));
    }
    EXPECT_EQ(db.typeDefs[0].fieldNames.size(), 5u);
    EXPECT_EQ(db.typeDefs[0].fieldTextLists.size(), 5u);
    EXPECT_EQ(db.typeDefs[0].fieldNumberLists.size(), 5u);
    EXPECT_EQ(db.typeDefs[0].fieldTexts.size(), 5u);
    EXPECT_EQ(db.typeDefs[0].fieldDefaults.size(), 5u);
}

TEST_F(DatabaseSaveTest, RowTextsOfOldSavesAreConvertedAndWidened) {
    SetGameCharset(0);
    SaveBytes b;
    b.U8(0x6F).I32(1);
    b.I32(-2).I32(0).I32(1).I32(2000).I32(1).Text32(std::string("\x82\xA0\x01\x01", 4));
    for (int16_t version : {124, 125}) {
        SCOPED_TRACE(version);
        Database slot;
        BeginReading(b.bytes, version, 0);
        ASSERT_TRUE(slot.ReadSave());
        EXPECT_EQ(slot.types[0].rows[0].strings[0], version < 125 ? "あ\x01\x02\x01" : "あ\x01\x01");
    }
}

TEST_F(DatabaseSaveTest, DamagedPartsFailAndLeaveTheDatabaseAsItWas) {
    std::vector<DatabaseTypeTable> saved = files_.types;
    const std::vector<uint8_t> image = WriteDatabasePart(saved);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"huge type count", SaveBytes().U8(0x6F).I32(0x7FFFFFFF).I32(-2).bytes},
        {"negative type count", SaveBytes().U8(0x6F).I32(-4).bytes},
        {"huge field count", SaveBytes().U8(0x6F).I32(1).I32(-2).I32(0).I32(0x40000000).bytes},
        {"huge row count", SaveBytes().U8(0x6F).I32(1).I32(-2).I32(0).I32(1).I32(1000).I32(0x10000000).bytes},
        {"rows without cells beyond reason", SaveBytes().U8(0x6F).I32(1).I32(-2).I32(0).I32(0).I32(20000).bytes},
    };
    for (int32_t cut = 0; cut < static_cast<int32_t>(image.size()); ++cut) {
        cases.push_back({"truncated", std::vector<uint8_t>(image.begin(), image.begin() + cut)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " (" << c.bytes.size() << " bytes)");
        Database slot;
        slot.types = {DatabaseTypeTable()};
        slot.typeDefs = {DatabaseTypeDef()};
        slot.typeDefs[0].typeName = "before";
        BeginReading(c.bytes);
        EXPECT_FALSE(slot.ReadSave());
        EXPECT_EQ(g_SaveBuffer.overrun, 1);
        EXPECT_EQ(g_SaveBuffer.databaseTarget, 0);
        EXPECT_EQ(slot.types, std::vector<DatabaseTypeTable>{DatabaseTypeTable()});
        EXPECT_EQ(slot.typeDefs[0].typeName, "before");
    }
}

// The save is whole but the game's own variable database is gone: the save's values are read,
// and the game is asked to end with an error before anything more of it runs.
TEST_F(DatabaseSaveTest, MissingGameDatabaseAsksTheGameToEndWithAnError) {
    std::vector<DatabaseTypeTable> saved = files_.types;
    std::vector<uint8_t> image = WriteDatabasePart(saved);
    std::filesystem::remove(g_DataFolderName + "BasicData/CDataBase.project");
    g_CoreState.runtime = Game_Runtime();
    g_CoreState.runtime.request.scene = SceneState::Run;
    Database slot;
    BeginReading(image);
    TakeLoadMessages();
    EXPECT_TRUE(slot.ReadSave());
    EXPECT_NE(TakeLoadMessages().find("CDataBase.project"), std::string::npos);
    EXPECT_EQ(slot.types, saved);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Quit);
    EXPECT_EQ(g_CoreState.runtime.request.end, ProgramEndRequest::Error);
    g_CoreState.runtime = Game_Runtime();
}

}  // namespace
