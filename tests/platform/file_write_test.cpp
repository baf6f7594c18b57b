/*
 * Checks the file writing helpers on real temporary folders: whole-file replacement, cleanup of
 * interrupted writes, renaming that refuses a taken name, and the question whether a file may be
 * replaced. Besides return values and error codes, the tests compare the folder's complete list of
 * names, so a stray temporary file or a wrongly removed one makes them fail.
 */
#include "platform/file_write.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A set makes the comparison independent of the order in which the folder is read. Subfolders are
// listed too, but not entered.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(FileWrite, ReplacesWholeOrLeavesTheOldFile) {
    TempFolder folder;
    WriteFileText(folder.path() / "a.txt", "old");
    EXPECT_TRUE(WriteFileAtomically(folder.file("a.txt"), "new"));
    EXPECT_EQ(ReadFileText(folder.path() / "a.txt"), "new");

    // A folder in the way cannot be replaced: the write fails and leaves nothing behind.
    fs::create_directory(folder.path() / "taken");
    // The content makes the folder non-empty and lets the end of the test show that the failed
    // write left it alone.
    WriteFileText(folder.path() / "taken" / "inside", "x");
    FileWriteError error;
    EXPECT_FALSE(WriteFileAtomically(folder.file("taken"), "new", &error));
    EXPECT_NE(error.text.find("taken"), std::string::npos) << error.text;
    EXPECT_NE(error.code, 0);
    // The error argument may be left out. The missing parent folder is not created either, as the
    // list of names below confirms.
    EXPECT_FALSE(WriteFileAtomically(folder.file("missing/a.txt"), "new"));
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"a.txt", "taken"}));
    EXPECT_EQ(ReadFileText(folder.path() / "taken" / "inside"), "x");
}

TEST(FileWrite, UnfinishedWritesOfTheFileAreRemovedAndNothingElse) {
    TempFolder folder;
    // Only the file's own name, a dot, six characters and ".writing" marks an unfinished write.
    // "abc" is too short, "writing2" goes on too long, and the last two belong to other files, so
    // two of the eight names disappear.
    for (const char* name :
         {"Game.ini", "Game.ini.a1B2c3.writing", "Game.ini.zzzzzz.writing", "Game.ini.writing", "Game.ini.abc.writing",
          "Game.ini.a1B2c3.writing2", "Other.ini.a1B2c3.writing", "xGame.ini.a1B2c3.writing"}) {
        WriteFileText(folder.path() / name, "x");
    }
    RemoveUnfinishedWrites(folder.file("Game.ini"));
    EXPECT_EQ(Names(folder.path()),
              (std::set<std::string>{"Game.ini", "Game.ini.writing", "Game.ini.abc.writing", "Game.ini.a1B2c3.writing2",
                                     "Other.ini.a1B2c3.writing", "xGame.ini.a1B2c3.writing"}));
}

// A rename to a taken name fails and leaves both files as they were; a free name is taken.
TEST(FileWrite, RenameNeverReplaces) {
    TempFolder folder;
    WriteFileText(folder.path() / "a", "A");
    WriteFileText(folder.path() / "b", "B");
    int code = 0;
    EXPECT_FALSE(RenameWithoutReplacing(folder.file("a"), folder.file("b"), &code));
    EXPECT_EQ(code, EEXIST);
    EXPECT_EQ(ReadFileText(folder.path() / "a"), "A");
    EXPECT_EQ(ReadFileText(folder.path() / "b"), "B");
    // The code still holds EEXIST from the refused rename, so the 0 expected next shows that
    // success resets it.
    EXPECT_TRUE(RenameWithoutReplacing(folder.file("a"), folder.file("c"), &code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"b", "c"}));
    // A missing source gives ENOENT, which callers can tell apart from a taken target.
    EXPECT_FALSE(RenameWithoutReplacing(folder.file("gone"), folder.file("d"), &code));
    EXPECT_EQ(code, ENOENT);
}

TEST(FileWrite, MayReplaceOnlyWritableFilesAndFreeNames) {
    TempFolder folder;
    WriteFileText(folder.path() / "a", "A");
    fs::create_directory(folder.path() / "dir");
    EXPECT_TRUE(MayReplaceFile(folder.file("a")));
    // A name not in use is fine as long as its folder exists; "missing/new" fails for lack of one.
    EXPECT_TRUE(MayReplaceFile(folder.file("new")));
    EXPECT_FALSE(MayReplaceFile(folder.file("dir")));
    EXPECT_FALSE(MayReplaceFile(folder.file("missing/new")));
    // Asking must not truncate or alter the file.
    EXPECT_EQ(ReadFileText(folder.path() / "a"), "A");
    EXPECT_GT(FreeBytesBeside(folder.file("a")), 0);
}

}  // namespace
