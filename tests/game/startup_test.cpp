/*
 * Runs the real player on temporary game folders and judges each start by its exit code, its
 * standard error and the Game.ini it leaves behind. A test prepares the folder, often with a
 * damaged or unwritable Game.ini, then calls RunPlayer. Where the game does start, a closeWhen
 * condition decides when to close the window, watching either Game.ini or the messages so far.
 * That condition must not hold before the player has done its work, or the run would end too
 * early.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "i18n/message_dictionary.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tools/gamedata/game_writer.h"

namespace {

// The first line of a translated message, enough to recognise it on standard error.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\r')); }

// Reads the file afresh on each call, so a repeated check sees what the player has written since.
bool FileHolds(const std::filesystem::path& path, const std::string& text) {
    return ReadFileText(path).find(text) != std::string::npos;
}

// Closes the window once the start-up has cleared its crash marker, so the run ends through the
// same path as a player closing the window.
PlayerOptions CloseAfterStart(const TempFolder& game) {
    PlayerOptions options;
    std::filesystem::path ini = game.path() / "Game.ini";
    // The path is captured by value because the lambda outlives this function. The tests using it
    // start without "Start=0" in the file, so a match must come from the player.
    options.closeWhen = [ini](const std::string&) { return FileHolds(ini, "Start=0"); };
    return options;
}

TEST(Startup, MissingDataFolderIsReportedAndEndsCleanly) {
    TempFolder game;
    WriteFileText(game.path() / "Game.ini", "[DEFAULT]\r\nSoftModeFlag=1\r\n");
    // No closeWhen is given: the player has to end by itself, and still with exit code 0.
    PlayerRun run = RunPlayer(game.path());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_NE(run.standardError.find("Error!"), std::string::npos) << run.standardError;
    // FirstLine cuts the message before its %s, so the folder's name is checked separately below.
    EXPECT_NE(run.standardError.find(FirstLine(EnglishMessage(L"以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s"))),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find((game.path() / "Data/").string()), std::string::npos);
    // A refused start leaves the player's settings alone.
    EXPECT_EQ(ReadFileText(game.path() / "Game.ini"), "[DEFAULT]\r\nSoftModeFlag=1\r\n");
}

// The folder Other does not exist either, so the start is refused; its path in the error shows
// that the token replaced the default Data.
TEST(Startup, DataFolderNamedByTokenIsUsed) {
    TempFolder game;
    PlayerOptions options;
    options.tokens = {"-f", "Other"};
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.standardError.find((game.path() / "Other/").string()), std::string::npos) << run.standardError;
}

class StartedGame : public testing::Test {
protected:
    void SetUp() override {
        GameDescription description;
        description.info.Options[20] = 1;  // an English interface, as the player's messages below
        ASSERT_TRUE(WriteGame(game.path().string(), description));
    }
    TempFolder game;
};

TEST_F(StartedGame, ClosingTheWindowWritesGameIniAndExitsCleanly) {
    // A leftover log that must be gone at the end, which also shows that the run wrote no new one.
    WriteFileText(game.path() / "Game_ErrorLog.txt", "old entry\r\n");
    PlayerRun run = RunPlayer(game.path(), CloseAfterStart(game));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::string ini = ReadFileText(game.path() / "Game.ini");
    // rfind with position 0 can match at the very start alone, so this tests for a prefix: Start=0
    // has to be the first entry of the section.
    EXPECT_EQ(ini.rfind("[DEFAULT]\r\nStart=0\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("FrameSkip=0\r\n"), std::string::npos) << ini;
    EXPECT_FALSE(std::filesystem::exists(game.path() / "Game_ErrorLog.txt")) << "the error log is removed at each start";
}

TEST_F(StartedGame, CrashMarkerBringsAdviceAndIsCleared) {
    // FrameSkip=2 differs from the 0 that a start without a Game.ini writes, so finding it again
    // proves that it was read and carried through.
    WriteFileText(game.path() / "Game.ini", "[DEFAULT]\r\nStart=1\r\nWindowModeFlag=0\r\nFrameSkip=2\r\n");
    PlayerRun run = RunPlayer(game.path(), CloseAfterStart(game));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::string advice = FirstLine(EnglishMessage(L"前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、以下のどちらかをお試しください。\r\n\r\n-「Config」を起動し「グラフィック表示モード」を「ソフトウェアモード」にする。\r\n\r\n- または「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替える。"));
    EXPECT_NE(run.standardError.find(advice), std::string::npos) << run.standardError;
    std::string ini = ReadFileText(game.path() / "Game.ini");
    EXPECT_NE(ini.find("Start=0\r\n"), std::string::npos) << ini;
    // The marker forces a window for this start only; the setting itself is kept.
    EXPECT_NE(ini.find("WindowModeFlag=1\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("FrameSkip=2\r\n"), std::string::npos) << "the live frame skip is written at exit: " << ini;
}

TEST_F(StartedGame, GarbageGameIniGivesDefaults) {
    std::string garbage;
    // 131 is odd, so the bytes run through all 256 values, zero included, before repeating: 7,
    // 138, 13 and so on, over 23 full rounds and 112 bytes more. Neighbours differ by 131 modulo
    // 256, so the text "Start=0" that CloseAfterStart waits for cannot turn up by chance.
    for (int i = 0; i < 6000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
    WriteFileText(game.path() / "Game.ini", garbage);
    PlayerRun run = RunPlayer(game.path(), CloseAfterStart(game));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::string ini = ReadFileText(game.path() / "Game.ini");
    EXPECT_NE(ini.find("SEandBGM=3"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WindowModeFlag=1\r\n"), std::string::npos) << ini;
}

TEST_F(StartedGame, UnwritableGameIniIsReportedAndTheGameStillRuns) {
    // A folder of that name makes writing the file fail whatever rights the test runs with.
    // CloseAfterStart would wait in vain here, so the run is closed by counting the failure
    // messages instead.
    std::filesystem::create_directory(game.path() / "Game.ini");
    std::string failure = FirstLine(EnglishMessage(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    PlayerOptions options;
    // The start-up writes the file before and after the window opens: close after the second.
    options.closeWhen = [failure](const std::string& err) {
        // The second search begins one character after the first match, so a single message is not
        // counted twice.
        size_t first = err.find(failure);
        return first != std::string::npos && err.find(failure, first + 1) != std::string::npos;
    };
    options.timeoutSeconds = 30;
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // The player must not have replaced the folder with a file of its own.
    EXPECT_TRUE(std::filesystem::is_directory(game.path() / "Game.ini"));
}

}  // namespace

// A game made in Japanese still speaks the player's language after the start-up reset: on an
// English system the shutdown's message comes in English.
TEST(Startup, EnglishSystemLanguageOutlastsAJapaneseGame) {
    TempFolder game;
    GameDescription description;
    // The opposite of the 1 in StartedGame: this game asks for Japanese, so the failure messages
    // while it runs are awaited in Japanese.
    description.info.Options[20] = 0;
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    std::filesystem::create_directory(game.path() / "Game.ini");
    const std::string japanese = "Game.iniに書き込めませんでした。";
    PlayerOptions options;
    options.language = "C";
    // Closing waits for two Japanese reports, which proves that the game's language was in force
    // before the shutdown began.
    options.closeWhen = [japanese](const std::string& err) {
        size_t first = err.find(japanese);
        return first != std::string::npos && err.find(japanese, first + 1) != std::string::npos;
    };
    options.timeoutSeconds = 30;
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    // The same message in translation. The shutdown fails to write Game.ini once more, and that
    // report has to be in the system's language.
    std::string english = FirstLine(EnglishMessage(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    EXPECT_NE(run.standardError.find(english), std::string::npos) << run.standardError;
}
