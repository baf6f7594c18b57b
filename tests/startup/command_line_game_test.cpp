// Whole games started as a user starts them: the data folder named with "-f", the restart that
// must start the same game again, the test-play log's language and the files the start removes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/restarted_result.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A data folder whose name holds a blank, or whose absolute name is longer than 255 bytes, is
// the one played: the name reaches the player whole.
TEST(CommandLineGame, DataFolderWithABlankOrALongNameIsPlayed) {
    TempFolder here;
    const fs::path deep = here.path() / std::string(120, 'a') / std::string(120, 'b') / "My Data";
    ASSERT_GT(deep.string().size(), 255u);
    for (const std::string& named : {std::string("My Data"), deep.string()}) {
        TempFolder game;
        ASSERT_TRUE(WriteGame(game.path().string(), ResultGame({}, "played")));
        const fs::path folder = named == deep.string() ? deep : game.path() / named;
        fs::create_directories(folder.parent_path());
        fs::rename(game.path() / "Data", folder);
        PlayerOptions options;
        options.tokens = {"-f", named};
        RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(ReadResult(game.path()), "played") << named;
    }
}

// A game started on a relative folder name restarts on the same name from the same folder; the
// restarted player is waited for to its end, not only to its first result: it writes "early",
// waits a second and ends with its last result.
TEST(CommandLineGame, RestartOnARelativeFolderNameIsWaitedFor) {
    TempFolder here;
    const fs::path game = here.path() / "game";
    const int32_t firstRun = 3000001;  // string variable 1 equals the text
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({ReadFileIntoString(1, "runs.txt"), SetStringVariable(2, "\\s[1]+"),
                                                     WriteStringToFile(2, "runs.txt"),
                                                     Code(kCodeStringCondition, {1, firstRun}, 0, {"<NoFile>"}),
                                                     Code(kCodeCase, {1}, 0), Code(kCodeSystemOperation, {14}, 1),
                                                     Code(kCodeBranchEnd, {}, 0), SetStringVariable(3, "early"),
                                                     WriteStringToFile(3, kResultFile), Wait(60)},
                                                    "\\s[2]")));
    PlayerOptions options;
    options.currentFolder = here.path();
    options.tokens = {"game"};
    RunToTheEnd({}, options, 0);
    EXPECT_EQ(RestartedResult(game), "<NoFile>++");
}

// The log line that says how the game draws is in the interface language in force then: the
// game's own language stands in from its basic data to its title screen.
TEST(CommandLineGame, DrawingFormIsLoggedInTheInterfaceLanguage) {
    const std::string japanese = "ソフトウェアで描画します：画面のない環境で動いています\n";
    const std::string english = "Drawing in software: the player runs headless\n";
    const struct {
        const char* locale;
        uint8_t gameLanguage;  // 0 Japanese, 1 English
        std::string line;
    } cases[] = {
        {"ja_JP.UTF-8", 0, japanese},
        {"C.UTF-8", 0, japanese},
        {"C.UTF-8", 1, english},
    };
    for (const auto& c : cases) {
        TempFolder game;
        GameDescription description = IdleGame();
        description.info.Options[20] = c.gameLanguage;
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        const fs::path log = game.path() / "Log.txt";
        PlayerOptions options;
        options.tokens = {"Test_Of_Main"};
        options.language = c.locale;
        options.timeoutSeconds = 30;
        options.closeWhen = CloseAfterTheStart(game.path());
        const PlayerRun run = RunPlayer(game.path(), options);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        const std::string text = ReadFileText(log);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.locale << " " << int{c.gameLanguage} << "\n" << text;
    }
}

// The start looks for, merges and removes files by name in the game folder: a link planted at
// those names, or inside the download folder, leads nowhere outside. Nothing there is removed
// or read; the links themselves go, and the start reads no marker file through a link.
TEST(CommandLineGame, LinksAtTheStartsFileNamesLeadNowhereOutside) {
    for (const bool downloadIsLink : {false, true}) {
        SCOPED_TRACE(downloadIsLink ? "the download folder is a link" : "links inside the download folder");
        TempFolder game, outside;
        WriteFileText(outside.path() / "victim.txt", "the user's own\n");
        WriteFileText(outside.path() / "folder" / "keep.txt", "kept\n");
        // A position off the map: reported once in test play, unless the marker file asks not to.
        const int32_t offTheMap = 2 << 12 | 5 << 16;
        ASSERT_TRUE(
            WriteGame(game.path().string(),
                      ResultGame({Code(kCodeVariableOperationPlus, {NumberVariable(1), offTheMap, -1, 0})}, "ran")));
        fs::create_symlink(outside.path() / "victim.txt", game.path() / "Game_ErrorLog.txt");
        fs::create_symlink(outside.path() / "victim.txt", game.path() / "Game_PosErrorStop.txt");
        const fs::path download = game.path() / "Data" / "_NetDownloadData";
        if (downloadIsLink) {
            fs::create_directory_symlink(outside.path() / "folder", download);
        } else {
            WriteFileText(download / "Picture" / "new.png", "downloaded");
            WriteFileText(download / ".partial", "left over");
            fs::create_directory_symlink(outside.path() / "folder", download / "linked");
            fs::create_symlink(outside.path() / "victim.txt", download / "Picture" / "linked.png");
        }
        const std::string before = SnapshotFolderTree(outside.path());
        PlayerOptions options;
        options.tokens = {"Test_Of_Main"};
        RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(ReadResult(game.path()), "ran");
        EXPECT_EQ(SnapshotFolderTree(outside.path()), before);
        EXPECT_FALSE(fs::exists(fs::symlink_status(download)));
        if (!downloadIsLink) {
            EXPECT_EQ(ReadFileText(game.path() / "Data" / "Picture" / "new.png"), "downloaded");
        }
        // The link was removed, and the report went into a log of the game's own.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(game.path() / "Game_ErrorLog.txt")));
        EXPECT_NE(ReadFileText(game.path() / "Game_ErrorLog.txt").find("X -1 Y 0"), std::string::npos)
            << ReadFileText(game.path() / "Game_ErrorLog.txt");
    }
}

// A slip of a token or of the player's options (no underscores, two letters swapped or one wrong,
// another letter case, the token's start) is refused naming the one meant, after the folder or in
// its place; another word is named as neither a folder nor a token, and a second folder as such;
// a folder named like a slip keeps its own report. Nothing is started.
TEST(CommandLineGame, SlipOfATokenIsRefusedNamingTheTokenMeant) {
    TempFolder here;
    ASSERT_TRUE(WriteGame((here.path() / "game").string(), ResultGame({}, "played")));
    fs::create_directory(here.path() / "Test_Of_Man");
    fs::create_directory(here.path() / "Other");
    const std::string kNoToken = "neither a folder nor one of the game's tokens (Test_Of_Main, -f, Use_Debug_Window)";
    const auto refused = [](const std::string& what) {
        return "zant-player: " + what + "\nTry \"zant-player --help\".\n";
    };
    const auto meant = [&](const std::string& typed, const std::string& token) {
        return refused("\"" + typed + "\": did you mean \"" + token + "\"?");
    };
    // clang-format off
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"game", "TestOfMain"},                           meant("TestOfMain", "Test_Of_Main")},
        {{"game", "Test_Of_Mian"},                         meant("Test_Of_Mian", "Test_Of_Main")},
        {{"game", "testofmian"},                           meant("testofmian", "Test_Of_Main")},
        {{"game", "Test-Of-Main"},                         meant("Test-Of-Main", "Test_Of_Main")},
        {{"game", "Test_Of_Main", "Use_Debug_Windw"},      meant("Use_Debug_Windw", "Use_Debug_Window")},
        {{"game", "UseDebugWindows"},                      meant("UseDebugWindows", "Use_Debug_Window")},
        {{"Test_Of_Mian", "game"},                         meant("Test_Of_Mian", "Test_Of_Main")},
        {{"game", "test_of_main"},                         refused("\"test_of_main\": did you mean \"Test_Of_Main\"? "
                                                                   "The tokens are written in that letter case")},
        {{"game", "Test_Of_Mainly"},                       meant("Test_Of_Mainly", "Test_Of_Main")},
        {{"game", "Test"},                                 meant("Test", "Test_Of_Main")},
        {{"game", "Use_Debug"},                            meant("Use_Debug", "Use_Debug_Window")},
        {{"game", "Test_Of_Mainland"},                     refused("\"Test_Of_Mainland\": " + kNoToken)},
        {{"game", "Tests"},                                refused("\"Tests\": " + kNoToken)},
        {{"game", "Other"},                                refused("\"Other\": a second game folder; only one can be given")},
        {{"game", "-g"},                                   refused("unknown option \"-g\"")},
        {{"game", "--Version"},                            refused("\"--Version\": did you mean \"--version\"? "
                                                                   "The options are written in that letter case")},
        {{"--HELP"},                                       refused("\"--HELP\": did you mean \"--help\"? "
                                                                   "The options are written in that letter case")},
        {{"game", "-help"},                                meant("-help", "--help")},
        {{"Test_Of_Man"},                                  refused("\"Test_Of_Man\": holds no game data: no \"Data/\" folder nor \"Data.zant\" archive")},
    };
    // clang-format on
    for (const auto& c : cases) {
        const std::string typed = c.arguments.back();
        PlayerOptions options;
        options.currentFolder = here.path();
        options.tokens = c.arguments;
        const PlayerRun run = RunPlayer({}, options);
        EXPECT_EQ(run.exitCode, 1) << typed;
        EXPECT_EQ(run.standardError, c.error) << typed;
        EXPECT_EQ(ReadResult(here.path() / "game"), "") << typed << ": a game was started";
    }
}

}  // namespace
