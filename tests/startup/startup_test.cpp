#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "i18n/message_dictionary.h"
#include "data/archive_key.h"
#include "data/archive_probe.h"
#include "tools/gamedata/archive_writer.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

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
    options.closeWhen = CloseAfterTheStart(game.path());
    return options;
}

// The one report of a folder that is no game, as the terminal shows it.
std::string Refusal(const std::string& what) { return "zant-player: " + what + "\nTry \"zant-player --help\".\n"; }

const std::string kNoDataFolder = "holds no game data: no \"Data/\" folder nor \"Data.zant\" archive";
const std::string kNoBasicData =
    "holds no game data: \"Data/\" holds no \"BasicData/Game.dat\" that can be read, as a file or in an archive";

// Every entry below `folder` with its kind, size and permissions, to tell that a run changed nothing.
std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const auto status = entry.symlink_status();
        std::string line = std::filesystem::relative(entry.path(), folder).string() + " " +
                           std::to_string(static_cast<int>(status.type())) + " " +
                           std::to_string(static_cast<int>(status.permissions()));
        if (entry.is_regular_file()) line += " " + std::to_string(entry.file_size());
        entries.push_back(line);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A command line typed in a folder and what it must give.
struct CommandCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string output;       // found on standard output; empty: nothing there
    std::string error;        // all of standard error
    std::string result = {};  // what the game in "game" wrote; empty: no game ran, nothing was written
};

// Runs the player in `here` as the case types it; a run that started no game wrote nothing:
// not into the folders given, the game or the folder the player started in.
void ExpectCommandLine(const std::filesystem::path& here, const CommandCase& c) {
    std::string what;
    for (const std::string& a : c.arguments) what += a + " ";
    const std::vector<std::string> before = Listing(here);
    PlayerOptions options;
    options.currentFolder = here;
    options.tokens = c.arguments;
    const PlayerRun run = RunPlayer({}, options);
    ASSERT_FALSE(run.timedOut) << what;
    EXPECT_EQ(run.exitCode, c.exitCode) << what << run.standardError;
    if (c.output.empty()) {
        EXPECT_EQ(run.standardOutput, "") << what;
    } else {
        EXPECT_NE(run.standardOutput.find(c.output), std::string::npos) << what << run.standardOutput;
    }
    EXPECT_EQ(run.standardError, c.error) << what;
    EXPECT_EQ(ReadResult(here / "game"), c.result) << what;
    if (c.result.empty()) {
        EXPECT_EQ(Listing(here), before) << what;
    }
    std::filesystem::remove(here / "game" / kResultFile);
}

TEST(Startup, MissingDataFolderIsReportedAndEndsCleanly) {
    TempFolder game;
    WriteFileText(game.path() / "Game.ini", "[DEFAULT]\r\nSoftModeFlag=1\r\n");
    PlayerRun run = RunPlayer(game.path());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.standardError;
    EXPECT_EQ(run.standardError, Refusal("\"" + game.path().string() + "\": " + kNoDataFolder));
    // A refused start leaves the player's settings alone.
    EXPECT_EQ(ReadFileText(game.path() / "Game.ini"), "[DEFAULT]\r\nSoftModeFlag=1\r\n");
}

TEST(Startup, DataFolderNamedByTokenIsUsed) {
    TempFolder game;
    ASSERT_TRUE(WriteGame(game.path().string(), GameDescription()));
    PlayerOptions options;
    options.tokens = {"-f", "Other"};
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_EQ(run.exitCode, 1);
    const std::string other = (game.path() / "Other").string();
    EXPECT_EQ(run.standardError, Refusal("-f \"Other\", read from the game folder as \"" + other +
                                         "\": no such folder nor \"" + other + ".zant\" archive"));
}

// The command line as a Linux user meets it, run from a folder that holds a file, folders that
// hold no game and a game: help and version answer on standard output and start nothing; a
// folder that is missing or holds no game, an option we do not know and a second folder are each
// named in one report on standard error, exit status 1, and nothing is written anywhere.
TEST(Startup, CommandLineAnswersAndRefusesAsOnLinux) {
    TempFolder here;
    WriteFileText(here.path() / "notes.txt", "a file\n");
    std::filesystem::create_directory(here.path() / "empty");
    std::filesystem::create_directories(here.path() / "emptydata/Data");
    std::filesystem::create_directories(here.path() / "nobasic/Data/BasicData");
    std::filesystem::create_directories(here.path() / "nobasic/Data/MapData");
    WriteFileText(here.path() / "nobasic/Data/BasicData/CommonEvent.dat", "x");
    WriteFileText(here.path() / "nobasic/Data/MapData/Field.mps", "x");
    ASSERT_TRUE(WriteGame((here.path() / "game").string(), GameDescription()));
    const std::string version = std::to_string(ZANT_VERSION_MAJOR * 100 + ZANT_VERSION_MINOR / 10);
    const CommandCase cases[] = {
        {{"--help"}, 0, "Usage: zant-player [GAME_FOLDER]", ""},
        {{"-h"}, 0, "Test_Of_Main", ""},
        {{"game", "--help"}, 0, "Usage: zant-player", ""},
        {{"--version"},
         0,
         "zant-player " + std::to_string(ZANT_VERSION_MAJOR) + "." + std::to_string(ZANT_VERSION_MINOR) + " (" +
             version + ")\n",
         ""},
        {{"no-such-game"}, 1, "", Refusal("\"no-such-game\": no such folder")},
        {{"no-such-game", "Test_Of_Main"}, 1, "", Refusal("\"no-such-game\": no such folder")},
        {{"notes.txt"}, 1, "", Refusal("\"notes.txt\": not a folder")},
        {{"empty"}, 1, "", Refusal("\"empty\": " + kNoDataFolder)},
        {{"emptydata"}, 1, "", Refusal("\"emptydata\": " + kNoBasicData)},
        {{"nobasic", "Test_Of_Main"}, 1, "", Refusal("\"nobasic\": " + kNoBasicData)},
        {{}, 1, "", Refusal("the current folder: " + kNoDataFolder)},
        {{"Test_Of_Main"}, 1, "", Refusal("the current folder: " + kNoDataFolder)},
        {{"game", "--fullscreen"}, 1, "", Refusal("unknown option \"--fullscreen\"")},
        {{"--foo"}, 1, "", Refusal("unknown option \"--foo\"")},
        {{"game", "Test_Of_Main", "-x"}, 1, "", Refusal("unknown option \"-x\"")},
        {{"game", "empty"}, 1, "", Refusal("\"empty\": a second game folder; only one can be given")},
        {{"Test_Of_Main", "game"}, 1, "", Refusal("\"game\": the game folder comes before the other arguments")},
    };
    for (const CommandCase& c : cases) ExpectCommandLine(here.path(), c);
}

// A token typed in another letter case is named with the token meant, wherever it stands; a
// folder of that name is still a folder.
TEST(Startup, TokenInAnotherLetterCaseIsNamedWithTheOneMeant) {
    TempFolder here;
    ASSERT_TRUE(WriteGame((here.path() / "game").string(), GameDescription()));
    std::filesystem::create_directory(here.path() / "use_debug_window");
    auto meant = [](const std::string& typed, const std::string& token) {
        return Refusal("\"" + typed + "\": did you mean \"" + token + "\"? The tokens are written in that letter case");
    };
    const CommandCase cases[] = {
        {{"game", "Test_of_main"}, 1, "", meant("Test_of_main", "Test_Of_Main")},
        {{"game", "test_of_main"}, 1, "", meant("test_of_main", "Test_Of_Main")},
        {{"game", "Test_Of_Main", "USE_DEBUG_WINDOW"}, 1, "", meant("USE_DEBUG_WINDOW", "Use_Debug_Window")},
        {{"game", "-F", "Data"}, 1, "", meant("-F", "-f")},
        {{"TEST_OF_MAIN", "game"}, 1, "", meant("TEST_OF_MAIN", "Test_Of_Main")},
        {{"use_debug_window"}, 1, "", Refusal("\"use_debug_window\": " + kNoDataFolder)},
    };
    for (const CommandCase& c : cases) ExpectCommandLine(here.path(), c);
}

// The data folder named with "-f", relative to the game folder or absolute: each fault is named as
// it is, a relative name with where it was looked for, in one report with exit status 1 and
// nothing written; a folder that serves is played.
// The whole-data archive beside it is read only as a file: a link there, which could reach any
// neighbour of the data folder (here a packed game of its own), is not followed.
TEST(Startup, DataFolderNamedWithDashFIsPlayedOrItsFaultNamed) {
    TempFolder here;
    WriteFileText(here.path() / "game/Game.ini", "[DEFAULT]\r\nSoftModeFlag=1\r\n");
    WriteFileText(here.path() / "afile.txt", "a file\n");
    ASSERT_TRUE(WriteGame((here.path() / "shared").string(), ResultGame({}, "shared")));
    ASSERT_TRUE(WriteGame((here.path() / "linked").string(), ResultGame({}, "folder")));
    const std::filesystem::path packed = here.path() / "packed";
    ASSERT_TRUE(WriteGame(packed.string(), ResultGame({}, "secret")));
    ArchiveWriteOptions packing;
    packing.variant = ArchiveVariantForProbeCode(kProbeVariant0);
    packing.keyText = ArchiveKeyForProbeCode(kProbeVariant0, "", "");
    ASSERT_TRUE(PackGameData(packed.string(), GameDataPacking::WholeFolder, packing));
    std::filesystem::create_directory(here.path() / "pkg");
    std::filesystem::rename(packed / "Data.zant", here.path() / "pkg/secret.txt");
    std::filesystem::remove_all(packed);
    std::filesystem::create_symlink("secret.txt", here.path() / "pkg/Data.zant");
    std::filesystem::copy_file(here.path() / "pkg/secret.txt", here.path() / "linked/secret.txt");
    std::filesystem::create_symlink("secret.txt", here.path() / "linked/Data.zant");
    const std::string absolute = (here.path() / "shared/Data").string();
    const CommandCase cases[] = {
        {{"game", "-f", "../shared/Data"}, 0, "", "", "shared"},
        {{"game", "-f", absolute}, 0, "", "", "shared"},
        {{"game", "-f", absolute + "/"}, 0, "", "", "shared"},
        {{"game", "-f", "../linked/Data"}, 0, "", "", "folder"},
        {{"game", "-f", "../afile.txt"},
         1,
         "",
         Refusal("-f \"../afile.txt\", read from the game folder as \"game/../afile.txt\": not a folder"),
         ""},
        // Typed from the folder that holds both: the data is looked for inside the game folder.
        {{"game", "-f", "shared/Data"},
         1,
         "",
         Refusal("-f \"shared/Data\", read from the game folder as \"game/shared/Data\": no such folder nor "
                 "\"game/shared/Data.zant\" archive"),
         ""},
        {{"game/", "-f", "shared/Data/"},
         1,
         "",
         Refusal("-f \"shared/Data/\", read from the game folder as \"game/shared/Data\": no such folder nor "
                 "\"game/shared/Data.zant\" archive"),
         ""},
        {{"game", "-f", "../nowhere/Data"},
         1,
         "",
         Refusal("-f \"../nowhere/Data\", read from the game folder as \"game/../nowhere/Data\": no such folder nor "
                 "\"game/../nowhere/Data.zant\" archive"),
         ""},
        {{"game", "-f", (here.path() / "nowhere").string()},
         1,
         "",
         Refusal("-f \"" + (here.path() / "nowhere").string() + "\": no such folder nor \"" +
                 (here.path() / "nowhere").string() + ".zant\" archive"),
         ""},
        {{"game", "-f", "../pkg/Data"},
         1,
         "",
         Refusal("-f \"../pkg/Data\", read from the game folder as \"game/../pkg/Data\": no such folder, and "
                 "\"game/../pkg/Data.zant\" is a link, which is not followed"),
         ""},
        {{"-f", "nowhere"},
         1,
         "",
         Refusal("-f \"nowhere\", read from the game folder (the current folder): no such folder nor "
                 "\"nowhere.zant\" archive"),
         ""},
        {{"game", "-f"}, 1, "", Refusal("-f needs a folder"), ""},
        {{"game", "Test_Of_Main", "-f", ""}, 1, "", Refusal("-f needs a folder"), ""},
        {{"game", "-f", "../shared/Data", "-f", "../shared/Data"},
         1,
         "",
         Refusal("a second \"-f\"; only one data folder can be given"),
         ""},
        {{"game", "Test_Of_Main", "Test_Of_Main"},
         1,
         "",
         Refusal("\"Test_Of_Main\" a second time; it can be given only once"),
         ""},
    };
    for (const CommandCase& c : cases) ExpectCommandLine(here.path(), c);
}

// A folder the player may not read is named with the system's reason, not as missing; so is a
// data folder it may not read. As root the player runs as nobody, whom the mode stops.
TEST(Startup, UnreadableFolderIsNamedWithTheSystemsReason) {
    TempFolder here;
    std::filesystem::create_directory(here.path() / "locked");
    ASSERT_TRUE(WriteGame((here.path() / "lockeddata").string(), GameDescription()));
    std::filesystem::permissions(here.path() / "locked", std::filesystem::perms::none);
    std::filesystem::permissions(here.path() / "lockeddata/Data", std::filesystem::perms::none);
    PlayerOptions options;
    if (!RunPlayerUnprivileged(options)) GTEST_SKIP() << "running as root, and the user nobody cannot run the player";
    options.currentFolder = here.path();
    const std::string denied = std::strerror(EACCES);
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"locked"}, Refusal("\"locked\": cannot be read: " + denied)},
        {{"lockeddata"}, Refusal("\"lockeddata\": \"Data/\" cannot be read: " + denied)},
        {{"locked/game"}, Refusal("\"locked/game\": cannot be read: " + denied)},
        {{"lockeddata", "-f", "Data"},
         Refusal("-f \"Data\", read from the game folder as \"lockeddata/Data\": cannot be read: " + denied)},
        {{"lockeddata", "-f", "../locked/Data"},
         Refusal("-f \"../locked/Data\", read from the game folder as \"lockeddata/../locked/Data\": cannot be read: " +
                 denied)},
    };
    for (const auto& c : cases) {
        options.tokens = c.arguments;
        const std::string what = c.arguments.back();
        const std::vector<std::string> before = Listing(here.path());
        const PlayerRun run = RunPlayer({}, options);
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_EQ(run.standardError, c.error) << what;
        EXPECT_EQ(Listing(here.path()), before) << what;
    }
    std::filesystem::permissions(here.path() / "locked", std::filesystem::perms::owner_all);
    std::filesystem::permissions(here.path() / "lockeddata/Data", std::filesystem::perms::owner_all);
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
    options.prepareChild = PendTerminateSignal;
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
    PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_FALSE(run.timedOut) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_TRUE(std::filesystem::is_directory(game.path() / "Game.ini"));
}

}  // namespace

// A read-only game folder: each failed write of "Game.ini" is reported once, in the interface
// language in force when it is made. The language is set in steps: the locale, then the game's
// own language at the start-up (its two writes), then the locale again from the
// re-initialisation on (the write at the exit).
TEST(Startup, ReadOnlyFolderReportsEachWriteInTheLanguageThenInForce) {
    const std::string japanese = "Game.iniに書き込めませんでした。";
    const std::string english =
        FirstLine(EnglishMessage(L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。"));
    const struct {
        const char* locale;
        uint8_t gameLanguage;  // 0 Japanese, 1 English
        std::string reports;   // the language of each report in turn
    } cases[] = {
        {"C.UTF-8", 0, "ja ja en "},
        {"C.UTF-8", 1, "en en en "},
        {"ja_JP.UTF-8", 0, "ja ja ja "},
        {"ja_JP.UTF-8", 1, "en en en "},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.locale) + ", game language " + std::to_string(c.gameLanguage);
        TempFolder game;
        GameDescription description = IdleGame();
        description.info.Options[20] = c.gameLanguage;
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        PlayerOptions options;
        if (!RunPlayerUnprivileged(options))
            GTEST_SKIP() << "running as root, and the user nobody cannot run the player";
        // Root's own folder is read-only to nobody; the test's own user needs the mode.
        if (geteuid() != 0)
            std::filesystem::permissions(game.path(),
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        options.language = c.locale;
        // Closed once the start-up has made both its writes.
        options.closeWhen = [&](const std::string& err) {
            return CountOccurrences(err, japanese) + CountOccurrences(err, english) >= 2;
        };
        const PlayerRun run = RunPlayer(game.path(), options);
        std::filesystem::permissions(game.path(), std::filesystem::perms::owner_all);
        EXPECT_FALSE(run.timedOut) << what << run.standardError;
        EXPECT_EQ(run.exitCode, 0) << what << run.standardError;
        std::string reports;
        for (size_t at = 0;; ++at) {
            const size_t ja = run.standardError.find(japanese, at), en = run.standardError.find(english, at);
            if (ja == std::string::npos && en == std::string::npos) break;
            at = std::min(ja, en);
            reports += at == ja ? "ja " : "en ";
        }
        EXPECT_EQ(reports, c.reports) << what << run.standardError;
        EXPECT_FALSE(std::filesystem::exists(game.path() / "Game.ini")) << what;
    }
}
