#include "platform/file_append.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(FileAppend, AppendsToRegularFilesOnly) {
    TempFolder temp;
    const std::string log = temp.file("Log.txt");
    EXPECT_TRUE(AppendToRegularFile(log, "one\r\n"));
    EXPECT_TRUE(AppendToRegularFile(log, "two\r\n"));
    EXPECT_TRUE(AppendToRegularFile(log, ""));
    EXPECT_EQ(ReadFileText(log), "one\r\ntwo\r\n");

    // A link, whether it leads to a file or nowhere, is replaced by a fresh file: nothing is
    // written or created where it led.
    WriteFileText(temp.path() / "elsewhere.txt", "kept");
    fs::create_symlink(temp.path() / "elsewhere.txt", temp.path() / "linked.txt");
    fs::create_symlink(temp.path() / "created.txt", temp.path() / "dangling.txt");
    EXPECT_TRUE(AppendToRegularFile(temp.file("linked.txt"), "x"));
    EXPECT_TRUE(AppendToRegularFile(temp.file("dangling.txt"), "y"));
    EXPECT_EQ(ReadFileText(temp.path() / "elsewhere.txt"), "kept");
    EXPECT_FALSE(fs::exists(temp.path() / "created.txt"));
    for (const auto& [name, text] : {std::pair{"linked.txt", "x"}, std::pair{"dangling.txt", "y"}}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(temp.path() / name))) << name;
        EXPECT_EQ(ReadFileText(temp.path() / name), text) << name;
    }

    // A FIFO (which would block until a reader came), a folder, a missing folder: refused at once.
    ASSERT_EQ(::mkfifo(temp.file("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(AppendToRegularFile(temp.file("fifo"), "x"));
    const int reader = ::open(temp.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(AppendToRegularFile(temp.file("fifo"), "x"));
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing was written into it
    ::close(reader);
    fs::create_directory(temp.path() / "folder");
    EXPECT_FALSE(AppendToRegularFile(temp.file("folder"), "x"));
    EXPECT_FALSE(AppendToRegularFile(temp.file("missing/Log.txt"), "x"));
}

}  // namespace
