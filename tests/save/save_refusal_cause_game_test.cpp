// A save the player cannot write is reported by its real cause, through the real player: the
// report of the file's access permissions only where the system refused for them, and nothing
// written outside the game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kNotSaved = L"エラー：セーブデータが保存できませんでした。%s";
const wchar_t* const kPermissions =
    L"エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください";
const wchar_t* const kLinkOut = L"ゲームフォルダの外を指すリンクのため、開きません。";
const wchar_t* const kLoop = L"自分自身へ戻る（循環する）リンクのため、開けません。";
const wchar_t* const kNotAFolder = L"フォルダの名前の場所にファイルがあるため、開けません。";
const wchar_t* const kOtherAccount = L"他のアカウントのファイルのため、書き換えません。";

class SaveRefusalCause : public testing::Test {
protected:
    // A save command into save 1, then a variable written into it: the command's first write into
    // the file looks at its place, and the frame's end tries the whole save again on the writer
    // thread. Each of the three reports a refusal.
    void RunSaves() {
        ASSERT_TRUE(WriteGame(game.string(), ResultGame({SetVariable(1, 5), Code(kCodeSaveLoad, {0, 1}),
                                                         WriteSaveData(6, 1, NumberVariable(1)), Wait(3)},
                                                        "played")));
        last = RunPlayer(game);
        EXPECT_FALSE(ShowsCrash(last)) << last.standardError;
        EXPECT_EQ(ReadResult(game), "played");
    }
    std::string ErrorLog() const { return ReadFileText(game / "Game_ErrorLog.txt"); }
    // The report's first two lines for `cause`.
    static std::string Report(const wchar_t* cause) {
        return Format(EnglishMessage(kNotSaved), EnglishMessage(cause)) + "\r\nSave/SaveData01.sav\r\n";
    }

    TempFolder root;
    fs::path game = root.path() / "game";
    fs::path outside = root.path() / "documents";
    PlayerRun last;
};

// Each place that takes no save is named by what it is, in all three reports; the permissions
// are never blamed.
TEST_F(SaveRefusalCause, EachRefusedPlaceIsNamedByItsCause) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& game, const fs::path& outside);
        const wchar_t* cause;
    };
    const std::vector<Case> cases = {
        {"Save a link to a folder outside",
         [](const fs::path& game, const fs::path& outside) { fs::create_directory_symlink(outside, game / "Save"); },
         kLinkOut},
        {"Save a link to itself",
         [](const fs::path& game, const fs::path&) { fs::create_symlink("Save", game / "Save"); }, kLoop},
        {"Save a plain file", [](const fs::path& game, const fs::path&) { WriteFileText(game / "Save", "mine"); },
         kNotAFolder},
        {"the save file a link out",
         [](const fs::path& game, const fs::path& outside) {
             fs::create_directory(game / "Save");
             fs::create_symlink(outside / "SaveData01.sav", game / "Save" / "SaveData01.sav");
         },
         kLinkOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        fs::remove_all(outside);
        fs::create_directories(game);
        fs::create_directories(outside);
        WriteFileText(outside / "SaveData01.sav", "my file");
        c.prepare(game, outside);
        RunSaves();
        const std::string errors = ErrorLog();
        EXPECT_EQ(CountOccurrences(errors, Report(c.cause)), 3) << errors;
        EXPECT_EQ(CountOccurrences(errors, EnglishMessage(kPermissions)), 0) << errors;
        EXPECT_EQ(ListFolderTree(outside), "SaveData01.sav 7\n");
        EXPECT_EQ(ReadFileText(outside / "SaveData01.sav"), "my file");
        if (fs::is_regular_file(fs::symlink_status(game / "Save"))) {
            EXPECT_EQ(ReadFileText(game / "Save"), "mine");
        }
    }
}

// A save folder the system refuses to write keeps the report of the permissions.
TEST_F(SaveRefusalCause, AFolderWithoutWriteAccessBlamesThePermissions) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
    fs::create_directories(game / "Save");
    fs::permissions(game / "Save", fs::perms::owner_write, fs::perm_options::remove);
    RunSaves();
    fs::permissions(game / "Save", fs::perms::owner_write, fs::perm_options::add);
    const std::string errors = ErrorLog();
    EXPECT_EQ(CountOccurrences(errors, EnglishMessage(kPermissions) + "\r\nSave/SaveData01.sav\r\n"), 3) << errors;
    EXPECT_EQ(ListFolderTree(game / "Save"), "");
}

// Another account's save is its own: the report says whose it is, not the permissions, and the
// file keeps its bytes and its owner.
TEST_F(SaveRefusalCause, AnotherAccountsSaveIsNamedAsSuch) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a save to another account";
    const fs::path save = game / "Save" / "SaveData01.sav";
    fs::create_directories(game / "Save");
    WriteFileText(save, "their save");
    ASSERT_EQ(chown(save.c_str(), kNobodyUser, kNobodyUser), 0);
    RunSaves();
    const std::string errors = ErrorLog();
    EXPECT_EQ(CountOccurrences(errors, Report(kOtherAccount)), 3) << errors;
    EXPECT_EQ(CountOccurrences(errors, EnglishMessage(kPermissions)), 0) << errors;
    EXPECT_EQ(ReadFileText(save), "their save");
    struct stat after {};
    ASSERT_EQ(stat(save.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kNobodyUser);
}

}  // namespace
