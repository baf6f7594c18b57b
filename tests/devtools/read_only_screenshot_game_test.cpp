// PrintScreen in a game folder the player may not write: no file and no notice, and standard
// error says that the screenshot was not saved, and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadOnlyScreenshotGame, AScreenshotThatCannotBeWrittenIsReported) {
    TempFolder game;
    const std::vector<EventCommand> commands = {Code(kCodeSimulateKeyInput, {1 << 28, kPrintScreen + 100}), Wait(2),
                                                EndGame()};
    ASSERT_TRUE(WriteGame(game.path().string(), ResultGame(commands, "")));
    PlayerOptions options;
    // Root writes whatever the modes say: the player then runs as nobody.
    if (!RunPlayerUnprivileged(options)) GTEST_SKIP() << "the user nobody cannot run the player here";
    fs::permissions(game.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    const PlayerRun run = RunToTheEnd(game.path(), options, 0);
    fs::permissions(game.path(), fs::perms::owner_all, fs::perm_options::add);
    for (const auto& entry : fs::directory_iterator(game.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("ScreenShot_")) << entry.path();
    const size_t report = run.standardError.find(EnglishMessage(L"スクリーンショットの保存に失敗しました."));
    ASSERT_NE(report, std::string::npos) << run.standardError;
    const std::string shown = run.standardError.substr(report);
    EXPECT_NE(shown.find("ScreenShot_"), std::string::npos) << shown;
    EXPECT_NE(shown.find(EnglishMessage(L"ファイルのアクセス権限がないため、開けません。")), std::string::npos)
        << shown;
}

}  // namespace
