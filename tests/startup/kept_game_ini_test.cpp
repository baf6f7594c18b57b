// A Game.ini the player cannot read, or may not replace, holds the user's settings: a run leaves
// it as it is (bytes, mode and owner) and says why. As root the player runs as nobody, whom the
// modes stop; the file of another account is root's then.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

namespace kept_game_ini {

namespace fs = std::filesystem;

const char kUserSettings[] = "[DEFAULT]\r\nFrameSkip=1\r\nProxy=proxy.lan\r\n; the user's own line\r\n";

struct KeptCase {
    const char* name;
    mode_t mode;
    bool anotherAccount;   // the file is not the player's account's own
    bool readable;         // the player may read it
    const wchar_t* cause;  // the words of the cause said beside "left as it is"
};

const wchar_t* const kPermissions = L"ファイルのアクセス権限がないため、開けません。";
const wchar_t* const kOtherAccount = L"他のアカウントのファイルのため、書き換えません。";
const wchar_t* const kUnread = L"Game.iniを読み込めないため、設定は既定値を使い、ファイルはそのまま残します。";
const wchar_t* const kLeftAsItIs = L"Game.iniはそのまま残します。";

TEST(KeptGameIni, AFileThePlayerCannotReadOrMayNotReplaceStaysAsItIs) {
    // clang-format off
    const KeptCase cases[] = {
        {"unreadable",                  0000, false, false, kPermissions},
        {"another account's, private",  0600, true,  false, kPermissions},
        {"read-only",                   0444, false, true,  kPermissions},
        {"another account's, readable", 0644, true,  true,  kOtherAccount},
        {"another account's, writable", 0666, true,  true,  kOtherAccount},
    };
    // clang-format on
    const std::string writeRefused =
        EnglishMessage(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。");
    for (const KeptCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame({}, "done")));
        PlayerOptions options;
        const bool asRoot = geteuid() == 0;
        if (c.anotherAccount && !asRoot) continue;  // only root can give a file away
        if (asRoot && !RunPlayerUnprivileged(options)) GTEST_SKIP() << "the user nobody cannot run the player here";
        fs::permissions(game.path(), fs::perms::all);
        const fs::path ini = game.path() / "Game.ini";
        WriteFileText(ini, kUserSettings);
        const uid_t player = asRoot ? kNobodyUser : geteuid();
        if (asRoot && !c.anotherAccount) {
            ASSERT_EQ(chown(ini.c_str(), player, player), 0);
        }
        ASSERT_EQ(chmod(ini.c_str(), c.mode), 0);

        const PlayerRun run = RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(ReadResult(game.path()), "done") << run.standardError;
        struct stat after {};
        ASSERT_EQ(stat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid == player, !c.anotherAccount);
        chmod(ini.c_str(), 0644);
        EXPECT_EQ(ReadFileText(ini), kUserSettings);
        if (!c.readable) {
            EXPECT_NE(run.standardError.find(EnglishMessage(kUnread) + "\n" + EnglishMessage(c.cause) + "\n"),
                      std::string::npos)
                << run.standardError;
        }
        EXPECT_NE(run.standardError.find(EnglishMessage(kLeftAsItIs) + "\n" + EnglishMessage(c.cause) + "\n"),
                  std::string::npos)
            << run.standardError;
        EXPECT_NE(run.standardError.find(writeRefused), std::string::npos) << run.standardError;
    }
}

// A Game.ini that is a link leading out of the game folder names a file of the user's: it is
// neither read nor replaced, and both are said. Before, the defaults replaced it without a word.
TEST(KeptGameIni, ALinkLeadingOutIsReportedAndKept) {
    TempFolder root;
    const fs::path game = root.path() / "game";
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "done")));
    const fs::path outside = root.path() / "settings.ini";
    WriteFileText(outside, kUserSettings);
    fs::create_symlink(outside, game / "Game.ini");

    const PlayerRun run = RunToTheEnd(game, {}, 0);
    EXPECT_EQ(ReadResult(game), "done") << run.standardError;
    EXPECT_TRUE(fs::is_symlink(game / "Game.ini"));
    EXPECT_EQ(fs::read_symlink(game / "Game.ini"), outside);
    EXPECT_EQ(ReadFileText(outside), kUserSettings);
    const std::string leadsOut = EnglishMessage(L"ゲームフォルダの外を指すリンクのため、開きません。");
    EXPECT_NE(run.standardError.find(EnglishMessage(kUnread) + "\n" + leadsOut + "\n"), std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find(EnglishMessage(kLeftAsItIs) + "\n" + leadsOut + "\n"), std::string::npos)
        << run.standardError;
}

}  // namespace kept_game_ini
