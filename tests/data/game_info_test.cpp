/*
 * Checks how LoadGameDat fills the global g_GameInfo from a game data file. A typical test takes a
 * record of defaults, changes a few entries, has GameDatBytes lay it out in the wanted FileForm
 * and passes the bytes to Load. What comes back is not simply what was written: the loader also
 * forces some options, limits or derives the screen size and sets code page and language. Options
 * a short file lacks keep their earlier values, so g_GameInfo has to be reset where such leftovers
 * would matter.
 */
#include "data/game_info.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "i18n/message_dictionary.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/load_messages.h"
#include "tests/support/temp_folder.h"

namespace {

class GameDatTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_GameInfo.SetDefaults();
        SetGameCharset(1);
        savedLanguage = g_UiLanguage;
        g_UiLanguage = 0;
        path = folder.file("Game.dat");
    }
    int Load(const std::vector<uint8_t>& bytes) {
        // An EXPECT and not an ASSERT, because this function returns a value.
        EXPECT_TRUE(WriteBytesToFile(path, bytes));
        return LoadGameDat(path, false);
    }
    void TearDown() override {
        SetGameCharset(1);
        g_UiLanguage = savedLanguage;
    }
    static GameInfo Fresh() {
        GameInfo info;
        info.SetDefaults();
        return info;
    }
    TempFolder folder;
    std::string path;
    int savedLanguage = 1;
};

FileForm Utf8Plain() { return FileForm(); }
FileForm CodePageScrambled() {
    FileForm form;
    form.utf8 = false;
    form.scrambled = true;
    form.seeds = {11, 22, 33};
    return form;
}

}  // namespace

TEST_F(GameDatTest, HandWrittenFileMatchesTheWriterAndLoads) {
    // The option, text and value lists each start with a four-byte count. The rows add up to 10 +
    // 5 + 10 + 4 + 4 + 6 + 8 = 47 bytes, so the version byte 0xC2 stands at offset 47, the number
    // stored after the first text. Values are signed 16-bit, low byte first: 0xFE 0xFF is -2.
    const std::vector<uint8_t> hand = {0,   'Z', 0, 0, 'A',  'N',  0, 'T', 'M', 'U',  // plain, UTF-8
                                       1,   0,   0, 0, 16,                            // one option: tile size 16
                                       1,   0,   0, 0, 2,    0,    0, 0,   'T', 0,    // one text: "T"
                                       47,  0,   0, 0,                                // the version byte stands at 47
                                       0,   0,   0, 0,                                // length of text 2
                                       1,   0,   0, 0, 0xFE, 0xFF,                    // one value: -2
                                       47,  0,   0, 0, 47,   0,    0, 0,              // tables of text 2 (empty)
                                       0xC2};
    GameInfo info;
    // One entry per list instead of the full defaults of Fresh(), to match the counts of 1 in the
    // bytes.
    info.Options = {16};
    info.Texts = {"T"};
    info.Values = {-2};
    EXPECT_EQ(GameDatBytes(info, Utf8Plain(), 0xC2), hand);

    ASSERT_EQ(Load(hand), 1);
    EXPECT_EQ(g_GameInfo.Options[0], 16);
    EXPECT_EQ(g_GameInfo.Texts[0], "T");
    EXPECT_EQ(g_GameInfo.Values[0], -2);
    EXPECT_EQ(g_GameInfo.TextsAreUtf8, 1);
    // Entries the file does not hold keep their defaults; option 21 = 0 gives 20 x 15 tiles.
    EXPECT_EQ(g_GameInfo.Options[4], 60);
    EXPECT_EQ(g_GameInfo.Values[16], 320);
    EXPECT_EQ(g_GameInfo.Values[17], 240);
}

TEST_F(GameDatTest, RoundTripInBothEncodings) {
    for (const FileForm& form : {Utf8Plain(), CodePageScrambled()}) {
        SCOPED_TRACE(form.utf8 ? "utf8" : "code page");
        GameInfo info = Fresh();
        info.Texts[0] = "ぼうけんの旅";
        info.Texts[3] = "ＭＳ ゴシック";
        // With option 21 at 1 the stored 800 x 600 is kept; with 0 the loader would work the size
        // out from the tiles.
        info.Options[21] = 1;
        info.Options[7] = 5;
        info.Values[15] = 250;
        info.Values[16] = 800;
        info.Values[17] = 600;
        info.Values[5] = 12;
        g_GameInfo.SetDefaults();
        ASSERT_EQ(Load(GameDatBytes(info, form)), 1);
        EXPECT_EQ(g_GameInfo.Texts[0], "ぼうけんの旅");
        EXPECT_EQ(g_GameInfo.Texts[3], "ＭＳ ゴシック");
        EXPECT_EQ(g_GameInfo.Options[7], 5);
        EXPECT_EQ(g_GameInfo.Values[15], 250);
        EXPECT_EQ(g_GameDataVersion, 250);  // the copy the records below the game data read
        EXPECT_EQ(g_GameInfo.Values[16], 800);
        EXPECT_EQ(g_GameInfo.Values[17], 600);
        EXPECT_EQ(g_GameInfo.Values[5], 12);
        EXPECT_EQ(g_GameInfo.TextsAreUtf8, form.utf8 ? 1 : 0);
        // Test-play key flags are forced: 22 to 31 on, 23 off.
        EXPECT_EQ(g_GameInfo.Options[22], 1);
        EXPECT_EQ(g_GameInfo.Options[23], 0);
        EXPECT_EQ(g_GameInfo.Options[31], 1);
    }
}

TEST_F(GameDatTest, ShortOptionListsKeepEarlierValues) {
    g_GameInfo.Options[15] = 77;  // as an earlier load left it
    g_GameInfo.Options[33] = 9;
    GameInfo info = Fresh();
    // Twelve options leave 15 and 33 out of the file. Both also lie outside 22 to 31, the range
    // the loader forces, so a lost value would show.
    info.Options.resize(12);
    info.Options[0] = 48;
    ASSERT_EQ(Load(GameDatBytes(info, Utf8Plain())), 1);
    EXPECT_EQ(g_GameInfo.Options.size(), 35u);
    EXPECT_EQ(g_GameInfo.Options[0], 48);
    EXPECT_EQ(g_GameInfo.Options[15], 77);
    EXPECT_EQ(g_GameInfo.Options[33], 9);
}

TEST_F(GameDatTest, FixUpTable) {
    struct Case {
        const char* name;
        int option0, option21, width, height, speed;
        bool utf8;
        int version;
        int wantWidth, wantHeight, wantSpeed, wantVersion;
    };
    // Sizes are limited to 100 at the bottom and 1920 x 1440 at the top: 4000 x 3000 becomes 1920
    // x 1440, and 5 x -7 becomes 100 x 100. With option 21 at 0 the stored 1000 x 1000 gives way
    // to 20 x 16 = 320 by 15 x 16 = 240. Speeds below 1 become 1. Version 12000 is lowered to 229
    // in code-page data and kept in UTF-8 data.
    const Case cases[] = {
        {"screen follows 16-pixel tiles", 16, 0, 1000, 1000, 4, true, 300, 320, 240, 4, 300},
        {"stored size clamped high", 32, 1, 4000, 3000, 4, true, 300, 1920, 1440, 4, 300},
        {"stored size clamped low", 32, 1, 5, -7, 4, true, 300, 100, 100, 4, 300},
        {"move speed 0 becomes 1", 32, 1, 640, 480, 0, true, 300, 640, 480, 1, 300},
        {"negative move speed becomes 1", 32, 1, 640, 480, -5, true, 300, 640, 480, 1, 300},
        {"code-page data of version 12000", 32, 1, 640, 480, 2, false, 12000, 640, 480, 2, 229},
        {"UTF-8 data of version 12000", 32, 1, 640, 480, 2, true, 12000, 640, 480, 2, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_GameInfo.SetDefaults();
        GameInfo info = Fresh();
        info.Options[0] = static_cast<uint8_t>(c.option0);
        info.Options[21] = static_cast<uint8_t>(c.option21);
        info.Values[16] = static_cast<int16_t>(c.width);
        info.Values[17] = static_cast<int16_t>(c.height);
        info.Values[9] = static_cast<int16_t>(c.speed);
        info.Values[15] = static_cast<int16_t>(c.version);
        FileForm form;
        form.utf8 = c.utf8;
        ASSERT_EQ(Load(GameDatBytes(info, form)), 1);
        EXPECT_EQ(g_GameInfo.Values[16], c.wantWidth);
        EXPECT_EQ(g_GameInfo.Values[17], c.wantHeight);
        EXPECT_EQ(g_GameInfo.Values[9], c.wantSpeed);
        EXPECT_EQ(g_GameInfo.Values[15], c.wantVersion);
    }
}

TEST_F(GameDatTest, CharsetOptionChoosesCodePageAndLanguage) {
    struct Case {
        int option17, option20, wantCodePage, wantLanguage;
    };
    // Option 17 picks the code page: 1 gives 932, 2 gives 949, 3 gives 950. -4 is stored as the
    // byte 252 and ends at 932. With 932 the language is 0 unless option 20 is set, which makes it
    // 1. The second case follows one that set 1, so a load must be able to set 0 again.
    for (const Case& c :
         {Case{3, 0, 950, 1}, Case{1, 0, 932, 0}, Case{0, 1, 932, 1}, Case{-4, 0, 932, 0}, Case{2, 0, 949, 1}}) {
        SCOPED_TRACE(c.option17);
        GameInfo info = Fresh();
        info.Options[17] = static_cast<uint8_t>(c.option17);
        info.Options[20] = static_cast<uint8_t>(c.option20);
        ASSERT_EQ(Load(GameDatBytes(info, Utf8Plain())), 1);
        EXPECT_EQ(g_GameCodePage, c.wantCodePage);
        EXPECT_EQ(g_UiLanguage, c.wantLanguage);
    }
}

TEST_F(GameDatTest, TextsAreConvertedWithTheFilesOwnCharset) {
    GameInfo info = Fresh();
    info.Options[17] = 2;  // Korean
    info.Texts[0] = "한국어";
    FileForm form;
    form.utf8 = false;
    // Code page 949 belongs to option 17 = 2, while SetUp chose another charset. The text comes
    // out right only if the loader applies the file's option before it converts the texts.
    form.codePage = 949;
    ASSERT_EQ(Load(GameDatBytes(info, form)), 1);
    EXPECT_EQ(g_GameInfo.Texts[0], "한국어");
}

TEST_F(GameDatTest, BadVersionByteIsRefusedAfterTheEntriesWereRead) {
    GameInfo info = Fresh();
    info.Texts[0] = "Read anyway";
    EXPECT_EQ(Load(GameDatBytes(info, Utf8Plain(), 0xC1)), 0);
    // A result of 0 does not mean an untouched record: the version byte is judged after the
    // entries were stored, so a caller may find new values beside a failed result.
    EXPECT_EQ(g_GameInfo.Texts[0], "Read anyway");
    EXPECT_FALSE(std::filesystem::exists(path + ".broken"));
}

TEST_F(GameDatTest, MissingFileLeavesTheRecordAndReports) {
    g_GameInfo.Texts[0] = "kept";
    TakeLoadMessages();
    EXPECT_EQ(LoadGameDat(folder.file("none/Game.dat"), true), 0);
    std::string shown = TakeLoadMessages();
    EXPECT_NE(shown.find("none/Game.dat"), std::string::npos);
    EXPECT_NE(shown.find("読み込みエラー"), std::string::npos);
    EXPECT_EQ(g_GameInfo.Texts[0], "kept");
}

TEST_F(GameDatTest, NewerEditorWarnsAndLoads) {
    GameInfo info = Fresh();
    // Value 18 is the version of the editor that saved the file; one above the program's own is
    // enough to warn.
    info.Values[18] = static_cast<int16_t>(g_ProgramVersion + 1);
    ASSERT_TRUE(WriteBytesToFile(path, GameDatBytes(info, Utf8Plain())));
    TakeLoadMessages();
    EXPECT_EQ(LoadGameDat(path, true), 1);
    std::string shown = TakeLoadMessages();
    char expected[32];
    // Hundreds are the major part and the rest has two digits, so 305 prints as 3.05.
    std::snprintf(expected, sizeof expected, "%d.%02d", (g_ProgramVersion + 1) / 100, (g_ProgramVersion + 1) % 100);
    EXPECT_NE(shown.find(expected), std::string::npos) << shown;
}

TEST_F(GameDatTest, DamagedFilesFailCleanly) {
    GameInfo info = Fresh();
    info.Texts[0] = "Damaged";
    const std::vector<uint8_t> good = GameDatBytes(info, CodePageScrambled());
    for (size_t length = 0; length < good.size(); length += 3) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + length)), 0);
    }
    for (size_t at = 10; at < good.size(); ++at) {
        std::vector<uint8_t> flipped = good;
        flipped[at] ^= 0x80;
        Load(flipped);  // any result; no crash, no read outside the buffer
    }
    std::vector<uint8_t> huge = GameDatBytes(info, Utf8Plain());
    // The count becomes 0x7FFFFFFF, 2147483647 options in a small file. This needs the plain form,
    // where bytes 10 to 13 are the count itself.
    huge[10] = 0xFF, huge[11] = 0xFF, huge[12] = 0xFF, huge[13] = 0x7F;  // option count
    EXPECT_EQ(Load(huge), 0);
    std::vector<uint8_t> longer = good;
    // Bytes after the end are no damage: 100 extra ones still load.
    longer.insert(longer.end(), 100, 0xAB);
    EXPECT_EQ(Load(longer), 1);
    EXPECT_FALSE(std::filesystem::exists(path + ".broken"));
}

// Chips read from variables skip 16 slots for editors before 2.30 and for code-page data; the
// tile-flag and map-chip commands both follow this.
TEST(GameInfoVersion, VariableChipNumberingFollowsVersionAndEncoding) {
    struct Case {
        int version;
        int utf8;
        // Expected to be true below version 230 or when the encoding flag is 0. A flag of -1 does
        // not count as code-page data, as {320, -1} shows.
        bool old;
    } cases[] = {{230, 1, false}, {229, 1, true}, {320, 0, true}, {320, -1, false}, {10000, 1, false}};
    GameInfo info;
    EXPECT_EQ(info.DataVersion(), 0);  // no values before the defaults
    info.SetDefaults();
    EXPECT_EQ(info.DataVersion(), 10000);
    for (const Case& c : cases) {
        info.Values[15] = static_cast<int16_t>(c.version);
        info.TextsAreUtf8 = c.utf8;
        EXPECT_EQ(info.DataVersion(), c.version);
        EXPECT_EQ(info.OldVariableChipNumbering(), c.old) << c.version << " " << c.utf8;
    }
}
