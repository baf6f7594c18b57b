/*
 * Runs the file helpers on real files in a temporary folder that serves as the game folder: making
 * the folders of a path, moving one tree into another, writing a file and listing by extension.
 * The tests check the return value and then the disk, since a refusal must also leave the files as
 * they were. Links get a test of their own, which compares a folder outside the game folder before
 * and after.
 */
#include "core/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_layer.h"
#include "core/process_settings.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Makes a temporary folder the game folder for the test's lifetime: the helpers act only there.
class FileUtils : public testing::Test {
protected:
    TempFolder temp;
    // The member initializers save the globals while the fixture is constructed, which is before
    // SetUp replaces them.
    std::string savedExeFolder = g_ExeFolder;
    std::string savedDataPath = g_DataPath;
    void SetUp() override {
        g_ExeFolder = temp.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        // The file layer is told its folder by a call of its own, so changing g_ExeFolder is not
        // enough.
        SetGameFolder(g_ExeFolder);
    }
    void TearDown() override {
        g_ExeFolder = savedExeFolder;
        g_DataPath = savedDataPath;
        SetGameFolder("");
    }
};

TEST_F(FileUtils, CreateFoldersForPath) {
    std::string base = temp.path().string() + "/";
    // The result is the part after the last separator. The folders before it are created, but the
    // file itself is not.
    EXPECT_EQ(CreateFoldersForPath("Save/Sub/file.sav", base), "file.sav");
    EXPECT_TRUE(fs::is_directory(temp.path() / "Save" / "Sub"));
    EXPECT_FALSE(fs::exists(temp.path() / "Save" / "Sub" / "file.sav"));

    // Backslashes separate too, and ".." cannot climb out of the base folder.
    EXPECT_EQ(CreateFoldersForPath("..\\Up\\..\\x.txt", base), "x.txt");
    EXPECT_TRUE(fs::is_directory(temp.path() / "Up"));
    EXPECT_FALSE(fs::exists(temp.path().parent_path() / "Up"));

    EXPECT_EQ(CreateFoldersForPath("plain.txt", base), "plain.txt");
    // A path with a drive letter is refused whole: the result is empty and no folder is made for
    // any of its parts.
    EXPECT_EQ(CreateFoldersForPath("C:\\Evil\\x.txt", base), "");
    EXPECT_FALSE(fs::exists(temp.path() / "C:"));
    EXPECT_FALSE(fs::exists(temp.path() / "Evil"));
    // An empty result does not always mean a refusal: here the path has no file name, and its
    // folder is still created.
    EXPECT_EQ(CreateFoldersForPath("Dir/", base), "");
    EXPECT_TRUE(fs::is_directory(temp.path() / "Dir"));
}

TEST_F(FileUtils, CreateFoldersWithAFileInTheWayDoesNotCrash) {
    WriteFileText(temp.path() / "Block", "x");
    // The name comes back although Block is a file and no folder could be made below it, so a
    // caller learns of the failure when it writes.
    EXPECT_EQ(CreateFoldersForPath("Block/Sub/f.txt", temp.path().string() + "/"), "f.txt");
    EXPECT_EQ(ReadFileText(temp.path() / "Block"), "x");
}

TEST_F(FileUtils, MoveFolderContentsMergesAndReplaces) {
    fs::path source = temp.path() / "_NetDownloadData";
    fs::path target = temp.path() / "Data";
    WriteFileText(source / "a.txt", "new a");
    WriteFileText(source / "Sub" / "Deep" / "b.txt", "new b");
    WriteFileText(source / ".hidden", "stays");
    WriteFileText(target / "a.txt", "old a");
    WriteFileText(target / "keep.txt", "kept");

    // A file of the same name is replaced, one found only in the target is kept, and a subfolder
    // emptied by the move is removed from the source. Names starting with a dot stay behind
    // without making the result false.
    EXPECT_TRUE(MoveFolderContents(source.string(), target.string()));
    EXPECT_EQ(ReadFileText(target / "a.txt"), "new a");
    EXPECT_EQ(ReadFileText(target / "Sub" / "Deep" / "b.txt"), "new b");
    EXPECT_EQ(ReadFileText(target / "keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(target / ".hidden"));
    EXPECT_FALSE(fs::exists(source / "a.txt"));
    EXPECT_FALSE(fs::exists(source / "Sub"));
    EXPECT_TRUE(fs::exists(source / ".hidden"));
}

TEST_F(FileUtils, MoveFolderContentsRefusals) {
    fs::path source = temp.path() / "src";
    WriteFileText(source / "a.txt", "a");
    std::string folder = source.string();
    EXPECT_FALSE(MoveFolderContents("", folder));
    EXPECT_FALSE(MoveFolderContents(folder, ""));
    EXPECT_FALSE(MoveFolderContents((temp.path() / "missing").string(), (temp.path() / "t").string()));
    EXPECT_FALSE(MoveFolderContents(folder, folder + "/"));
    // SRC differs from src only in case and counts as the same folder, as does the path with a
    // trailing slash above.
    EXPECT_FALSE(MoveFolderContents(folder, temp.path().string() + "/SRC"));
    // The same folder through a link within the game folder.
    fs::create_directory_symlink("src", temp.path() / "alias");
    EXPECT_FALSE(MoveFolderContents(folder, (temp.path() / "alias").string()));
    EXPECT_EQ(ReadFileText(source / "a.txt"), "a");
    // A target that is a file: nothing can be moved and the source is untouched.
    WriteFileText(temp.path() / "file", "f");
    EXPECT_FALSE(MoveFolderContents(folder, (temp.path() / "file").string()));
    EXPECT_EQ(ReadFileText(source / "a.txt"), "a");
}

// Folders, writes and moves never pass through a link out of the game folder: what the user
// keeps there stays byte for byte, and a refused write creates no folders.
TEST_F(FileUtils, LinksOutOfTheGameFolderAreNeverFollowed) {
    TempFolder outside;
    WriteFileText(outside.path() / "diary.txt", "private");
    WriteFileText(outside.path() / "charas" / "hero.png", "user's picture");
    const std::string before = SnapshotFolderTree(outside.path());
    fs::create_directory_symlink(outside.path(), temp.path() / "Out");
    fs::create_symlink(outside.path() / "diary.txt", temp.path() / "note.txt");
    const std::string base = g_ExeFolder;

    EXPECT_EQ(CreateFoldersForPath("Out/New/f.txt", base), "");
    // Out is refused only where it is the link. Below Fresh the same name is an ordinary folder.
    EXPECT_EQ(CreateFoldersForPath("Fresh/Out/f.txt", base), "f.txt");
    EXPECT_TRUE(fs::is_directory(temp.path() / "Fresh" / "Out"));
    EXPECT_FALSE(WriteFileBytes(temp.file("Out/x.txt"), "x"));
    // A write onto a link replaces the link in the game folder, never what it names.
    EXPECT_TRUE(WriteFileBytes(temp.file("note.txt"), "new"));
    EXPECT_FALSE(fs::is_symlink(temp.path() / "note.txt"));
    EXPECT_EQ(ReadFileText(temp.path() / "note.txt"), "new");

    // A linked download folder is refused whole.
    fs::create_directories(temp.path() / "Data");
    fs::create_directory_symlink(outside.path(), temp.path() / "Data" / "_NetDownloadData");
    EXPECT_FALSE(MoveFolderContents(temp.file("Data/_NetDownloadData"), temp.file("Data")));
    // The trailing slash is tried as well because the system then resolves the link to the folder
    // behind it, and a check of the path as given would no longer see a link.
    EXPECT_FALSE(MoveFolderContents(temp.file("Data/_NetDownloadData/"), temp.file("Data")));
    fs::remove(temp.path() / "Data" / "_NetDownloadData");

    // A link inside the source is removed itself; the files beside it move.
    const fs::path download = temp.path() / "Data" / "_NetDownloadData";
    WriteFileText(download / "a.txt", "downloaded");
    fs::create_symlink(outside.path() / "diary.txt", download / "stolen.txt");
    fs::create_directory_symlink(outside.path(), download / "Stolen");
    EXPECT_TRUE(MoveFolderContents(download.string(), temp.file("Data")));
    EXPECT_EQ(ReadFileText(temp.path() / "Data" / "a.txt"), "downloaded");
    // symlink_status looks at the link itself. A plain exists would follow it and answer for the
    // file outside.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "Data" / "stolen.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path() / "Data" / "Stolen")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(download / "stolen.txt")));

    // A destination that leads out ends the move; the file stays where it was downloaded.
    fs::create_directory_symlink(outside.path() / "charas", temp.path() / "Data" / "CharaChip");
    // Followed through the CharaChip link, this file would overwrite the user's own
    // charas/hero.png.
    WriteFileText(download / "CharaChip" / "hero.png", "downloaded hero");
    EXPECT_FALSE(MoveFolderContents(download.string(), temp.file("Data")));
    EXPECT_EQ(ReadFileText(download / "CharaChip" / "hero.png"), "downloaded hero");
    EXPECT_FALSE(MoveFolderContents(download.string(), temp.file("Out")));

    EXPECT_EQ(SnapshotFolderTree(outside.path()), before);
}

TEST_F(FileUtils, WriteTextFile) {
    std::string path = temp.file("out.txt");
    WriteFileText(path, "old contents that are longer");
    // The bytes are written unchanged, with no newline conversion, and nothing of the longer old
    // contents remains. The space after \x01 also ends the escape, which would otherwise take in
    // the b.
    EXPECT_TRUE(WriteTextFile("line\r\n\x01 bytes", path));
    EXPECT_EQ(ReadFileText(path), "line\r\n\x01 bytes");
    EXPECT_TRUE(WriteTextFile("", path));
    EXPECT_EQ(ReadFileText(path), "");
    // The missing folder is not created for the caller, and a path that names a folder fails too.
    EXPECT_FALSE(WriteTextFile("x", temp.file("missing/out.txt")));
    EXPECT_FALSE(WriteTextFile("x", temp.path().string()));
}

TEST_F(FileUtils, ListFilesWithExtension) {
    WriteFileText(temp.path() / "b.zant", "");
    WriteFileText(temp.path() / "A.ZANT", "");
    WriteFileText(temp.path() / "c.zant.bak", "");
    WriteFileText(temp.path() / "d.txt", "");
    fs::create_directory(temp.path() / "folder.zant");
    std::vector<std::string> expected{"A.ZANT", "b.zant"};
    // The extension matches in either case and must be the last one, so c.zant.bak is left out,
    // and so is a folder. The names come back sorted and without their path.
    EXPECT_EQ(ListFilesWithExtension(temp.path().string() + "/", ".zant"), expected);
    EXPECT_TRUE(ListFilesWithExtension(temp.file("missing"), ".zant").empty());
}

}  // namespace
