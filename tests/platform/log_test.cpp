#include "platform/log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

TEST(Log, AppendsToLogTxtOnlyWhileEnabled) {
    TempFolder folder;
    SetLogFolder(folder.path().string());  // the trailing "/" is added when missing
    SetLogEnabled(false);
    WriteLog("not written\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Log.txt"));

    SetLogEnabled(true);
    EXPECT_TRUE(IsLogEnabled());
    WriteLog("Main 初期化開始\n");
    WriteLog("タイトル処理開始\n");
    SetLogEnabled(false);
    WriteLog("after\n");
    EXPECT_EQ(ReadFileText(folder.path() / "Log.txt"), "Main 初期化開始\nタイトル処理開始\n");

    // An existing log is continued, not replaced.
    SetLogEnabled(true);
    WriteLog("more\n");
    EXPECT_EQ(ReadFileText(folder.path() / "Log.txt"), "Main 初期化開始\nタイトル処理開始\nmore\n");

    // A folder that cannot be written is no crash.
    SetLogFolder((folder.path() / "missing" / "deeper").string() + "/");
    WriteLog("lost\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "missing"));
    SetLogEnabled(false);
    SetLogFolder("");
}

}  // namespace
