// Games made on a system that ignores letter case name a folder in any case: a text and database
// rows written under another case than the folder on disk land in that folder, are read back
// under either spelling, and no second folder is made beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kCaseRowsToFile = 1 << 12;

// Rows 0 and 1 of the variable database's type 0 written to `name`.
EventCommand ExportCaseRows(const std::string& name) {
    return MakeCommand({kCodeDatabaseCsv, 0, 0, 0, kCaseRowsToFile, 2}, {name});
}

TEST(LetterCaseWrites, TextsAndRowsWrittenUnderAnotherCaseLandInTheFolderOnDisk) {
    TempFolder game;
    GameDescription description =
        ResultGame({SetStringVariable(1, "new text"), WriteStringToFile(1, "SUB/new.txt"),
                    ReadFileIntoString(2, "SUB/new.txt"), ReadFileIntoString(3, "sub/NEW.TXT"),
                    WriteStringToFile(1, "SUB/deeper/LEAF/x.txt"), ReadFileIntoString(4, "sub/Deeper/leaf/x.txt"),
                    ExportCaseRows("SUB/rows.csv"), ReadFileIntoString(5, "<<GET_FILE_EXIST>>Sub/rows.csv"),
                    ReadFileIntoString(6, "<<GET_FILE_EXIST>>SUB/ROWS.CSV")},
                   "\\s[2]|\\s[3]|\\s[4]|\\s[5]|\\s[6]");
    description.databases[1] = DescribeDatabase(
        {DatabaseTypeDesc{"items", {{"price"}}, {{"potion", {int32_t{30}}}, {"sword", {int32_t{5}}}}}});
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    fs::create_directories(game.path() / "Sub" / "Deeper");
    RunToTheEnd(game.path(), {}, 0);

    EXPECT_EQ(ReadResult(game.path()), "new text|new text|new text|1|1");
    EXPECT_EQ(ReadFileText(game.path() / "Sub" / "new.txt"), "new text");
    EXPECT_TRUE(fs::is_regular_file(game.path() / "Sub" / "rows.csv"));
    EXPECT_TRUE(fs::is_regular_file(game.path() / "Sub" / "Deeper" / "LEAF" / "x.txt"));
    // One folder on disk: the one that was there.
    EXPECT_FALSE(fs::exists(game.path() / "SUB"));
    EXPECT_FALSE(fs::exists(game.path() / "Sub" / "deeper"));
}

}  // namespace
