// The icon table: the list's lines, the folder scan's names, loading, reloading and bad files.
#include <filesystem>

#include "core/core_state.h"
#include "core/image_cache.h"
#include "game/game_scene.h"
#include "game/screen_resource_reload.h"
#include "tests/screen/inline_fixture.h"
#include "tests/support/game_fixture.h"

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// Checks the icon table from the text of the icon list or a folder scan through to the loaded
// images. ParseIconList and IconFilesAmong are tested as plain functions that turn names into file
// and number entries, which Flat makes comparable. The other tests write real files below
// g_DataPath, call LoadIconList or a screen reload, and read the shared g_IconTable. Files must
// therefore be in place before the load, and a later change shows only after another one.
Entries Flat(const std::vector<IconListEntry>& entries) {
    Entries flat;
    for (const IconListEntry& e : entries) flat.emplace_back(e.fileName, e.number);
    return flat;
}

// The number is read from the four characters after a name's first four, whatever those are:
// "icon9999.png" gives 9999 and "pic_ 42 x.png" reads " 42 " as 42. Duplicates stay in the list in
// their order; choosing between them is left to the load.
TEST(IconList, LinesGiveFileNamesAndNumbers) {
    struct Case {
        const char* text;
        Entries expected;
    };
    const Case cases[] = {
        {"icon0007.png\n", {{"BasicData/icon0007.png", 7}}},
        {"icon-001.png\nicon0002.png", {{"BasicData/icon0002.png", 2}}},  // negative: left out
        {"icon0001.png\r\nicon0003.png", {{"BasicData/icon0001.png", 1}, {"BasicData/icon0003.png", 3}}},
        {"\n\nab\nicon\nicon9999.png\n", {{"BasicData/icon9999.png", 9999}}},  // no number characters
        {"iconabcd.png", {{"BasicData/iconabcd.png", 0}}},                     // no digits: 0
        {"icon12.png", {{"BasicData/icon12.png", 12}}},                        // "12.p"
        {"pic_ 42 x.png", {{"BasicData/pic_ 42 x.png", 42}}},
        {"icon+005.png", {{"BasicData/icon+005.png", 5}}},
        {"icon0004.png\nicon0004.png", {{"BasicData/icon0004.png", 4}, {"BasicData/icon0004.png", 4}}},
        {"sub/icon0001.png", {{"BasicData/sub/icon0001.png", 0}}},  // "/ico"
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Flat(ParseIconList(c.text)), c.expected) << c.text;
}

// The scan makes two passes, first over names with up to three characters between "icon" and
// ".png", then up to four. A short name such as "icon001.png" is therefore listed twice,
// "icon0002.png" only in the second pass, and "icon12345.png" in neither. "icon-01.png" fits both
// but is left out as negative. Letter case is ignored in matching and kept in the result.
TEST(IconList, FolderScanTakesThreeThenFourCharacters) {
    const std::vector<std::string> names = {"icon.png",    "icon001.png",   "icon0002.png", "ICON3.PNG",
                                            "icon-01.png", "icon12345.png", "iconx.png",    "other.png"};
    const Entries expected = {
        {"BasicData/icon.png", 0},     {"BasicData/icon001.png", 1}, {"BasicData/ICON3.PNG", 3},
        {"BasicData/iconx.png", 0},    {"BasicData/icon.png", 0},    {"BasicData/icon001.png", 1},
        {"BasicData/icon0002.png", 2}, {"BasicData/ICON3.PNG", 3},   {"BasicData/iconx.png", 0},
    };
    EXPECT_EQ(Flat(IconFilesAmong(names)), expected);
}

// Adds the list file and bounds-aware readers of the table to the game folder fixture. A test that
// calls no WriteList has its icons found by the folder scan.
class IconTableFiles : public InlineTextTest {
protected:
    void WriteList(const std::string& text) { WriteFileText(g_DataPath + "BasicData/EncodedIconList.xxxxx", text); }
    // The handle list reaches only to the highest loaded number, so a number past its end counts
    // as empty, the same as a stored 0.
    static int Handle(int n) {
        return n < static_cast<int>(g_IconTable.iconHandles.size()) ? g_IconTable.iconHandles[n] : 0;
    }
    // Needs no bounds check after a load, since the width and height lists then have 10000
    // entries, enough for any four-digit number.
    static std::pair<int, int> Size(int n) { return {g_IconTable.iconWidths[n], g_IconTable.iconHeights[n]}; }
};

TEST_F(IconTableFiles, ListLoadsItsIconsAndTheLastLoadableEntryOfANumberWins) {
    // Each file's size differs from its rival's, so the size found in the table tells which file
    // was loaded for a number.
    WriteIcon("BasicData/icon0001.png", 24);
    WriteIcon("BasicData/big_0002.png", 32);
    WriteIcon("BasicData/smal0003", 12);
    WriteIcon("BasicData/big_0005.png", 32);
    WriteIcon("BasicData/smal0005", 12);
    WriteList(
        "icon0001.png\nbig_0002.png\nsmal0003\n"
        "none0007.png\n"                          // no such file
        "big_0005.png\nsmal0005\nmiss0005.png");  // the last one missing, no line feed
    LoadIconList();
    EXPECT_EQ(g_IconTable.iconWidths.size(), 10000u);
    EXPECT_EQ(g_IconTable.iconHeights.size(), 10000u);
    EXPECT_EQ(Size(1), std::make_pair(24, 24));
    EXPECT_EQ(Size(2), std::make_pair(32, 32));
    EXPECT_EQ(Size(3), std::make_pair(12, 12));
    EXPECT_EQ(Handle(7), 0) << "a missing file leaves its number empty";
    EXPECT_EQ(Size(7), std::make_pair(0, 0));
    // Number 5 is named three times: the 32-pixel image loads, the 12-pixel one replaces it, and
    // the missing third must not clear what is there.
    EXPECT_EQ(Size(5), std::make_pair(12, 12)) << "the later loadable entry of a number replaces the earlier";
    // Number 7 has no file, so 5 is the highest loaded and the list has 6 entries.
    EXPECT_EQ(g_IconTable.iconHandles.size(), 6u) << "grows to the highest loaded number + 1";
    EXPECT_TRUE(ErrorLog().empty()) << "missing icons are not reported: " << ErrorLog();
}

TEST_F(IconTableFiles, EveryLoadReplacesTheIconsAndLeaksNoImage) {
    WriteIcon("BasicData/icon001.png");
    WriteIcon("BasicData/icon0002.png", 16);
    LoadIconList();
    ASSERT_GT(Handle(1), 0);
    ASSERT_EQ(Size(2), std::make_pair(16, 16));
    // Puts a font into the cache so that the count of 0 after the loads proves they emptied it.
    g_FontCache.GetFontHandle(0, 24, 5, 0, 1);
    ASSERT_GT(CountFontHandles(), 0);
    const int images = CountImageHandles();
    // Repeated loads must delete the old images before making new ones; otherwise each pass would
    // add two to the count.
    for (int i = 0; i < 3; ++i) LoadIconList();
    EXPECT_EQ(CountImageHandles(), images);
    EXPECT_EQ(CountFontHandles(), 0) << "the load empties the font cache";
    std::filesystem::remove(g_DataPath + "BasicData/icon0002.png");
    LoadIconList();
    EXPECT_EQ(Handle(2), 0);
    EXPECT_EQ(CountImageHandles(), images - 1);
}

TEST_F(IconTableFiles, ScanFindsTheFolderInAnyCaseWithoutChangingTheCurrentFolder) {
    // On a file system that tells case apart, the path "BasicData" no longer exists after this, so
    // the load has to search for the folder by name without regard to case.
    std::filesystem::rename(g_DataPath + "BasicData", g_DataPath + "basicdata");
    WriteIcon("basicdata/Icon004.png", 20);
    WriteIcon("basicdata/icon0010.png");
    WriteIcon("basicdata/icon_ab.png");  // no digits: icon 0
    // A folder that exists whatever test ran before (a screen reload enters the game folder,
    // which that test's end removes).
    std::filesystem::current_path(ZANT_BINARY_DIR);
    const auto here = std::filesystem::current_path();
    LoadIconList();
    EXPECT_EQ(std::filesystem::current_path(), here);
    EXPECT_EQ(Size(4), std::make_pair(20, 20));
    EXPECT_GT(Handle(10), 0);
    EXPECT_GT(Handle(0), 0);
}

// No case loads an icon, so the handle list must end up empty each time. What differs is the
// report: an oversized list and a damaged image are logged, while unusable names are passed over
// silently.
TEST_F(IconTableFiles, BadListsAndImagesAreReportedOrSkippedNeverACrash) {
    struct Case {
        const char* name;
        std::string list;
        bool reported;
    };
    const Case cases[] = {
        {"too large", std::string(5 * 1024 * 1024, 'x'), true},
        {"binary noise", std::string("\0\x01\xff\n\n\x80\x80\x80\x80\x80\n", 12), false},
        {"huge numbers", "icon99999999.png\nicon-2147483648\n", false},
        {"damaged image", "icon0001.png\n", true},
        {"a folder for a name", "BasicData\nsub_0002\n", false},
    };
    WriteFileText(g_DataPath + "BasicData/icon0001.png", "\x89PNG\r\n\x1a\n broken");
    std::filesystem::create_directories(g_DataPath + "BasicData/sub_0002");
    for (const Case& c : cases) {
        // The log is removed before each case, so that a report from an earlier one cannot count
        // for this one.
        std::filesystem::remove(folder_->path() / "Game_ErrorLog.txt");
        WriteList(c.list);
        LoadIconList();
        EXPECT_EQ(g_IconTable.iconHandles.size(), 0u) << c.name;
        EXPECT_EQ(!ErrorLog().empty(), c.reported) << c.name << ": " << ErrorLog();
    }
}

// Before each kind of reload a new icon file is added, so a handle for its number proves that the
// folder was read again and not that old entries survived.
TEST_F(IconTableFiles, ReloadsAfterAModeChangeAndAfterALoadedSave) {
    WriteIcon("BasicData/icon001.png");
    LoadIconList();
    ASSERT_GT(Handle(1), 0);
    WriteIcon("BasicData/icon002.png");
    ReloadScreenResourcesAlt();
    EXPECT_GT(Handle(2), 0) << "after a screen-mode change";
    WriteIcon("BasicData/icon003.png");
    ReloadScreenResources();
    EXPECT_GT(Handle(3), 0) << "after the graphics were restored";
    WriteIcon("BasicData/icon004.png");
    {
        StartFreshFrame();
        GameScene scene;
        // Stands in for a loaded save: the scene's next frame sees the mark and reloads the
        // screen's resources, icons included.
        g_CoreState.runtime.reloadMark = true;
        scene.Frame();
    }
    EXPECT_GT(Handle(4), 0) << "after a save was loaded";
    std::error_code ec;
    // Leaves the game folder that the reload entered before the fixture removes it, so later tests
    // do not start in a deleted folder. The error code form keeps a failure here from throwing.
    std::filesystem::current_path(ZANT_BINARY_DIR, ec);
}

}  // namespace
