// Files a game is refused, each reported by its real cause as the player prints it: a link loop
// is no link out, and a plain name whose link leads out is no name with "..".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kLinkOutAtStart =
    L"以下のゲームデータはゲームフォルダの外を指すリンクのため、開きません。起動を中止します。\r\nゲームフォルダの外にあるデータは -f でそのフォルダを指定してください。\r\n\r\n %s\r\n -> %s";
const wchar_t* const kLoopAtStart =
    L"以下のゲームデータは自分自身へ戻る（循環する）リンクのため、開けません。起動を中止します。\r\n\r\n %s\r\n -> %s";
const wchar_t* const kLinkOutCause = L"ゲームフォルダの外を指すリンクのため、開きません。";
const wchar_t* const kLoopCause = L"自分自身へ戻る（循環する）リンクのため、開けません。";
const wchar_t* const kNamedOut = L"[文字列操作] ﾃｽﾄ専用ｴﾗｰ:絶対ｱﾄﾞﾚｽ指定か上位ﾌｫﾙﾀﾞ指定(..)が行われています。";
const wchar_t* const kOutside = L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)";
const wchar_t* const kNotSaved = L"エラー：セーブデータが保存できませんでした。%s";
const wchar_t* const kSavePermissions =
    L"エラー：セーブデータが保存できませんでした、ファイルのアクセス権限を確認してください";
const wchar_t* const kBrokenLinkCause = L"リンク先が存在しないリンクのため、開けません。";
const wchar_t* const kNotAFileCause =
    L"ファイルの名前の場所にファイルでないもの（フォルダや名前付きパイプなど）があるため、開けません。";
const wchar_t* const kNotAFolderCause = L"フォルダの名前の場所にファイルがあるため、開けません。";
const wchar_t* const kTextNotWritten = L"【テキスト出力】 ファイルを出力できませんでした。";
constexpr int32_t kCreateFolder = 16;
constexpr int32_t kCopyFile = 18;
constexpr int32_t kRowsToFile = 1 << 12;

class RefusalCause : public testing::Test {
protected:
    TempFolder root;
    fs::path game = root.path() / "game";
    fs::path outside = root.path() / "documents";
};

// An archive of the data folder that is a link to itself stops the start as a loop.
TEST_F(RefusalCause, AnArchiveLinkedToItselfStopsTheStartAsALoop) {
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
    fs::create_symlink("Map.zant", game / "Data" / "Map.zant");
    const PlayerRun run = RunToTheEnd(game, {}, 1);
    const std::string entry = (game / "Data" / "Map.zant").string();
    EXPECT_NE(run.standardError.find(Format(EnglishMessage(kLoopAtStart), entry, "Map.zant")), std::string::npos)
        << run.standardError;
    EXPECT_EQ(run.standardError.find(Format(EnglishMessage(kLinkOutAtStart), entry, "Map.zant")), std::string::npos);
    EXPECT_EQ(ReadResult(game), "");
}

// In test play each refused read names its cause: a link loop, a plain name linked out, and a
// name that climbs with "..", which alone gets the report of such names.
TEST_F(RefusalCause, TestPlayReportsOfRefusedReadsNameTheirCause) {
    const auto read = [](int n, const std::string& name) {
        return MakeCommand({kCodeStringOperation, StringVariable(n), 0x500, 0}, {name});
    };
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({SetStringVariable(1, "kept"), read(1, "note.txt"),
                                                     read(1, "diary.txt"), read(1, "../documents/diary.txt")},
                                                    "\\s[1]")));
    WriteFileText(outside / "diary.txt", "my diary");
    fs::create_symlink("note.txt", game / "note.txt");
    fs::create_symlink(outside / "diary.txt", game / "diary.txt");
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    RunToTheEnd(game, options, 0);

    EXPECT_EQ(ReadResult(game), "kept");
    const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
    const std::string loop = EnglishMessage(kLoopCause);
    const std::string linkOut = EnglishMessage(kLinkOutCause);
    const std::string namedOut = EnglishMessage(kNamedOut);
    EXPECT_EQ(CountOccurrences(errors, loop + "\r\nnote.txt"), 1) << errors;
    EXPECT_EQ(CountOccurrences(errors, linkOut + "\r\ndiary.txt"), 1) << errors;
    EXPECT_EQ(CountOccurrences(errors, namedOut), 1) << errors;
}

// In test play each refused write, copy, new folder and row export names its cause: every name of the table
// is a link to itself or runs through one, but a plain name linked out keeps the outside report.
TEST_F(RefusalCause, TestPlayReportsOfRefusedWritesAndCopiesNameTheirCause) {
    struct Case {
        EventCommand command;
        std::string name;
        const wchar_t* cause;
    };
    const auto operation = [](int32_t code, const std::string& text) {
        return MakeCommand({kCodeSystemOperation, code}, {text});
    };
    const std::vector<Case> cases = {
        {WriteStringToFile(1, "written.txt"), "written.txt", kLoopCause},
        {operation(kCopyFile, "kept.txt>>copied_to.txt"), "copied_to.txt", kLoopCause},
        {operation(kCopyFile, "copied_from.txt>>copy.txt"), "copied_from.txt", kLoopCause},
        {operation(kCreateFolder, "looped/made"), "looped/made", kLoopCause},
        {MakeCommand({kCodeDatabaseCsv, 0, 0, 0, kRowsToFile, 1}, {"rows.csv"}), "rows.csv", kLoopCause},
        {WriteStringToFile(1, "diary.txt"), "diary.txt", kOutside},
        {operation(kCopyFile, "kept.txt>>diary.txt"), "diary.txt", kOutside},
    };
    std::vector<EventCommand> commands = {SetStringVariable(1, "text")};
    for (const Case& c : cases) commands.push_back(c.command);
    ASSERT_TRUE(WriteGame(game.string(), ResultGame(commands, "played")));
    WriteFileText(game / "kept.txt", "kept");
    WriteFileText(outside / "diary.txt", "my diary");
    for (const char* name : {"written.txt", "copied_to.txt", "copied_from.txt", "looped", "rows.csv"})
        fs::create_symlink(name, game / name);
    fs::create_symlink(outside / "diary.txt", game / "diary.txt");
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    RunToTheEnd(game, options, 0);

    EXPECT_EQ(ReadResult(game), "played");
    EXPECT_EQ(ReadFileText(outside / "diary.txt"), "my diary");
    EXPECT_FALSE(fs::exists(game / "copy.txt"));
    const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
    for (const Case& c : cases) {
        const std::string report = EnglishMessage(c.cause) + "\r\n" + c.name + "\r\n";
        EXPECT_EQ(CountOccurrences(errors, report), c.cause == kOutside ? 2 : 1) << c.name << "\n" << errors;
    }
    EXPECT_EQ(CountOccurrences(errors, EnglishMessage(kOutside)), 2) << errors;
}

// A save whose place is a link to nothing inside the game folder, or whose file is a named pipe,
// is reported by that cause in all three reports (the save command's, and the frame end's two
// writes), not as a question of permissions.
TEST_F(RefusalCause, SavesRefusedForALinkToNothingOrAPipeNameThatCause) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& game);
        const wchar_t* cause;
    };
    const std::vector<Case> cases = {
        {"Save a link to a missing name inside",
         [](const fs::path& game) { fs::create_directory_symlink("Gone", game / "Save"); }, kBrokenLinkCause},
        {"the save file a named pipe",
         [](const fs::path& game) {
             fs::create_directory(game / "Save");
             ASSERT_EQ(mkfifo((game / "Save" / "SaveData01.sav").c_str(), 0644), 0);
         },
         kNotAFileCause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(game);
        ASSERT_TRUE(WriteGame(game.string(), ResultGame({SetVariable(1, 5), Code(kCodeSaveLoad, {0, 1}),
                                                         WriteSaveData(6, 1, NumberVariable(1)), Wait(3)},
                                                        "played")));
        c.prepare(game);
        const PlayerRun run = RunPlayer(game);
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
        EXPECT_EQ(ReadResult(game), "played");
        const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
        const std::string report =
            Format(EnglishMessage(kNotSaved), EnglishMessage(c.cause)) + "\r\nSave/SaveData01.sav\r\n";
        EXPECT_EQ(CountOccurrences(errors, report), 3) << errors;
        EXPECT_EQ(CountOccurrences(errors, EnglishMessage(kSavePermissions)), 0) << errors;
        EXPECT_FALSE(fs::exists(game / "Gone"));
    }
}

// A text written below a plain file keeps its own report, and its cause stands beside it.
TEST_F(RefusalCause, ATextWrittenBelowAFileNamesTheCauseBesideItsReport) {
    ASSERT_TRUE(
        WriteGame(game.string(),
                  ResultGame({SetStringVariable(1, "text"), WriteStringToFile(1, "note.txt/x.txt")}, "played")));
    WriteFileText(game / "note.txt", "mine");
    const PlayerRun run = RunToTheEnd(game, {}, 0);
    EXPECT_EQ(ReadResult(game), "played");
    EXPECT_EQ(ReadFileText(game / "note.txt"), "mine");
    const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
    EXPECT_EQ(CountOccurrences(errors, EnglishMessage(kTextNotWritten)), 1) << errors;
    EXPECT_NE(run.standardError.find("note.txt/x.txt\n" + EnglishMessage(kNotAFolderCause)), std::string::npos)
        << run.standardError;
}

// A map that is there but is no file, or leads out of the game folder, keeps the report of a
// missing map, with its cause beside it.
TEST_F(RefusalCause, AMapThatIsThereButCannotBeReadNamesItsCause) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& map, const fs::path& outside);
        const wchar_t* cause;
    };
    const std::vector<Case> cases = {
        {"a named pipe",
         [](const fs::path& map, const fs::path&) {
             fs::remove(map);
             ASSERT_EQ(mkfifo(map.c_str(), 0644), 0);
         },
         kNotAFileCause},
        {"a link out",
         [](const fs::path& map, const fs::path& outside) {
             fs::rename(map, outside / "map.mps");
             fs::create_symlink(outside / "map.mps", map);
         },
         kLinkOutCause},
        {"a link to nothing",
         [](const fs::path& map, const fs::path&) {
             fs::remove(map);
             fs::create_symlink("gone.mps", map);
         },
         kBrokenLinkCause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root.path() / "game");
        fs::remove_all(outside);
        fs::create_directories(outside);
        ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
        const fs::path map = game / "Data" / kResultMapFile;
        ASSERT_TRUE(fs::is_regular_file(map));
        c.prepare(map, outside);
        PlayerOptions options;
        options.closeWhen = [](const std::string& errors) { return errors.find("Map file") != std::string::npos; };
        const PlayerRun run = RunPlayer(game, options);
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
        const size_t report = run.standardError.find("Map file");
        ASSERT_NE(report, std::string::npos) << run.standardError;
        EXPECT_NE(run.standardError.find(EnglishMessage(c.cause), report), std::string::npos) << run.standardError;
    }
}

// What the game data is read from below the data folder, linked out of the game folder, stops the
// start with the report of data linked out, as the data folder itself does: not as data missing.
TEST_F(RefusalCause, DataBelowTheDataFolderLinkedOutGetsTheStartsReportOfLinksOut) {
    for (const char* name : {"BasicData", "MapData", "BasicData/Game.dat"}) {
        SCOPED_TRACE(name);
        fs::remove_all(game);
        fs::remove_all(outside);
        ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
        fs::create_directories(outside);
        const fs::path entry = game / "Data" / name;
        const fs::path moved = outside / entry.filename();
        fs::rename(entry, moved);
        fs::create_symlink(moved, entry);
        const PlayerRun run = RunToTheEnd(game, {}, 1);
        EXPECT_NE(run.standardError.find(Format(EnglishMessage(kLinkOutAtStart), entry.string(), moved.string())),
                  std::string::npos)
            << run.standardError;
        EXPECT_EQ(run.standardError.find("holds no"), std::string::npos) << run.standardError;
        EXPECT_EQ(ReadResult(game), "");
    }
}

// The Game.dat beside the game, read when the data folder holds none, is read only through the
// folder handle: linked out, the report of data missing names that cause.
TEST_F(RefusalCause, AGameDatBesideTheGameLinkedOutNamesTheCauseOfTheRefusedStart) {
    ASSERT_TRUE(WriteGame(game.string(), ResultGame({}, "played")));
    fs::create_directories(outside);
    fs::rename(game / "Data" / "BasicData" / "Game.dat", outside / "Game.dat");
    fs::create_symlink(outside / "Game.dat", game / "Game.dat");
    const PlayerRun run = RunToTheEnd(game, {}, 1);
    const size_t report = run.standardError.find("holds no \"BasicData/Game.dat\" that can be read");
    ASSERT_NE(report, std::string::npos) << run.standardError;
    EXPECT_NE(run.standardError.find(EnglishMessage(kLinkOutCause), report), std::string::npos) << run.standardError;
    EXPECT_EQ(ReadResult(game), "");
}

}  // namespace
