// Files a game is refused, each reported by its real cause as the player prints it: a link loop
// is no link out, and a plain name whose link leads out is no name with "..".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
