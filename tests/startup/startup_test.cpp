#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tools/gamedata/game_writer.h"

namespace {

// The first line of a translated message, enough to recognise it on standard error.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\r')); }

bool FileHolds(const std::filesystem::path& path, const std::string& text) {
    return ReadFileText(path).find(text) != std::string::npos;
}

// Closes the window once the start-up has cleared its crash marker, so the run ends through the
// same path as a player closing the window.
PlayerOptions CloseAfterStart(const TempFolder& game) {
    PlayerOptions options;
    std::filesystem::path ini = game.path() / "Game.ini";
    options.closeWhen = [ini](const std::string&) { return FileHolds(ini, "Start=0"); };
    return options;
}

TEST(Startup, MissingDataFolderIsReportedAndEndsCleanly) {
    TempFolder game;
    WriteFileText(game.path() / "Game.ini", "[DEFAULT]\r\nSoftModeFlag=1\r\n");
    PlayerRun run = RunPlayer(game.path());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_NE(run.standardError.find("Error!"), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find(FirstLine(EnglishMessage(
                  L"以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s"))),
              std::string::npos)
        << run.standardError;
    EXPECT_NE(run.standardError.find((game.path() / "Data/").string()), std::string::npos);
    // A refused start leaves the player's settings alone.
    EXPECT_EQ(ReadFileText(game.path() / "Game.ini"), "[DEFAULT]\r\nSoftModeFlag=1\r\n");
}

TEST(Startup, DataFolderNamedByTokenIsUsed) {
    TempFolder game;
    PlayerOptions options;
    options.tokens = {"-f", "Other"};
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.standardError.find((game.path() / "Other/").string()), std::string::npos) << run.standardError;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

// The command line as a Linux user meets it, run from a folder that holds a file, an empty
// folder and a game: help and version answer on standard output and start nothing; a folder
// that is missing or holds no game is named as it was given, exit status 1, nothing written.
TEST(Startup, CommandLineAnswersAndRefusesAsOnLinux) {
    TempFolder here;
    WriteFileText(here.path() / "notes.txt", "a file\n");
    std::filesystem::create_directory(here.path() / "empty");
    ASSERT_TRUE(WriteGame((here.path() / "game").string(), GameDescription()));
    const std::string version = std::to_string(ZANT_VERSION_MAJOR * 100 + ZANT_VERSION_MINOR / 10);
    const std::string noData =
        FirstLine(EnglishMessage(L"以下のゲームデータのフォルダが見つかりませんでした、起動を中止します。\r\n\r\n %s"));
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string output;  // found on standard output
        std::string error;   // found on standard error
        std::string alsoError = "";
    } cases[] = {
        {{"--help"}, 0, "Usage: zant-player [GAME_FOLDER]", ""},
        {{"-h"}, 0, "Test_Of_Main", ""},
        {{"game", "--help"}, 0, "Usage: zant-player", ""},
        {{"--version"},
         0,
         "zant-player " + std::to_string(ZANT_VERSION_MAJOR) + "." + std::to_string(ZANT_VERSION_MINOR) + " (" +
             version + ")\n",
         ""},
        {{"no-such-game"}, 1, "", "zant-player: \"no-such-game\": no such folder", "--help"},
        {{"no-such-game", "Test_Of_Main"}, 1, "", "\"no-such-game\": no such folder"},
        {{"notes.txt"}, 1, "", "\"notes.txt\": not a folder"},
        {{"empty"}, 1, "", noData, "no game started from \"empty\""},
        {{}, 1, "", noData, "no game started from the current folder"},
        {{"Test_Of_Main"}, 1, "", (here.path() / "Data/").string(), "the current folder"},
    };
    for (const auto& c : cases) {
        std::string what;
        for (const std::string& a : c.arguments) what += a + " ";
        PlayerOptions options;
        options.currentFolder = here.path();
        options.tokens = c.arguments;
        const PlayerRun run = RunPlayer({}, options);
        ASSERT_FALSE(run.timedOut) << what;
        EXPECT_EQ(run.exitCode, c.exitCode) << what << run.standardError;
        if (c.output.empty()) {
            EXPECT_EQ(run.standardOutput, "") << what;
        } else {
            EXPECT_NE(run.standardOutput.find(c.output), std::string::npos) << what << run.standardOutput;
            EXPECT_EQ(run.standardError, "") << what;
        }
        for (const std::string& error : {c.error, c.alsoError}) {
            if (!error.empty())
                EXPECT_NE(run.standardError.find(error), std::string::npos) << what << run.standardError;
        }
        // Nothing was written: not into the folder, the game or the folder the player started in.
        std::vector<std::string> files = FilesIn(here.path());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"empty", "game", "notes.txt"})) << what;
        EXPECT_TRUE(FilesIn(here.path() / "empty").empty()) << what;
        EXPECT_FALSE(std::filesystem::exists(here.path() / "game" / "Game.ini")) << what;
    }
}

class StartedGame : public testing::Test {
protected:
    void SetUp() override {
        // With an English interface, as the player's messages below.
        ASSERT_TRUE(WriteGame(game.path().string(), IdleGame()));
    }
    TempFolder game;
};

TEST_F(StartedGame, ClosingTheWindowWritesGameIniAndExitsCleanly) {
    WriteFileText(game.path() / "Game_ErrorLog.txt", "old entry\r\n");
    PlayerRun run = RunPlayer(game.path(), CloseAfterStart(game));
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::string ini = ReadFileText(game.path() / "Game.ini");
    EXPECT_EQ(ini.rfind("[DEFAULT]\r\nStart=0\r\n", 0), 0u) << ini;
    EXPECT_NE(ini.find("FrameSkip=0\r\n"), std::string::npos) << ini;
    EXPECT_FALSE(std::filesystem::exists(game.path() / "Game_ErrorLog.txt"))
        << "the error log is removed at each start";
}

// A SIGTERM (a logout, a launcher's stop) closes the game in order whenever it comes; here it
// is pending from the first instruction, long before any window exists.
TEST_F(StartedGame, ATerminateSignalBeforeTheWindowClosesInOrder) {
    PlayerOptions options;
    options.timeoutSeconds = 20;
    options.prepareChild = [] {
        sigset_t terminate;
        sigemptyset(&terminate);
        sigaddset(&terminate, SIGTERM);
        sigprocmask(SIG_BLOCK, &terminate, nullptr);
        raise(SIGTERM);
    };
    PlayerRun run = RunPlayer(game.path(), options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_TRUE(FileHolds(game.path() / "Game.ini", "Start=0\r\n"));
}

TEST_F(StartedGame, CrashMarkerBringsAdviceAndIsCleared) {
    WriteFileText(game.path() / "Game.ini", "[DEFAULT]\r\nStart=1\r\nWindowModeFlag=0\r\nFrameSkip=2\r\n");
    PlayerRun run = RunPlayer(game.path(), CloseAfterStart(game));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::string advice = FirstLine(EnglishMessage(
        L"前回の起動失敗を検知しました。\r\nこのあと起動に失敗した場合は、【ゲームを閉じた後】、以下のどちらかをお試しください。\r\n\r\n-「Config」を起動し「グラフィック表示モード」を「ソフトウェアモード」にする。\r\n\r\n- または「Game.ini」を開き「SoftModeFlag」の行を「SoftModeFlag=1」に書き替える。"));
    EXPECT_NE(run.standardError.find(advice), std::string::npos) << run.standardError;
    std::string ini = ReadFileText(game.path() / "Game.ini");
    EXPECT_NE(ini.find("Start=0\r\n"), std::string::npos) << ini;
    // The marker forces a window for this start only; the setting itself is kept.
    EXPECT_NE(ini.find("WindowModeFlag=1\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("FrameSkip=2\r\n"), std::string::npos) << "the live frame skip is written at exit: " << ini;
}

TEST_F(StartedGame, GarbageGameIniGivesDefaults) {
    std::string garbage;
    for (int i = 0; i < 6000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
    WriteFileText(game.path() / "Game.ini", garbage);
    PlayerRun run = RunPlayer(game.path(), CloseAfterStart(game));
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::string ini = ReadFileText(game.path() / "Game.ini");
    EXPECT_NE(ini.find("SEandBGM=3"), std::string::npos) << ini;
    EXPECT_NE(ini.find("WindowModeFlag=1\r\n"), std::string::npos) << ini;
}

TEST_F(StartedGame, UnwritableGameIniIsReportedAndTheGameStillRuns) {
    std::filesystem::create_directory(game.path() / "Game.ini");
    std::string failure =
        FirstLine(EnglishMessage(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    PlayerOptions options;
    // The start-up writes the file before and after the window opens: close after the second.
    options.closeWhen = [failure](const std::string& err) {
        size_t first = err.find(failure);
        return first != std::string::npos && err.find(failure, first + 1) != std::string::npos;
    };
    options.timeoutSeconds = 30;
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_TRUE(std::filesystem::is_directory(game.path() / "Game.ini"));
}

}  // namespace

// A game made in Japanese still speaks the player's language after the start-up reset: on an
// English system the shutdown's message comes in English.
TEST(Startup, EnglishSystemLanguageOutlastsAJapaneseGame) {
    TempFolder game;
    GameDescription description = IdleGame();
    description.info.Options[20] = 0;
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    std::filesystem::create_directory(game.path() / "Game.ini");
    const std::string japanese = "Game.iniに書き込めませんでした。";
    PlayerOptions options;
    options.language = "C";
    options.closeWhen = [japanese](const std::string& err) {
        size_t first = err.find(japanese);
        return first != std::string::npos && err.find(japanese, first + 1) != std::string::npos;
    };
    options.timeoutSeconds = 30;
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    std::string english =
        FirstLine(EnglishMessage(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    EXPECT_NE(run.standardError.find(english), std::string::npos) << run.standardError;
}
