#include "core/file_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(FileUtils, CreateFoldersForPath) {
    TempFolder temp;
    std::string base = temp.path().string() + "/";
    EXPECT_EQ(CreateFoldersForPath("Save/Sub/file.sav", base), "file.sav");
    EXPECT_TRUE(fs::is_directory(temp.path() / "Save" / "Sub"));
    EXPECT_FALSE(fs::exists(temp.path() / "Save" / "Sub" / "file.sav"));

    // Backslashes separate too, and ".." cannot climb out of the base folder.
    EXPECT_EQ(CreateFoldersForPath("..\\Up\\..\\x.txt", base), "x.txt");
    EXPECT_TRUE(fs::is_directory(temp.path() / "Up"));
    EXPECT_FALSE(fs::exists(temp.path().parent_path() / "Up"));

    EXPECT_EQ(CreateFoldersForPath("plain.txt", base), "plain.txt");
    EXPECT_EQ(CreateFoldersForPath("C:\\Evil\\x.txt", base), "");
    EXPECT_FALSE(fs::exists(temp.path() / "C:"));
    EXPECT_FALSE(fs::exists(temp.path() / "Evil"));
    EXPECT_EQ(CreateFoldersForPath("Dir/", base), "");
    EXPECT_TRUE(fs::is_directory(temp.path() / "Dir"));
}

TEST(FileUtils, CreateFoldersWithAFileInTheWayDoesNotCrash) {
    TempFolder temp;
    WriteFileText(temp.path() / "Block", "x");
    EXPECT_EQ(CreateFoldersForPath("Block/Sub/f.txt", temp.path().string() + "/"), "f.txt");
    EXPECT_EQ(ReadFileText(temp.path() / "Block"), "x");
}

TEST(FileUtils, MoveFolderContentsMergesAndReplaces) {
    TempFolder temp;
    fs::path source = temp.path() / "_NetDownloadData";
    fs::path target = temp.path() / "Data";
    WriteFileText(source / "a.txt", "new a");
    WriteFileText(source / "Sub" / "Deep" / "b.txt", "new b");
    WriteFileText(source / ".hidden", "stays");
    WriteFileText(target / "a.txt", "old a");
    WriteFileText(target / "keep.txt", "kept");

    EXPECT_TRUE(MoveFolderContents(source.string(), target.string()));
    EXPECT_EQ(ReadFileText(target / "a.txt"), "new a");
    EXPECT_EQ(ReadFileText(target / "Sub" / "Deep" / "b.txt"), "new b");
    EXPECT_EQ(ReadFileText(target / "keep.txt"), "kept");
    EXPECT_FALSE(fs::exists(target / ".hidden"));
    EXPECT_FALSE(fs::exists(source / "a.txt"));
    EXPECT_FALSE(fs::exists(source / "Sub"));
    EXPECT_TRUE(fs::exists(source / ".hidden"));
}

TEST(FileUtils, MoveFolderContentsRefusals) {
    TempFolder temp;
    fs::path source = temp.path() / "src";
    WriteFileText(source / "a.txt", "a");
    std::string folder = source.string();
    EXPECT_FALSE(MoveFolderContents("", folder));
    EXPECT_FALSE(MoveFolderContents(folder, ""));
    EXPECT_FALSE(MoveFolderContents((temp.path() / "missing").string(), (temp.path() / "t").string()));
    EXPECT_FALSE(MoveFolderContents(folder, folder + "/"));
    EXPECT_FALSE(MoveFolderContents(folder, temp.path().string() + "/SRC"));
    // A target that is a file: nothing can be moved and the source is untouched.
    WriteFileText(temp.path() / "file", "f");
    EXPECT_FALSE(MoveFolderContents(folder, (temp.path() / "file").string()));
    EXPECT_EQ(ReadFileText(source / "a.txt"), "a");
}

TEST(FileUtils, WriteTextFile) {
    TempFolder temp;
    std::string path = temp.file("out.txt");
    WriteFileText(path, "old contents that are longer");
    EXPECT_TRUE(WriteTextFile("line\r\n\x01 bytes", path));
    EXPECT_EQ(ReadFileText(path), "line\r\n\x01 bytes");
    EXPECT_TRUE(WriteTextFile("", path));
    EXPECT_EQ(ReadFileText(path), "");
    EXPECT_FALSE(WriteTextFile("x", temp.file("missing/out.txt")));
    EXPECT_FALSE(WriteTextFile("x", temp.path().string()));
}

TEST(FileUtils, ListFilesWithExtension) {
    TempFolder temp;
    WriteFileText(temp.path() / "b.zant", "");
    WriteFileText(temp.path() / "A.ZANT", "");
    WriteFileText(temp.path() / "c.zant.bak", "");
    WriteFileText(temp.path() / "d.txt", "");
    fs::create_directory(temp.path() / "folder.zant");
    std::vector<std::string> expected{"A.ZANT", "b.zant"};
    EXPECT_EQ(ListFilesWithExtension(temp.path().string() + "/", ".zant"), expected);
    EXPECT_TRUE(ListFilesWithExtension(temp.file("missing"), ".zant").empty());
}

}  // namespace
