// Games that ship symlinks out of their folder, run headless by the real player: nothing outside
// the game folder is written, created, deleted or read by an event command, and the user's
// files there stay byte for byte.
#include <gtest/gtest.h>

#include <filesystem>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kListFolder = 0x700;
constexpr int32_t kBase64 = 0xE00;
constexpr int32_t kReadFile = 0x500;
constexpr int32_t kWriteFile = 0x600;
constexpr int32_t kExportRows = 1 << 12;
const char kRefusal[] = "Error: Files cannot be written or read outside the game folder";

EventCommand StringFromFile(int n, int32_t operation, const std::string& name) {
    return MakeCommand({kCodeStringOperation, StringVariable(n), operation, 0}, {name});
}
EventCommand SystemOperation(int32_t operation, const std::string& text) {
    return MakeCommand({kCodeSystemOperation, operation}, {text});
}
// Rows 0 and 1 of the variable database's type 0 written to `name`.
EventCommand ExportRows(const std::string& name) {
    return MakeCommand({kCodeDatabaseCsv, 0, 0, 0, kExportRows, 2}, {name});
}

size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A game folder and, beside it, a folder of the user's holding files the game must never touch.
class GameFolderLinksGame : public testing::Test {
protected:
    TempFolder root;
    fs::path game = root.path() / "game";
    fs::path outside = root.path() / "documents";
    std::string untouched;

    void SetUp() override {
        WriteFileText(outside / "diary.txt", "my diary");
        WriteFileText(outside / "settings.ini", "SoftModeFlag=0\r\nWindowModeFlag=1\r\n");
        WriteFileText(outside / "photos" / "hero.png", "my photo");
        untouched = SnapshotFolderTree(outside);
    }

    PlayerRun Run(const GameDescription& description, const std::function<void()>& addLinks,
                  std::vector<std::string> tokens = {}) {
        EXPECT_TRUE(WriteGame(game.string(), description));
        addLinks();
        return Play(std::move(tokens));
    }

    PlayerRun Play(std::vector<std::string> tokens = {}) {
        PlayerOptions options;
        options.tokens = std::move(tokens);
        PlayerRun run = RunToTheEnd(game, options, 0);
        return run;
    }
};

// Event commands meet links leading out and a link that stays inside: what leads out is refused
// with the command's own refusal; what stays inside works.
TEST_F(GameFolderLinksGame, EventCommandsNeitherReadNorWriteThroughLinksOut) {
    GameDescription description = ResultGame(
        {SetStringVariable(1, "kept"), StringFromFile(1, kReadFile, "Out/diary.txt"), SetStringVariable(2, "kept"),
         StringFromFile(2, kReadFile, "note.txt"), SetStringVariable(3, "kept"), StringFromFile(3, kBase64, "note.txt"),
         StringFromFile(4, kListFolder, "Out"), StringFromFile(5, kReadFile, "<<GET_FILE_EXIST>>Out/diary.txt"),
         StringFromFile(6, kReadFile, "<<GET_DIRECTORY_EXIST>>Out/photos"),
         // A link that stays inside the game folder is followed.
         StringFromFile(7, kReadFile, "Alias/inside.txt"), StringFromFile(8, kListFolder, "Alias"),
         // Writes: through a linked folder (with folders to create), onto a linked file.
         SetStringVariable(9, "written by the game"),
         MakeCommand({kCodeStringOperation, StringVariable(9), kWriteFile, 0}, {"Out/written.txt"}),
         MakeCommand({kCodeStringOperation, StringVariable(9), kWriteFile, 0}, {"Out/New/Deeper/written.txt"}),
         MakeCommand({kCodeStringOperation, StringVariable(9), kWriteFile, 0}, {"note.txt"}),
         ExportRows("Out/rows.csv"), ExportRows("note.txt"), SystemOperation(kCreateFolder, "Out/Made"),
         SystemOperation(kCopyFile, "Alias/inside.txt>>Out/copied.txt"),
         SystemOperation(kCopyFile, "note.txt>>copied.txt"),
         // Inside, the same commands still work.
         MakeCommand({kCodeStringOperation, StringVariable(9), kWriteFile, 0}, {"Alias/Made/written.txt"}),
         ExportRows("Alias/rows.csv")},
        "read=\\s[1]|\\s[2]|\\s[3]|list=\\s[4]|exists=\\s[5],\\s[6]|inside=\\s[7]|\\s[8]");
    description.databases[1] = DescribeDatabase(
        {DatabaseTypeDesc{"items", {{"price"}}, {{"potion", {int32_t{30}}}, {"sword", {int32_t{500}}}}}});

    Run(description, [&] {
        WriteFileText(game / "Inner" / "inside.txt", "game text");
        fs::create_directory_symlink(outside, game / "Out");
        fs::create_directory_symlink("Inner", game / "Alias");
        fs::create_symlink(outside / "diary.txt", game / "note.txt");
    });

    EXPECT_EQ(ReadResult(game), "read=kept|kept|kept|list=<<ERROR>>|exists=0,0|inside=game text|inside.txt");
    EXPECT_EQ(SnapshotFolderTree(outside), untouched);
    EXPECT_TRUE(fs::is_symlink(game / "note.txt"));
    EXPECT_FALSE(fs::exists(game / "copied.txt"));
    EXPECT_EQ(ReadFileText(game / "Inner" / "Made" / "written.txt"), "written by the game");
    EXPECT_EQ(ReadFileText(game / "Inner" / "rows.csv"), "\xEF\xBB\xBF\"price\",\r\n30,\r\n500,\r\n");
    // Each refused write, export, folder and copy is reported once.
    const std::string errors = ReadFileText(game / "Game_ErrorLog.txt");
    EXPECT_EQ(CountOf(errors, kRefusal), 8u) << errors;
}

// At start-up: a download folder that is a link, "Game.ini" as a link to a file of the user's,
// and the test-play log as a link. What they name stays; the settings link is the user's and is
// kept, the others go.
TEST_F(GameFolderLinksGame, StartUpRemovesALinkedDownloadFolderAndWritesNothingThroughLinks) {
    Run(ResultGame({}, "ran"),
        [&] {
            fs::create_directory_symlink(outside, game / "Data" / "_NetDownloadData");
            fs::create_symlink(outside / "settings.ini", game / "Game.ini");
            fs::create_symlink(outside / "diary.txt", game / "Log.txt");
        },
        {"Test_Of_Main"});

    EXPECT_EQ(ReadResult(game), "ran");
    EXPECT_EQ(SnapshotFolderTree(outside), untouched);
    EXPECT_FALSE(fs::exists(fs::symlink_status(game / "Data" / "_NetDownloadData")));
    EXPECT_FALSE(fs::exists(game / "Data" / "diary.txt"));
    EXPECT_FALSE(fs::exists(game / "Data" / "photos"));
    // The settings are neither read nor written through the link, which stays as the user made it.
    EXPECT_TRUE(fs::is_symlink(game / "Game.ini"));
    EXPECT_EQ(fs::read_symlink(game / "Game.ini"), outside / "settings.ini");
    // The test-play log is kept in a fresh file of the game's own.
    EXPECT_FALSE(fs::is_symlink(game / "Log.txt"));
    EXPECT_NE(ReadFileText(game / "Log.txt").find("Main initialization start\n"), std::string::npos);
}

// A dangling "Game.ini" creates no file where it points and is kept; a download merge meets a linked
// "Data/CharaChip" and stops there, keeping the downloaded file for the next start.
TEST_F(GameFolderLinksGame, DanglingSettingsLinkAndLinkedMergeTarget) {
    Run(ResultGame({}, "ran"), [&] {
        fs::create_symlink(outside / "created.ini", game / "Game.ini");
        fs::create_directory_symlink(outside / "photos", game / "Data" / "CharaChip");
        WriteFileText(game / "Data" / "_NetDownloadData" / "CharaChip" / "hero.png", "downloaded hero");
    });

    EXPECT_EQ(ReadResult(game), "ran");
    EXPECT_EQ(SnapshotFolderTree(outside), untouched);
    EXPECT_FALSE(fs::exists(outside / "created.ini"));
    EXPECT_TRUE(fs::is_symlink(game / "Game.ini"));
    EXPECT_EQ(ReadFileText(game / "Data" / "_NetDownloadData" / "CharaChip" / "hero.png"), "downloaded hero");
}

// What a killed run left half-written beside files of event commands is cleared at the next
// start: only regular files named exactly as those temporary files are, only inside the game
// folder (a linked folder is not entered, a link is not removed).
TEST_F(GameFolderLinksGame, UnfinishedWritesAreClearedAtStartInsideTheGameFolderOnly) {
    const std::vector<std::string> leftovers = {"note.txt.Ab12Cd.writing", "Save/rows.csv.q1W2e3.writing",
                                                "Data/Picture/x.png.abcdef.writing", "Game.ini.ZZZZZZ.writing"};
    const std::vector<std::string> kept = {"note.writing",
                                           "note.txt.Ab12C.writing",
                                           "note.txt.Ab12Cde.writing",
                                           "note.txt.Ab-2Cd.writing",
                                           ".abcdef.writing",
                                           "note.txt.Ab12Cd.writing.txt",
                                           "note.txt.Ab12Cd.Writing",
                                           "Folder.abcdef.writing/inside.txt"};
    WriteFileText(outside / "x.txt.Ab12Cd.writing", "the user's own");
    untouched = SnapshotFolderTree(outside);
    Run(ResultGame({}, "ran"), [&] {
        for (const std::string& name : leftovers) WriteFileText(game / name, "half");
        for (const std::string& name : kept) WriteFileText(game / name, "kept");
        fs::create_directory_symlink(outside, game / "Out");
        fs::create_symlink(outside / "x.txt.Ab12Cd.writing", game / "link.abcdef.writing");
    });

    EXPECT_EQ(ReadResult(game), "ran");
    for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(game / name)) << name;
    for (const std::string& name : kept) EXPECT_EQ(ReadFileText(game / name), "kept") << name;
    EXPECT_TRUE(fs::is_symlink(game / "link.abcdef.writing"));
    EXPECT_EQ(SnapshotFolderTree(outside), untouched);
}

}  // namespace
