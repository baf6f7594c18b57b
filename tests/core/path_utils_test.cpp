/*
 * Pins down which names the game may use for files, first by spelling alone and then by where a
 * path really leads on disk. The spelling checks need no files. The location checks share a
 * fixture that builds a temporary game folder full of symbolic links and points the global folder
 * settings at it. Those globals steer the functions under test, so each test that changes them
 * also puts them back, itself or through the fixture's TearDown.
 */
#include "core/path_utils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file_layer.h"
#include "platform/folder_handle.h"
#include "core/process_settings.h"
#include "tests/support/temp_folder.h"

namespace {

// Refusal goes by spelling, with both slash kinds treated alike: drive letters, leading slashes,
// percent signs, the empty name and "." or ".." as a path part are refused. Two dots are not
// judged alike everywhere: "..a" is accepted but "a..b" is not.
TEST(PathUtils, IsSafeGamePath) {
    struct Case {
        // A std::string rather than a char pointer, because one case holds a zero byte in the
        // middle and needs its explicit length of 3 to keep the "b".
        std::string path;
        int strict;
        bool safe;
    } cases[] = {
        {"Save/a.sav", 0, true},
        {"a//b", 0, true},
        {"..a", 0, true},
        {"Data\\Picture\\x.png", 0, true},
        {"file.txt", 1, true},
        {"../a", 0, false},
        {"..\\a", 0, false},
        {"a/../b", 0, false},
        {"a\\..\\b", 0, false},
        {"a/..", 0, false},
        {"..", 0, false},
        {"a..b", 0, false},
        {"./a", 0, false},
        {"a/.\\b", 0, false},
        {"D:/x", 0, false},
        {"C:\\Windows", 0, false},
        {"//server/x", 0, false},
        {"\\\\server\\x", 0, false},
        {"/etc/passwd", 0, false},
        {"\\root", 0, false},
        {"100%", 0, false},
        {"%APPDATA%/x", 0, false},
        {"", 0, false},
        {std::string("a\0b", 3), 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSafeGamePath(c.path, c.strict), c.safe) << c.path;
}

// The whole ending after the dot has to match, in either letter case: "a.mp4x" and "a_mp4" fail,
// while ".mpg" passes with nothing before the dot.
TEST(PathUtils, IsMovieFileName) {
    EXPECT_TRUE(IsMovieFileName("op.ogv"));
    EXPECT_TRUE(IsMovieFileName("Movie/OP.MP4"));
    EXPECT_TRUE(IsMovieFileName("a.Avi"));
    EXPECT_TRUE(IsMovieFileName(".mpg"));
    EXPECT_FALSE(IsMovieFileName("mpg"));
    EXPECT_FALSE(IsMovieFileName("a.ogg"));
    EXPECT_FALSE(IsMovieFileName("a_mp4"));
    EXPECT_FALSE(IsMovieFileName("a.mp4x"));
}

TEST(PathUtils, GameFolderAndPathKinds) {
    std::string saved = g_ExeFolder;
    g_ExeFolder = "/games/demo/";
    EXPECT_EQ(GetExeFolder(), "/games/demo/");
    EXPECT_EQ(GetExeFolderWide(), L"/games/demo/");
    EXPECT_EQ(ResolvePathKind("Save/", 0), "Save/");
    EXPECT_EQ(ResolvePathKind("Save/", 2), "Save/");
    // Kind 1 ignores the path passed in and yields the game folder; kinds 0 and 2 hand the path
    // back, and the other numbers tried give an empty string.
    EXPECT_EQ(ResolvePathKind("Save/", 1), "/games/demo/");
    EXPECT_EQ(ResolvePathKind("Save/", 3), "");
    EXPECT_EQ(ResolvePathKind("Save/", -1), "");
    // With no folder set, GetExeFolder must still come up with one that ends in a slash, since
    // callers append names to it directly.
    g_ExeFolder.clear();
    std::string current = GetExeFolder();
    // Has to be an ASSERT: back() on an empty string is undefined.
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), '/');
    g_ExeFolder = saved;
}

// A game folder beside a folder of the user's, with links of every kind a game could ship.
class GameFolderLinks : public testing::Test {
protected:
    // Must stay declared before game and outside, whose initializers call root.path(); members are
    // initialized in the order of declaration.
    TempFolder root;
    std::filesystem::path game = root.path() / "game";
    std::filesystem::path outside = root.path() / "outside";
    // Taken while the fixture is being constructed, so before SetUp overwrites the globals.
    std::string savedExeFolder = g_ExeFolder;
    std::string savedDataPath = g_DataPath;

    void SetUp() override {
        namespace fs = std::filesystem;
        WriteFileText(outside / "diary.txt", "private");
        WriteFileText(game / "Inner" / "inside.txt", "game's own");
        WriteFileText(root.path() / "packaged" / "Data" / "BasicData" / "Game.dat", "data");
        // Its name begins with "game", so a plain comparison of path prefixes would wrongly count
        // it as inside.
        fs::create_directories(root.path() / "game-other");
        fs::create_directory_symlink(outside, game / "Out");
        // A relative target is resolved from the folder that holds the link, so this one leads
        // from game to its sibling outside.
        fs::create_directory_symlink("../outside", game / "Up");
        fs::create_directory_symlink("Inner", game / "Alias");
        // Two hops, Chain to Alias to Inner, both staying inside, so names below it are accepted.
        fs::create_directory_symlink("Alias", game / "Chain");
        fs::create_directory_symlink("../game/Inner", game / "Back");
        fs::create_symlink(outside / "diary.txt", game / "note.txt");
        // The target does not exist, yet the link matters: opening it to create a file would make
        // that file in the outside folder.
        fs::create_symlink(outside / "missing.ini", game / "dangling.ini");
        fs::create_symlink("Inner/inside.txt", game / "inner-note.txt");
        // A link may name something that does not exist yet, which lets the two point at each
        // other.
        fs::create_symlink("loop2", game / "loop1");
        fs::create_symlink("loop1", game / "loop2");
        fs::create_directory_symlink(root.path() / "packaged" / "Data", game / "Data");
        // The closing slash is needed because the tests append their paths straight to this
        // string.
        g_ExeFolder = game.string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        SetGameFolder(g_ExeFolder);
    }
    // Runs before the members are destroyed, so the game folder is let go while the temporary
    // folder object still exists.
    void TearDown() override {
        g_ExeFolder = savedExeFolder;
        g_DataPath = savedDataPath;
        SetGameFolder("");
    }
};

// A path need not exist to count as inside; for "Inner/new/deeper/file.txt" it is enough that the
// part that exists stays in the game folder. Passing through a link that leads out is refused even
// if later steps return, as in "Out/../game/Inner".
TEST_F(GameFolderLinks, IsInsideGameFolder) {
    struct Case {
        std::string path;  // below the game folder
        bool inside;
    } cases[] = {
        {"", true},
        {"Game.ini", true},
        {"Inner/inside.txt", true},
        {"Inner/new/deeper/file.txt", true},
        {"Alias/x.txt", true},
        {"Chain/x.txt", true},
        // Climbing above the game folder is refused even where the name comes back in: the
        // kernel never resolves a step above the handle.
        {"Back/inside.txt", false},
        {"inner-note.txt", true},
        // A name that climbs out of a part that does not exist yet names nothing to be made.
        {"missing/../Inner", false},
        {"missing/../Out/diary.txt", false},
        // A "Data" link the game ships is no choice of the user's.
        {"Data/BasicData/Game.dat", false},
        {"Data/_NetDownloadData/x.png", false},
        {"Out", false},
        {"Out/diary.txt", false},
        {"Out/new/file.txt", false},
        {"Up/diary.txt", false},
        {"note.txt", false},
        {"dangling.ini", false},
        {"loop1", false},
        {"loop1/x", false},
        {"..", false},
        {"../outside/diary.txt", false},
        {"../game-other/x", false},
        {"Inner/../../outside", false},
        {"missing/../../outside", false},
        {"Out/../game/Inner", false},
        {"Out/../outside", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsInsideGameFolder(g_ExeFolder + c.path), c.inside) << c.path;
    // An empty path is not the game folder, unlike the table's empty case, which is appended to
    // g_ExeFolder and so names the folder itself.
    EXPECT_FALSE(IsInsideGameFolder(""));
    EXPECT_FALSE(IsInsideGameFolder("/etc/passwd"));
}

// A data folder the user named with "-f" is trusted wherever it lies, and so is its whole-data
// archive beside it; nothing else out there is.
TEST_F(GameFolderLinks, TheDataFolderNamedByTheUser) {
    WriteFileText(root.path() / "packaged" / "Data.zant", "archive");
    g_DataFolderGiven = true;
    g_DataPath = g_ExeFolder + "../packaged/Data/";
    SetUserDataFolderHandle(g_DataPath, g_ExeFolder + "../packaged/Data.zant");
    // The answers are collected while the user's data folder is set and checked only after it is
    // reset, so the setting does not reach later tests. TearDown restores g_DataPath but not
    // g_DataFolderGiven.
    const bool data = IsInsideGameFolder(g_DataPath + "BasicData/Game.dat");
    // This link ends in the very folder the user named, but the path goes by the game's own link:
    // the way it is named decides, not where it ends.
    const bool viaLink = IsInsideGameFolder(g_ExeFolder + "Data/new.png");
    const bool archive = IsInsideGameFolder(g_ExeFolder + "../packaged/Data.zant");
    const bool beside = IsInsideGameFolder(g_ExeFolder + "../packaged/other.txt");
    const bool outsideFile = IsInsideGameFolder(g_ExeFolder + "Out/diary.txt");
    g_DataFolderGiven = false;
    SetUserDataFolderHandle("", "");
    EXPECT_TRUE(data);
    EXPECT_FALSE(viaLink) << "the game's own link is no name the user gave";
    EXPECT_TRUE(archive);
    EXPECT_FALSE(beside);
    EXPECT_FALSE(outsideFile);
}

TEST_F(GameFolderLinks, RelativePathsAndAGameFolderReachedThroughALink) {
    std::filesystem::create_directory_symlink(game, root.path() / "linked-game");
    g_ExeFolder = (root.path() / "linked-game").string() + "/";
    // Needed again after g_ExeFolder changes, as SetUp registered the folder under its direct
    // name.
    SetGameFolder(g_ExeFolder);
    EXPECT_TRUE(IsInsideGameFolder(g_ExeFolder + "Inner/inside.txt"));
    EXPECT_FALSE(IsInsideGameFolder(g_ExeFolder + "Out/diary.txt"));
    // Paths are game paths only as the game folder was named: another name of it is none.
    EXPECT_FALSE(IsInsideGameFolder(game.string() + "/Inner/inside.txt"));
    // Relative paths name files in the game folder, whatever the current folder.
    EXPECT_TRUE(IsInsideGameFolder("Inner/x.txt"));
    EXPECT_FALSE(IsInsideGameFolder("Up/diary.txt"));
}

}  // namespace
