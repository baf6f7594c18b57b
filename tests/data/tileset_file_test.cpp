/*
 * Writes tileset files in several stored levels, loads them with LoadTilesetFile and compares the
 * list that results. A level 4 file comes back as stored, while lower levels gain entries, image
 * slots and sometimes a flag bit on the way in. Other tests follow the results kLoadRead,
 * kLoadRefused and kLoadFatal, and what a load leaves in the caller's list. TilesetFileTest points
 * the global paths to a temporary folder, and its tests write the file at the place the loader
 * looks for it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "data/tileset.h"
#include "tools/gamedata/tileset_writer.h"
#include "tests/support/load_messages.h"
#include "tests/support/temp_folder.h"

namespace {

// A tileset in its stored form: `count` tags and flags numbered from 1.
Tileset StoredTileset(const std::string& name, int count) {
    Tileset tileset;
    tileset.name = name;
    for (int i = 0; i < 32; ++i) tileset.imageFiles[i] = "img" + std::to_string(i) + ".png";
    // A new Tileset already has 32 tags and flags, which must go first. Counting from 1 leaves 0
    // free to mark entries that an upgrade puts in.
    tileset.tileTags.clear();
    tileset.tileFlags.clear();
    for (int i = 0; i < count; ++i) {
        tileset.tileTags.push_back(static_cast<uint8_t>(i + 1));
        tileset.tileFlags.push_back(i + 1);
    }
    return tileset;
}

class TilesetFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDataPath_ = g_DataPath;
        savedGameFolder_ = g_ExeFolder;
        g_ExeFolder = game_.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        savedLanguage_ = g_UiLanguage;
        g_UiLanguage = 0;  // messages are compared in their Japanese wording
    }
    void TearDown() override {
        g_DataPath = savedDataPath_;
        g_ExeFolder = savedGameFolder_;
        g_UiLanguage = savedLanguage_;
    }

    std::string FilePath() const { return g_DataPath + "BasicData/TileSetData.dat"; }
    void Write(const TilesetFile& file) { ASSERT_TRUE(WriteTilesetFile(FilePath(), file)); }
    void WriteRaw(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(WriteBytesToFile(FilePath(), bytes)); }

    TempFolder game_;
    std::string savedDataPath_, savedGameFolder_;
    int savedLanguage_ = 0;
};

}  // namespace

TEST_F(TilesetFileTest, NewRecordsAndList) {
    Tileset tileset;
    EXPECT_EQ(tileset.tileTags.size(), 32u);
    EXPECT_EQ(tileset.tileTags[31], 31);
    EXPECT_EQ(tileset.tileFlags, std::vector<int32_t>(32, 0));
    EXPECT_EQ(MakeTilesetList().size(), 1u);
}

TEST_F(TilesetFileTest, CurrentLevelRoundTripsUnchanged) {
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled);
        TilesetFile file;
        file.tilesets = {StoredTileset("草原", 64), StoredTileset("town", 70)};
        file.form.scrambled = scrambled;
        file.form.seeds = {scrambled ? uint8_t(9) : uint8_t(0), 1, 2};
        file.form.utf8 = !scrambled;
        Write(file);
        std::vector<Tileset> list = MakeTilesetList();
        ASSERT_EQ(LoadTilesetFile(list), kLoadRead);
        EXPECT_EQ(g_TilesetFormatLevel, 4);
        EXPECT_EQ(list, file.tilesets);
    }
}

TEST_F(TilesetFileTest, OlderLevelsAreBroughtUpToDate) {
    // Level 1: 8 image slots, one byte per flag; 8 zeros go in at entry 8 and 16 at entry 16,
    // and bit 0x10 or 0x100 brings bit 0x200.
    TilesetFile file;
    file.level = 1;
    // Forty entries become 40 + 8 + 16 = 64. The first eight stay, the next ones are pushed from
    // index 8 to 16 and then to 32, so tag 9 ends at index 32 and tag 40 at 63.
    Tileset stored = StoredTileset("old", 40);
    // 0x10 must come back as 0x210; 0x0F on the next entry holds neither bit and stays.
    stored.tileFlags[0] = 0x10;
    stored.tileFlags[1] = 0x0F;
    file.tilesets = {stored};
    Write(file);
    std::vector<Tileset> list;
    ASSERT_EQ(LoadTilesetFile(list), kLoadRead);
    ASSERT_EQ(list.size(), 1u);
    const Tileset& tileset = list[0];
    EXPECT_EQ(tileset.imageFiles[7], "img7.png");
    EXPECT_EQ(tileset.imageFiles[8], "");
    EXPECT_EQ(tileset.imageFiles[31], "");
    ASSERT_EQ(tileset.tileTags.size(), 64u);
    ASSERT_EQ(tileset.tileFlags.size(), 64u);
    EXPECT_EQ(tileset.tileTags[7], 8);
    EXPECT_EQ(tileset.tileTags[8], 0);
    EXPECT_EQ(tileset.tileTags[15], 0);
    EXPECT_EQ(tileset.tileTags[16], 0);
    EXPECT_EQ(tileset.tileTags[31], 0);
    EXPECT_EQ(tileset.tileTags[32], 9);
    EXPECT_EQ(tileset.tileTags[63], 40);
    EXPECT_EQ(tileset.tileFlags[0], 0x210);
    EXPECT_EQ(tileset.tileFlags[1], 0x0F);
    EXPECT_EQ(tileset.tileFlags[32], 9);

    // Level 3: 16 image slots, 16 zeros at entry 16 only.
    file.level = 3;
    // Here 48 + 16 = 64: tags 1 to 16 stay in place and tag 17 moves from index 16 to 32.
    stored = StoredTileset("mid", 48);
    stored.tileFlags[0] = 0x100;
    file.tilesets = {stored};
    Write(file);
    ASSERT_EQ(LoadTilesetFile(list), kLoadRead);
    EXPECT_EQ(list[0].imageFiles[15], "img15.png");
    EXPECT_EQ(list[0].imageFiles[16], "");
    ASSERT_EQ(list[0].tileTags.size(), 64u);
    EXPECT_EQ(list[0].tileTags[15], 16);
    EXPECT_EQ(list[0].tileTags[16], 0);
    EXPECT_EQ(list[0].tileTags[32], 17);
    EXPECT_EQ(list[0].tileFlags[0], 0x100);  // no flag change above level 2
}

TEST_F(TilesetFileTest, ShortListsOfOlderLevelsStayInBounds) {
    TilesetFile file;
    file.level = 2;
    // Three entries end before both insertion points, so the zeros go on at the end instead: 3 + 8
    // = 11, still short of 16, then 11 + 16 = 27.
    file.tilesets = {StoredTileset("tiny", 3)};
    Write(file);
    std::vector<Tileset> list;
    ASSERT_EQ(LoadTilesetFile(list), kLoadRead);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].tileTags,
              (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(list[0].tileFlags.size(), 27u);
}

TEST_F(TilesetFileTest, HandLaidLevelTwoFile) {
    // Level 2 stores flags as 4-byte words; the trailer is 0xCF whatever the version.
    std::vector<uint8_t> bytes = {0, 'Z', 0, 0, 'A', 'N', 'U', 'T', 'M', 0, 0xD0, 1, 0, 0, 0, 2, 0, 0, 0, 'n', 0};
    for (int i = 0; i < 8; ++i) bytes.insert(bytes.end(), {0, 0, 0, 0});  // empty image names
    // One tag with value 5 after the byte 0xFF, then one flag after 0xEE, its word 0x00000110
    // stored lowest byte first.
    bytes.insert(bytes.end(), {0xFF, 1, 0, 0, 0, 5, 0xEE, 1, 0, 0, 0, 0x10, 0x01, 0, 0, 0xCF});
    WriteRaw(bytes);
    std::vector<Tileset> list;
    ASSERT_EQ(LoadTilesetFile(list), kLoadRead);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "n");
    // The one stored entry gets both insertions: 1 + 8 + 16 = 25.
    EXPECT_EQ(list[0].tileTags.size(), 25u);
    EXPECT_EQ(list[0].tileTags[0], 5);
    EXPECT_EQ(list[0].tileFlags[0], 0x110 | 0x200);

    TilesetFile same;
    same.level = 2;
    Tileset stored = StoredTileset("n", 0);
    stored.imageFiles = {};
    stored.tileTags = {5};
    stored.tileFlags = {0x110};
    same.tilesets = {stored};
    // Each of the eight empty image names takes 5 bytes here rather than 4, which makes the 8
    // extra bytes.
    std::vector<uint8_t> written = TilesetFileBytes(same);
    // Our writer stores the empty text as count 1 and a zero; the reader takes both forms.
    EXPECT_EQ(written.size(), bytes.size() + 8);
    Write(same);
    std::vector<Tileset> again;
    ASSERT_EQ(LoadTilesetFile(again), kLoadRead);
    EXPECT_EQ(again, list);
}

TEST_F(TilesetFileTest, ListTakesTheFileCount) {
    TilesetFile file;
    file.tilesets = {StoredTileset("a", 64), StoredTileset("b", 64), StoredTileset("c", 64)};
    Write(file);
    std::vector<Tileset> list(5);
    ASSERT_EQ(LoadTilesetFile(list), kLoadRead);
    EXPECT_EQ(list.size(), 3u);
}

TEST_F(TilesetFileTest, MissingFileOrUnknownVersionKeepsTheList) {
    std::vector<Tileset> list = {StoredTileset("kept", 64)};
    const std::vector<Tileset> before = list;
    // No file has been written yet, so this is the missing file case.
    EXPECT_EQ(LoadTilesetFile(list), kLoadRefused);
    EXPECT_EQ(list, before);
    TilesetFile file;
    file.tilesets = {StoredTileset("new", 64)};
    std::vector<uint8_t> bytes = TilesetFileBytes(file);
    for (uint8_t version : {0xCE, 0xD3, 0x00}) {
        // Byte 10 is the version, 0xD0 in the hand-laid file above. An unknown value is refused
        // before the list is touched.
        bytes[10] = version;
        WriteRaw(bytes);
        EXPECT_EQ(LoadTilesetFile(list), kLoadRefused);
        EXPECT_EQ(list, before);
    }
}

TEST_F(TilesetFileTest, BadSeparatorIsReportedAndReadingGoesOn) {
    TilesetFile file;
    // The separator fills one byte whatever its value, so a wrong one costs a message but does not
    // shift what follows.
    file.separator = 0x00;
    file.tilesets = {StoredTileset("a", 64), StoredTileset("b", 64)};
    Write(file);
    std::vector<Tileset> list;
    TakeLoadMessages();
    ASSERT_EQ(LoadTilesetFile(list), kLoadRead);
    std::string messages = TakeLoadMessages();
    EXPECT_EQ(list, file.tilesets);
    EXPECT_NE(messages.find("タイルセットのロードに失敗しました"), std::string::npos) << messages;
}

TEST_F(TilesetFileTest, BadTrailerKeepsWhatWasRead) {
    TilesetFile file;
    // The trailer is judged last, when the tilesets are already in: the result is a refusal, yet
    // the list holds the new data. A caller cannot take kLoadRefused to mean that the list is
    // unchanged.
    file.trailer = 0xD2;
    file.form.seeds = {1, 1, 1};  // the sum is not checked after a bad trailer
    file.tilesets = {StoredTileset("a", 64)};
    std::vector<uint8_t> bytes = TilesetFileBytes(file);
    bytes[2] ^= 0xFF;
    WriteRaw(bytes);
    std::vector<Tileset> list;
    TakeLoadMessages();
    EXPECT_EQ(LoadTilesetFile(list), kLoadRefused);
    std::string messages = TakeLoadMessages();
    EXPECT_EQ(list, file.tilesets);
    EXPECT_NE(messages.find("タイルセットデータの読み込みに失敗しました"), std::string::npos) << messages;
}

TEST_F(TilesetFileTest, DamagedFilesLeaveTheListAsItWas) {
    TilesetFile file;
    file.level = 1;
    file.tilesets = {StoredTileset("a", 40), StoredTileset("b", 40)};
    const std::vector<uint8_t> good = TilesetFileBytes(file);
    const std::vector<Tileset> before = {StoredTileset("kept", 64)};
    // Returns a copy of the good file with four bytes at an offset replaced, lowest first. The
    // cast to unsigned makes the shifts of -1 give four 0xFF bytes.
    auto withInt = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return bytes;
    };
    std::vector<std::vector<uint8_t>> damaged;
    // Index i in the trace below is a file of 11 + i bytes, up to one that lacks just the trailer;
    // the last four indexes are the overwritten counts. A missing trailer leaves the list alone,
    // unlike a wrong one.
    for (size_t length = 11; length < good.size(); ++length) damaged.emplace_back(good.begin(), good.begin() + length);
    // Offsets follow the level 1 layout: the count is at 11, the first name's length at 15, and an
    // image name such as img0.png takes 4 + 8 + 1 = 13 bytes, which puts the tag count at 15 + 6 +
    // 104 + 1 = 126.
    damaged.push_back(withInt(11, 0x7FFFFFFF));  // tileset count
    damaged.push_back(withInt(11, -1));
    damaged.push_back(withInt(15, 0x7FFFFFF0));  // name length
    // Tag count: after the name (4 + 2) and 8 image names (8 x 13) and the separator.
    damaged.push_back(withInt(15 + 6 + 8 * 13 + 1, 0x7FFFFFFF));
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        WriteRaw(damaged[i]);
        std::vector<Tileset> list = before;
        TakeLoadMessages();
        EXPECT_EQ(LoadTilesetFile(list), kLoadRefused);
        TakeLoadMessages();
        EXPECT_EQ(list, before);
    }
}

TEST_F(TilesetFileTest, BrokenFileIsRenamedAndFatal) {
    TilesetFile file;
    file.form.scrambled = true;
    file.form.seeds = {4, 0, 0};
    file.tilesets = {StoredTileset("a", 64)};
    std::vector<uint8_t> bytes = TilesetFileBytes(file);
    bytes[40] ^= 0x40;  // a bit the scrambling does not touch
    WriteRaw(bytes);
    // The name ending in .broken is taken beforehand, so the rename has to go to another name,
    // with an x added.
    WriteBytesToFile(FilePath() + ".broken", {1});
    std::vector<Tileset> list;
    TakeLoadMessages();
    // A sum that does not match is answered with kLoadFatal, not with the kLoadRefused that cut
    // files and unknown versions get.
    EXPECT_EQ(LoadTilesetFile(list), kLoadFatal);
    EXPECT_NE(TakeLoadMessages().find("TileSetData.dat"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(FilePath() + ".brokenx"));
}
