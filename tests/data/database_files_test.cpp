/*
 * Writes a game database as a .dat and .project pair into a temporary data folder and checks what
 * Database::LoadFiles makes of it. The .dat holds the tables with their rows, the .project the
 * definitions with names, defaults and per-field lists. Most tests describe a database, let the
 * writer store it, sometimes change bytes or replace one file, then load and compare records.
 * Success gives 1, refused content 0, and a missing file or wrong stored sum kLoadFatal. The
 * tables are taken over before the definitions are read, which decides what a failed load leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/process_settings.h"
#include "data/database.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/byte_lists.h"
#include "tests/support/game_folder_scope.h"
#include "tests/support/load_messages.h"
#include "tests/support/temp_folder.h"

namespace {

// Rows may list fewer values than there are fields; the remaining cells take the field defaults.
// The row "ether" stops after two values, so its weight reads back as -1, and the last row has
// neither a name nor values.
DatabaseTypeDesc ItemsType() {
    DatabaseTypeDesc items;
    items.name = "Items";
    items.fields = {{"price", false, 10}, {"名前", true, 0}, {"weight", false, -1}, {"note", true, 0}};
    items.rows = {{"potion", {50, "薬草", 2, "heals"}}, {"ether", {120, "エーテル"}}, {"", {}}};
    return items;
}

// Has name source 1 but no text field, and a large negative value, -2000000000, that survives only
// if all four bytes are kept as a signed number.
DatabaseTypeDesc FlagsType() {
    DatabaseTypeDesc flags;
    flags.name = "Flags";
    flags.dataNameSource = 1;
    flags.fields = {{"on", false, 1}};
    flags.rows = {{"a", {0}}, {"b", {-2000000000}}};
    return flags;
}

// The third type has no fields and no rows. Each extra in the first definition sits at a different
// field index (3, 1, 2 and 0), so an entry stored or read under the wrong field shows up when the
// records are compared.
DatabaseFiles SampleFiles() {
    DatabaseTypeDesc empty;
    empty.name = "Nothing";
    DatabaseFiles files = DescribeDatabase({ItemsType(), FlagsType(), empty});
    files.typeDefs[0].typeText = "memo";
    files.typeDefs[0].fieldBytes[3] = 9;
    files.typeDefs[0].fieldTexts[1] = "help";
    files.typeDefs[0].fieldTextLists[2] = {"x", "y"};
    files.typeDefs[0].fieldNumberLists[0] = {4, -5, 6};
    return files;
}

// GoogleTest builds a new fixture object for each test, so each test has its own game_ member and
// starts without the files of the one before.
class DatabaseFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDataFolder_ = g_DataFolderName;
        // The closing slash is needed: the path helpers append "BasicData/..." by plain joining.
        // The global is shared by the whole test process, hence the restore in TearDown.
        g_DataFolderName = game_.path().string() + "/Data/";
    }
    void TearDown() override { g_DataFolderName = savedDataFolder_; }

    std::string DatPath() const { return g_DataFolderName + "BasicData/DataBase.dat"; }
    std::string ProjectPath() const { return g_DataFolderName + "BasicData/DataBase.project"; }
    // Writes both files of the pair, so a test that wants one damaged file calls this first and
    // then replaces that file with WriteDat or WriteProject. A failed ASSERT in these helpers
    // leaves only the helper, not the calling test.
    void Write(const DatabaseFiles& files) { ASSERT_TRUE(WriteDatabaseFiles(g_DataFolderName, 0, files)); }
    void WriteDat(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(WriteBytesToFile(DatPath(), bytes)); }
    void WriteProject(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(WriteBytesToFile(ProjectPath(), bytes)); }

    TempFolder game_;
    std::string savedDataFolder_;
};

}  // namespace

TEST_F(DatabaseFilesTest, RoundTripsInEveryFileForm) {
    struct Form {
        const char* label;
        bool utf8, scrambled;
        std::array<uint8_t, 3> seeds;
    };
    // The last form stores a seed although the data is plain, so a nonzero seed alone must not
    // make the loader unscramble. The code page forms must still give the same UTF-8 texts in
    // memory.
    const Form forms[] = {
        {"plain UTF-8", true, false, {0, 0, 0}},       {"plain code page", false, false, {0, 0, 0}},
        {"scrambled UTF-8", true, true, {7, 200, 31}}, {"scrambled code page", false, true, {1, 0, 0}},
        {"plain with seeds", true, false, {0, 0, 5}},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.label);
        DatabaseFiles files = SampleFiles();
        files.form.utf8 = form.utf8;
        files.form.scrambled = form.scrambled;
        files.form.seeds = form.seeds;
        Write(files);
        Database db;
        ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
        EXPECT_EQ(g_DatabaseFormatVersion, 0xC2);
        EXPECT_EQ(db.types, files.types);
        EXPECT_EQ(db.typeDefs, files.typeDefs);
        EXPECT_EQ(db.ReadString(0, 0, 1), "薬草");
        EXPECT_EQ(db.ReadNumber(0, 1, 2), -1);
    }
}

// Pins the file layout itself. A round trip alone would also pass if the writer and the loader
// shared the same mistake, so here the bytes are fixed and both sides are checked against them.
TEST_F(DatabaseFilesTest, ReadsBytesLaidOutByHand) {
    // One type, tag -3 with row-name source 1, fields: a number and a text, one row (7, "ab").
    const std::vector<uint8_t> dat = Bytes({
        0,    'Z',  0,    0,    'A',  'N',  'U', 'T', 'M',  0,           // plain, UTF-8
        0xC1,                                                            // version
        1,    0,    0,    0,                                             // one type
        0xFD, 0xFF, 0xFF, 0xFF, 1,    0,    0,   0,                      // tag -3, source 1
        2,    0,    0,    0,    0xE8, 0x03, 0,   0,   0xD0, 0x07, 0, 0,  // slot kinds 1000, 2000
        1,    0,    0,    0,                                             // one row
        7,    0,    0,    0,    3,    0,    0,   0,   'a',  'b',  0,     // 7, "ab"
        0xC1,                                                            // trailer
    });
    // A text is stored as a 4-byte little-endian count followed by its bytes, and the count
    // includes the closing zero: "T" has count 2, and "ab" in the table has 3. The field defaults
    // come last, 0x2A being 42.
    const std::vector<uint8_t> project = Bytes({
        1, 0, 0, 0,                                               // one definition
        2, 0, 0, 0, 'T',  0,                                      // type name
        2, 0, 0, 0, 2,    0, 0, 0, 'n', 0, 2, 0, 0,   0, 's', 0,  // field names n, s
        1, 0, 0, 0, 2,    0, 0, 0, 'r', 0,                        // data name r
        2, 0, 0, 0, 'm',  0,                                      // type text
        1, 0, 0, 0, 4,                                            // one field byte
        0, 0, 0, 0,                                               // no field texts
        1, 0, 0, 0, 1,    0, 0, 0, 2,   0, 0, 0, 'q', 0,          // field 0: text list {"q"}
        0, 0, 0, 0,                                               // no number lists
        1, 0, 0, 0, 0x2A, 0, 0, 0,                                // default 42 for field 0
    });
    WriteDat(dat);
    WriteProject(project);
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    ASSERT_EQ(db.types.size(), 1u);
    const DatabaseTypeTable& table = db.types[0];
    EXPECT_EQ(table.headerTag, -3);
    EXPECT_EQ(table.dataNameSource, 1);
    EXPECT_EQ(table.slotKinds, (std::vector<int32_t>{1000, 2000}));
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].numbers, std::vector<int32_t>{7});
    EXPECT_EQ(table.rows[0].strings, std::vector<std::string>{"ab"});
    ASSERT_EQ(db.typeDefs.size(), 1u);
    const DatabaseTypeDef& def = db.typeDefs[0];
    EXPECT_EQ(def.typeName, "T");
    EXPECT_EQ(def.typeText, "m");
    EXPECT_EQ(def.fieldNames, (std::vector<std::string>{"n", "s"}));
    EXPECT_EQ(def.dataNames, std::vector<std::string>{"r"});
    // The loader pads short lists: field bytes to 100 entries, the other lists to the type's two
    // fields. One stored default therefore becomes {42, 0}.
    EXPECT_EQ(def.fieldBytes.size(), 100u);
    EXPECT_EQ(def.fieldBytes[0], 4);
    EXPECT_EQ(def.fieldTexts, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(def.fieldTextLists[0], std::vector<std::string>{"q"});
    EXPECT_EQ(def.fieldNumberLists.size(), 2u);
    EXPECT_EQ(def.fieldDefaults, (std::vector<int32_t>{42, 0}));
    // Name source 1 takes the first text of the row, so the result is "ab" and not the stored data
    // name "r".
    EXPECT_EQ(db.GetDataName(0, 0, 0), "ab");

    // Our writer produces the same bytes from the same records (lists as short as stored).
    DatabaseFiles files;
    files.types = db.types;
    files.typeDefs = db.typeDefs;
    // The padding added by the loader has to go before writing, or the writer would store the
    // longer lists and the bytes would differ.
    files.typeDefs[0].fieldBytes = {4};
    files.typeDefs[0].fieldTexts.clear();
    files.typeDefs[0].fieldTextLists = {{"q"}};
    files.typeDefs[0].fieldNumberLists.clear();
    files.typeDefs[0].fieldDefaults = {42};
    files.version = files.trailer = 0xC1;
    EXPECT_EQ(DatabaseDatBytes(files), dat);
    EXPECT_EQ(DatabaseProjectBytes(files), project);
}

// A table may open with a negative tag or directly with its field count. Both tables get source 1
// in memory, so reading back 0 shows that the source was not stored for either opening.
TEST_F(DatabaseFilesTest, TableOpeningsWithAndWithoutTag) {
    DatabaseFiles files = SampleFiles();
    files.types[0].headerTag = 0;  // field count first: no tag, no name source
    files.types[0].dataNameSource = 1;
    files.types[1].headerTag = -1;  // tag -1: no name source stored
    files.types[1].dataNameSource = 1;
    Write(files);
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    EXPECT_EQ(db.types[0].headerTag, -2);  // a new table's values stay
    EXPECT_EQ(db.types[0].dataNameSource, 0);
    // With source 0 the name comes from the definition; source 1 would have given the row's first
    // text, "薬草".
    EXPECT_EQ(db.GetDataName(0, 0, 0), "potion");
    EXPECT_EQ(db.types[1].headerTag, -1);
    EXPECT_EQ(db.types[1].dataNameSource, 0);
    EXPECT_EQ(db.types[0].rows, files.types[0].rows);
}

// Version 0xC0 stores nothing after the type text, so the lists and defaults come back as empty or
// zero entries, sized to the four fields. Finding "Flags" next shows that the loader did not read
// on into the following definition.
TEST_F(DatabaseFilesTest, OldestVersionEndsDefinitionsAfterTypeText) {
    DatabaseFiles files = SampleFiles();
    files.version = 0xC0;
    files.trailer = 0xC0;
    Write(files);
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    EXPECT_EQ(g_DatabaseFormatVersion, 0xC0);
    EXPECT_EQ(db.typeDefs[0].typeText, "memo");
    EXPECT_EQ(db.typeDefs[0].fieldDefaults, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(db.typeDefs[0].fieldNumberLists[0], std::vector<int32_t>{});
    EXPECT_EQ(db.typeDefs[1].typeName, "Flags");
}

TEST_F(DatabaseFilesTest, LongTextsAndSurplusListEntries) {
    DatabaseFiles files = SampleFiles();
    const std::string longText(2000, 'w');
    files.types[0].rows[0].strings[0] = longText;
    // More stored entries than the type has fields (or field bytes): read past and dropped.
    files.typeDefs[0].fieldBytes.assign(103, 1);
    // The type has four fields, so six texts are cut to four, as are the six defaults and five
    // number lists. Field bytes are cut at 100 whatever the field count.
    files.typeDefs[0].fieldTexts.assign(6, "t");
    files.typeDefs[0].fieldDefaults = {1, 2, 3, 4, 5, 6};
    files.typeDefs[0].fieldNumberLists.assign(5, {8});
    Write(files);
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    EXPECT_EQ(db.ReadString(0, 0, 1), longText);
    const DatabaseTypeDef& def = db.typeDefs[0];
    EXPECT_EQ(def.fieldBytes, std::vector<uint8_t>(100, 1));
    EXPECT_EQ(def.fieldTexts, std::vector<std::string>(4, "t"));
    EXPECT_EQ(def.fieldDefaults, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(def.fieldNumberLists, std::vector<std::vector<int32_t>>(4, {8}));
    EXPECT_EQ(db.typeDefs[1], files.typeDefs[1]);  // the next definition is read in step
}

TEST_F(DatabaseFilesTest, BadVersionLeavesTheDatabaseAsItWas) {
    DatabaseFiles files = SampleFiles();
    Write(files);
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    const Database before = db;
    // 0xC3 is one above the version the writer uses by default. Dropping a type as well makes the
    // new file differ from the loaded one, so a table taken over by mistake would be noticed.
    files.version = 0xC3;
    files.types.pop_back();
    Write(files);
    EXPECT_EQ(db.LoadFiles("BasicData/DataBase"), 0);
    EXPECT_EQ(db.types, before.types);
    EXPECT_EQ(db.typeDefs, before.typeDefs);
}

// The trailer is judged after the tables are in place, and the definitions are not read after
// that. A load that returns 0 can thus leave one new table beside three old definitions; callers
// cannot take 0 to mean unchanged.
TEST_F(DatabaseFilesTest, BadTrailerKeepsTablesReadAndOldDefinitions) {
    Write(SampleFiles());
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    const std::vector<DatabaseTypeDef> oldDefs = db.typeDefs;
    DatabaseFiles changed = DescribeDatabase({FlagsType()});
    changed.trailer = 0xBF;
    Write(changed);
    EXPECT_EQ(db.LoadFiles("BasicData/DataBase"), 0);
    EXPECT_EQ(db.types, changed.types);
    EXPECT_EQ(db.typeDefs, oldDefs);
}

TEST_F(DatabaseFilesTest, DamagedDatFilesAreRefusedWithoutChange) {
    DatabaseFiles files = SampleFiles();
    const std::vector<uint8_t> good = DatabaseDatBytes(files);
    Write(files);
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    const Database before = db;

    // Gives a copy of the good file with one 4-byte little-endian number replaced, so each case
    // has a single fault.
    auto withInt = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return bytes;
    };
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    // Covers each shorter length from the empty file up to one missing only the trailer byte.
    // Unlike a wrong trailer, a missing one leaves the tables unchanged.
    for (size_t length = 0; length < good.size(); ++length) {
        damaged.push_back({"cut at " + std::to_string(length), {good.begin(), good.begin() + length}});
    }
    // Offsets in the first table: 11 type count, 15 tag, 19 source, 23 field count.
    damaged.push_back({"huge type count", withInt(11, 0x7FFFFFFF)});
    damaged.push_back({"negative type count", withInt(11, -5)});
    damaged.push_back({"huge field count", withInt(23, 0x40000000)});
    // The slot kinds start at offset 27 and take 4 bytes for each of the four fields, so the row
    // count stands at 27 + 16 = 43.
    damaged.push_back({"huge row count", withInt(27 + 16, 0x7FFFFFFF)});
    // A type whose fields hold nothing: rows take no bytes, so their count is capped.
    DatabaseFiles emptyRows = DescribeDatabase({FlagsType()});
    emptyRows.types[0].slotKinds = {0, 3000};
    emptyRows.types[0].rows.assign(1, DatabaseRow());
    std::vector<uint8_t> emptyRowBytes = DatabaseDatBytes(emptyRows);
    // With two slot kinds the row count stands at 27 + 8 = 35. The bytes FF FF FF 7F make
    // 0x7FFFFFFF, a count that the remaining file size cannot disprove when rows take no bytes.
    for (int i = 0; i < 4; ++i) emptyRowBytes[35 + i] = i == 3 ? 0x7F : 0xFF;
    damaged.push_back({"huge count of empty rows", emptyRowBytes});
    // A text whose count runs past the end.
    const std::string heals = "heals";
    auto text = std::search(good.begin(), good.end(), heals.begin(), heals.end());
    ASSERT_NE(text, good.end());
    // The count stands in the 4 bytes before the text. It was 6 for "heals" with its closing zero
    // and becomes 1000.
    damaged.push_back({"text count past the end", withInt(static_cast<size_t>(text - good.begin()) - 4, 1000)});

    // The same db is used throughout, so it must still equal the first load after each refused
    // file.
    for (const auto& [label, bytes] : damaged) {
        SCOPED_TRACE(label);
        WriteDat(bytes);
        EXPECT_EQ(db.LoadFiles("BasicData/DataBase"), 0);
        EXPECT_EQ(db.types, before.types);
        EXPECT_EQ(db.typeDefs, before.typeDefs);
    }
}

TEST_F(DatabaseFilesTest, DamagedProjectFilesAreRefusedWithoutChange) {
    DatabaseFiles files = SampleFiles();
    const std::vector<uint8_t> project = DatabaseProjectBytes(files);
    Write(files);
    Database db;
    ASSERT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    const std::vector<DatabaseTypeDef> before = db.typeDefs;
    // Tries every third length, starting with an empty file. The .dat stays good, so the refusal
    // comes from the definitions alone.
    for (size_t length = 0; length < project.size(); length += 3) {
        SCOPED_TRACE(length);
        WriteProject({project.begin(), project.begin() + length});
        EXPECT_EQ(db.LoadFiles("BasicData/DataBase"), 0);
        EXPECT_EQ(db.typeDefs, before);
    }
    // The file opens with the number of definitions, which becomes 0x7FFFFFFF here.
    std::vector<uint8_t> hugeCount = project;
    hugeCount[0] = hugeCount[1] = hugeCount[2] = 0xFF;
    hugeCount[3] = 0x7F;
    WriteProject(hugeCount);
    EXPECT_EQ(db.LoadFiles("BasicData/DataBase"), 0);
    EXPECT_EQ(db.typeDefs, before);
}

TEST_F(DatabaseFilesTest, ByteSumCoversTheParsedDataOnly) {
    DatabaseFiles files = SampleFiles();
    files.form.scrambled = true;
    files.form.seeds = {3, 4, 5};
    std::vector<uint8_t> bytes = DatabaseDatBytes(files);
    bytes.push_back(0x55);  // bytes after the trailer do not enter the sum
    // The order matters: Write supplies the .project and a normal .dat, which WriteDat then
    // replaces with the lengthened one.
    Write(files);
    WriteDat(bytes);
    Database db;
    EXPECT_EQ(db.LoadFiles("BasicData/DataBase"), 1);
    EXPECT_EQ(db.types, files.types);
}

TEST_F(DatabaseFilesTest, BrokenFileIsRenamedAndFatal) {
    GameFolderScope gameFolder(game_.path());
    DatabaseFiles files = SampleFiles();
    files.form.scrambled = true;
    files.form.seeds = {3, 4, 5};
    Write(files);
    std::vector<uint8_t> bytes = DatabaseDatBytes(files);
    // In a scrambled file byte 2 holds the sum over the data. Flipping one bit makes it disagree
    // while the data stays intact, and the file is then moved aside as ".broken" instead of being
    // refused with 0.
    bytes[2] ^= 1;  // the stored sum
    WriteDat(bytes);
    TakeLoadMessages();
    EXPECT_EQ(Database().LoadFiles("BasicData/DataBase"), kLoadFatal);
    EXPECT_NE(TakeLoadMessages().find("DataBase.dat"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(DatPath()));
    EXPECT_TRUE(std::filesystem::exists(DatPath() + ".broken"));
}

TEST_F(DatabaseFilesTest, MissingFilesAreFatalNamingThePath) {
    Write(SampleFiles());
    // The .project goes first, while the .dat still exists. The other way round, the second pass
    // would lack both files and stop at the .dat, without ever naming the .project.
    for (const std::string& missing : {ProjectPath(), DatPath()}) {
        SCOPED_TRACE(missing);
        std::filesystem::remove(missing);
        TakeLoadMessages();
        EXPECT_EQ(Database().LoadFiles("BasicData/DataBase"), kLoadFatal);
        EXPECT_NE(TakeLoadMessages().find(missing), std::string::npos);
    }
}
