// Games that hold what a hostile or broken download would: FIFOs and oversized files where data
// files belong, a text that doubles itself, a damaged file in a read-only folder, a disk that
// refuses writes. The real player, headless, neither hangs nor crashes, says what happened and
// keeps the player's "Game.ini" whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "i18n/message_dictionary.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged_player.h"

namespace {

namespace fs = std::filesystem;

// The part of a message before its first "%s" or "%d".
std::string Lead(const std::string& message) {
    return message.substr(0, std::min(message.find("%s"), message.find("%d")));
}

const wchar_t* const kTooLarge = L"データファイル %s は大きすぎるため読み込めません。";
const wchar_t* const kGameDatMissing =
    L"基本情報データ %s が見つかりません。\r\n\r\n以下のどちらかの理由が考えられます。\r\n\r\n・ファイルが存在しない。\r\n・暗号化ファイルとGame.exeのバージョンが異なる。";
const wchar_t* const kCommonEventsUnread = L"コモンイベントデータの読み込みに失敗しました";
const wchar_t* const kBrokenRenamed =
    L"ファイル %s が改竄されたか、破損している可能性があります。\nファイル名を変更しました。";
const wchar_t* const kBroken = L"ファイル %s が改竄されたか、破損している可能性があります。";
const wchar_t* const kGameIniUnwritten = L"Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。";
const wchar_t* const kStringTooLong = L"文字列が上限の %d バイトを超えるため、操作を行いませんでした";

class HostileFilesGame : public testing::Test {
protected:
    void WriteResultGame(std::vector<EventCommand> commands = {}, const FileForm& form = FileForm()) {
        GameDescription game = ResultGame(std::move(commands), "done");
        game.form = form;
        ASSERT_TRUE(WriteGame(folder.path().string(), game));
    }
    fs::path At(const std::string& relative) const { return folder.path() / relative; }

    TempFolder folder;
};

// A FIFO where a file is expected is no file: opened without waiting for a writer, it takes the
// outcome of a missing file at once.
TEST_F(HostileFilesGame, FifoInPlaceOfAFileIsTakenAsMissingAtOnce) {
    struct Case {
        const char* file;
        const wchar_t* message;  // shown when the file cannot be read; null: read silently
        bool endsTheGameNormally;
        const char* refusal = nullptr;  // the start's one report on the terminal, if it is refused
    };
    const Case cases[] = {
        {"Game.ini", nullptr, true},
        // Without its basic data file the folder holds no game: refused before anything is written.
        {"Data/BasicData/Game.dat", nullptr, false, "holds no game data"},
        {"Data/BasicData/CommonEvent.dat", kCommonEventsUnread, false},
        // Archives and key files are probed by opening them once, as regular files only.
        {"Data.zant", nullptr, true},
        {"Game.zant", nullptr, true},
        {"Data/Picture.zant", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder game;
        GameDescription description = ResultGame({}, "done");
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        fs::remove(game.path() / c.file);
        ASSERT_EQ(mkfifo((game.path() / c.file).c_str(), 0644), 0);

        // A game that cannot start says so in its exit status too.
        const PlayerRun run = RunToTheEnd(game.path(), {}, c.endsTheGameNormally ? 0 : 1);
        if (c.message) {
            EXPECT_NE(run.standardError.find(Lead(EnglishMessage(c.message))), std::string::npos) << run.standardError;
        }
        if (c.refusal) {
            EXPECT_NE(run.standardError.find(c.refusal), std::string::npos) << run.standardError;
            EXPECT_FALSE(fs::exists(game.path() / "Game.ini"));
        }
        EXPECT_EQ(ReadResult(game.path()), c.endsTheGameNormally ? "done" : "");
    }
}

TEST_F(HostileFilesGame, OversizedGameDatIsRefusedUnreadAsTooLarge) {
    WriteResultGame();
    // Sparse: 8 GiB of nothing. Read whole it would take the memory of the machine.
    fs::resize_file(At("Data/BasicData/Game.dat"), (uintmax_t{1} << 33) + 1);
    const PlayerRun run = RunPlayer(folder.path());
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_NE(run.standardError.find(Lead(EnglishMessage(kTooLarge))), std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find("Data/BasicData/Game.dat is too large"), std::string::npos) << run.standardError;
    // Not "not found": the file is there. (A reset then looks for a "Game.dat" beside "Game.ini",
    // which is missing indeed.)
    std::string missing = EnglishMessage(kGameDatMissing);
    missing.replace(missing.find("%s"), 2, At("Data/BasicData/Game.dat").string());
    EXPECT_EQ(run.standardError.find(missing.substr(0, missing.find('\r'))), std::string::npos) << run.standardError;
}

// s1 = "ab", then s1 += s1 again and again: the 26th doubling would pass 64 MiB, and it and the
// one after are refused. By the player's own account the run takes the bound's text a few times
// over, where doublings without the bound would take all memory.
TEST_F(HostileFilesGame, TextDoubledPastTheBoundStopsThereAndTheGameGoesOn) {
    constexpr int kDoublings = 27;
    WriteResultGame({
        SetStringVariable(1, "ab"),
        MakeCommand({kCodeCountedLoop, kDoublings}),
        MakeCommand({kCodeStringOperation, StringVariable(1), 0x100 | 1, StringVariable(1)}, {}, 1),
        MakeCommand({kCodeLoopEnd}),
        WriteStringToFile(1, "doubled.txt"),
    });
    PlayerOptions options;
    options.timeoutSeconds = 1800;  // a guard against a hang only, far above a busy machine's need
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_EQ(ReadResult(folder.path()), "done");
    // The text stays as the last doubling within the bound left it.
    std::error_code error;
    EXPECT_EQ(fs::file_size(At("doubled.txt"), error), uintmax_t{64} << 20);
    EXPECT_EQ(CountOccurrences(ReadFileText(At("Game_ErrorLog.txt")), Lead(EnglishMessage(kStringTooLong))),
              kDoublings - 25);
    EXPECT_LT(run.peakMemoryMiB, 1024);
    EXPECT_LT(run.cpuSeconds, 120);
}

// Files read into a string variable past the bound are refused before they are read: the string
// keeps what it held and the bound's report tells how long the text would have been. A file is
// bounded by the text it becomes, so Base64 takes smaller files.
TEST_F(HostileFilesGame, FileReadsPastTheStringBoundAreRefusedUnread) {
    constexpr int32_t kReadFile = 0x500;
    constexpr int32_t kBase64 = 0xE00;
    auto fromFile = [](int n, int32_t operation, const std::string& name) {
        return MakeCommand({kCodeStringOperation, StringVariable(n), operation, 0}, {name});
    };
    GameDescription game =
        ResultGame({SetStringVariable(1, "kept"), fromFile(1, kReadFile, "huge.bin"), SetStringVariable(2, "kept"),
                    fromFile(2, kBase64, "huge.bin"), SetStringVariable(3, "kept"),
                    fromFile(3, kBase64, "base64 bound.bin"), fromFile(4, kBase64, "small.bin")},
                   "\\s[1]|\\s[2]|\\s[3]|\\s[4]");
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    // Sparse: 8 GiB of nothing, which read whole would take the memory of the machine.
    WriteFileText(At("huge.bin"), "");
    fs::resize_file(At("huge.bin"), (uintmax_t{1} << 33) + 1);
    WriteFileText(At("base64 bound.bin"), "");
    fs::resize_file(At("base64 bound.bin"), (uintmax_t{48} << 20) + 1);
    WriteFileText(At("small.bin"), "abc");

    RunToTheEnd(folder.path(), {}, 0);
    EXPECT_EQ(ReadResult(folder.path()), "kept|kept|kept|YWJj");
    const std::string errors = ReadFileText(At("Game_ErrorLog.txt"));
    EXPECT_EQ(CountOccurrences(errors, Lead(EnglishMessage(kStringTooLong))), 3) << errors;
    for (const char* wanted : {"8589934593", "11453246124", "67108868"}) {
        EXPECT_NE(errors.find(wanted), std::string::npos) << wanted << "\n" << errors;
    }
}

// Makes `folder` of the game read-only for the player. Permissions do not stop root, so as root
// the player runs as nobody in a game that nobody owns; false when nobody cannot run it here.
bool MakeReadOnlyForThePlayer(const fs::path& game, const fs::path& folder, PlayerOptions& options) {
    const fs::perms readAndEnter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    if (geteuid() == 0) {
        fs::permissions(game, readAndEnter | fs::perms::owner_write);
        for (const auto& entry : fs::recursive_directory_iterator(game)) {
            if (lchown(entry.path().c_str(), kNobodyUser, kNobodyUser) != 0) return false;
        }
        if (lchown(game.c_str(), kNobodyUser, kNobodyUser) != 0) return false;
        if (!RunPlayerUnprivileged(options, game.c_str())) return false;
    }
    fs::permissions(folder, readAndEnter);
    return true;
}

FileForm ScrambledForm() {
    FileForm scrambled;
    scrambled.scrambled = true;
    scrambled.seeds = {11, 22, 33};
    return scrambled;
}

void SpoilByteSum(const fs::path& file) {
    std::string bytes = ReadFileText(file);
    bytes[2] = static_cast<char>(bytes[2] ^ 0x5A);
    WriteFileText(file, bytes);
}

// The tail of the damaged-file message that tells of a rename.
std::string RenamedTail() {
    const std::string renamed = EnglishMessage(kBrokenRenamed);
    return renamed.substr(renamed.find("%s") + 2);  // " may have been ...\nThe file has been renamed."
}

// A damaged file ends the program (status 1) with a message that tells of a rename only where
// there was one; the draw screens are released before the end (no leak report).
TEST_F(HostileFilesGame, DamagedFileSaysRenamedOnlyWhenItWas) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only folder" : "writable folder");
        TempFolder game;
        GameDescription description = ResultGame({}, "done");
        description.form = ScrambledForm();
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        const fs::path file = game.path() / "Data/BasicData/CommonEvent.dat";
        SpoilByteSum(file);

        PlayerOptions options;
        if (readOnly && !MakeReadOnlyForThePlayer(game.path(), file.parent_path(), options)) {
            GTEST_SKIP() << "running as root, and the user nobody cannot run the player from here";
        }
        const PlayerRun run = RunToTheEnd(game.path(), options, 1);
        const std::string tail = RenamedTail();
        const std::string plainTail = EnglishMessage(kBroken).substr(EnglishMessage(kBroken).find("%s") + 2);
        EXPECT_NE(run.standardError.find(plainTail), std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardError.find(tail) != std::string::npos, !readOnly) << run.standardError;
        EXPECT_EQ(fs::exists(file), readOnly);
        EXPECT_EQ(fs::exists(file.string() + ".broken"), !readOnly);
        fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::add);
    }
}

// A damaged file reached through a linked "Data/BasicData" lies outside the game folder: the start
// refuses the link as it refuses a linked "Data", so the file is neither read nor renamed. A data folder that the user named with "-f" is the
// game's own wherever it is, and its damaged file is renamed.
TEST_F(HostileFilesGame, DamagedFileOutsideTheGameFolderIsNotRenamed) {
    const struct {
        const char* moved;
        std::vector<std::string> tokens;  // none: the moved folder is linked back
        const char* reported;
        bool renamed;
    } cases[] = {{"Data/BasicData", {}, "leads outside the game folder", false},
                 {"Data", {"-f", "../elsewhere"}, "CommonEvent.dat", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moved);
        TempFolder root;
        const fs::path game = root.path() / "game";
        const fs::path elsewhere = root.path() / "elsewhere";
        GameDescription description = ResultGame({}, "done");
        description.form = ScrambledForm();
        ASSERT_TRUE(WriteGame(game.string(), description));
        fs::rename(game / c.moved, elsewhere);
        if (c.tokens.empty()) fs::create_directory_symlink(elsewhere, game / c.moved);
        const fs::path file = elsewhere / (c.renamed ? "BasicData/CommonEvent.dat" : "CommonEvent.dat");
        SpoilByteSum(file);

        PlayerOptions options;
        options.tokens = c.tokens;
        const PlayerRun run = RunToTheEnd(game, options, 1);
        EXPECT_NE(run.standardError.find(c.reported), std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardError.find(RenamedTail()) != std::string::npos, c.renamed) << run.standardError;
        EXPECT_EQ(fs::exists(file), !c.renamed);
        EXPECT_EQ(fs::exists(file.string() + ".broken"), c.renamed);
    }
}

// A damaged database at start-up and a damaged map entered mid-game stop the program in order:
// the damaged-file message names the file, the status is 1, the file is set aside and
// "Game.ini" is written with the start marker cleared. The game ran up to the damaged map only.
TEST_F(HostileFilesGame, DamagedDataFileStopsTheProgramInOrder) {
    const struct {
        const char* file;
        const char* result;  // what the game wrote before the stop
    } cases[] = {{"Data/BasicData/DataBase.dat", ""}, {"Data/MapData/Second.mps", "before"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempFolder game;
        ResultWorld world;
        for (const char* name : {"MapData/First.mps", "MapData/Second.mps"}) {
            MapFileDescription map;
            map.fileName = name;
            map.form = ScrambledForm();
            world.maps.push_back({map, 0});
        }
        world.tileset.tileFlags.assign(64, 0);
        world.tileset.tileTags.assign(64, 0);
        // The save variable is written in the frame the stop comes: it must reach the disk first.
        GameDescription description = ResultGame({SetStringVariable(1, "before"), WriteStringToFile(1, kResultFile),
                                                  Code(kCodeWriteSaveData, {31, 6, NumberVariable(2), 0}),
                                                  Code(kCodeTransferCharacter, {-1, 1, 1, 1}), Code(kCodeWait, {5})},
                                                 "after", world);
        description.databases[0].form = ScrambledForm();
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        const fs::path file = game.path() / c.file;
        SpoilByteSum(file);

        const PlayerRun run = RunToTheEnd(game.path(), PlayerOptions(), 1);
        // At start-up in a message box, in a running game in the error report (whose log ends
        // lines with CR LF and shows a path from the game folder on).
        std::string shown = run.standardError + ReadFileText(game.path() / "Game_ErrorLog.txt");
        std::erase(shown, '\r');
        EXPECT_NE(shown.find(fs::path(c.file).lexically_relative("Data").string() + RenamedTail()), std::string::npos)
            << shown;
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(fs::exists(file.string() + ".broken"));
        EXPECT_EQ(ReadResult(game.path()), c.result);
        EXPECT_EQ(fs::exists(game.path() / "Save/SaveData06.sav"), *c.result != '\0');
        EXPECT_NE(ReadFileText(game.path() / "Game.ini").find("Start=0"), std::string::npos);
    }
}

// A write that the disk refuses (here a file-size limit, which without care kills the process)
// is reported, and the settings file keeps what it held.
TEST_F(HostileFilesGame, RefusedWriteLeavesGameIniWhole) {
    WriteResultGame();
    const std::string settings =
        "[DEFAULT]\r\nStart=0\r\nSoftModeFlag=0\r\nWindowModeFlag=1\r\nSEandBGM=2\r\nFrameSkip=1\r\nProxy=proxy.example\r\n"
        "ProxyPort=8080\r\n";
    WriteFileText(At("Game.ini"), settings);
    PlayerOptions options;
    options.prepareChild = [] {
        // Room for the game's short result, not for the settings file.
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    const PlayerRun run = RunPlayer(folder.path(), options);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(ReadResult(folder.path()), "done");
    EXPECT_NE(run.standardError.find(EnglishMessage(kGameIniUnwritten)), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadFileText(At("Game.ini")), settings);
}

}  // namespace
