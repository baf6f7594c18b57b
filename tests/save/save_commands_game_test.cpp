// The save-data commands in whole games run by the real player: variables written into saves
// and read back within a frame, across frames and across runs; one file for every spelling of
// a name; writes that reach the disk before a reset; and no save lost to a write the disk
// refuses or to a player killed while it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "i18n/message_dictionary.h"
#include "interpreter/command_codes.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads variable `id` of save `slot` (a number, or a string variable holding the file name)
// into `destination`.

class SaveCommandsGame : public testing::Test {
protected:
    // Writes the game (its save folder stays) and runs it to its end.
    std::string Run(std::vector<EventCommand> commands, const std::string& result, PlayerOptions options = {}) {
        EXPECT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(commands), result)));
        fs::remove(folder.path() / kResultFile);
        last = RunPlayer(folder.path(), options);
        EXPECT_FALSE(last.timedOut);
        EXPECT_FALSE(ShowsCrash(last)) << last.standardError;
        return ReadResult(folder.path());
    }
    std::string ErrorLog() const { return ReadFileText(folder.path() / "Game_ErrorLog.txt"); }
    // Files left below the save folder, with their sizes.
    std::string SaveFolder() const { return ListFolderTree(folder.path() / "Save"); }

    TempFolder folder;
    PlayerRun last;
};

TEST_F(SaveCommandsGame, VariablesInSavesLiveWithinAFrameAcrossFramesAndAcrossRuns) {
    const std::string written =
        Run({WriteSaveData(1234, 3, NumberVariable(5)), ReadSaveData(NumberVariable(1), 3, NumberVariable(5)),
             SetStringVariable(1, "hello"), WriteSaveData(StringVariable(1), 3, StringVariable(2)), Wait(3),
             ReadSaveData(NumberVariable(2), 3, NumberVariable(5)),
             ReadSaveData(StringVariable(3), 3, StringVariable(2)), ReadSaveData(NumberVariable(3), 3, 9000024)},
            "\\v[1] \\v[2] \\s[3] \\v[3]");
    EXPECT_EQ(written, "1234 1234 hello 1");
    EXPECT_NE(SaveFolder().find("SaveData03.sav"), std::string::npos) << SaveFolder();

    // A second run of the player reads them from the file.
    EXPECT_EQ(Run({ReadSaveData(NumberVariable(1), 3, NumberVariable(5)),
                   ReadSaveData(StringVariable(3), 3, StringVariable(2)),
                   ReadSaveData(NumberVariable(2), 4, NumberVariable(5))},
                  "\\v[1] \\s[3] \\v[2]"),
              "1234 hello 0");
    EXPECT_EQ(ErrorLog(), "");
}

// Every spelling of one name, backslashes or letter case, is one file on Linux too.
TEST_F(SaveCommandsGame, BackslashesAndLetterCaseReachOneFile) {
    EXPECT_EQ(Run({SetStringVariable(4, "Save\\\\\\\\Dir\\\\Name.sav"), SetStringVariable(5, "save/DIR/name.SAV"),
                   WriteSaveData(55, StringVariable(4), NumberVariable(1)),
                   WriteSaveData(66, StringVariable(5), NumberVariable(2)),
                   ReadSaveData(NumberVariable(1), StringVariable(5), NumberVariable(1))},
                  "\\v[1]"),
              "55");
    EXPECT_EQ(SaveFolder(),
              "Dir\nDir/Name.sav " + std::to_string(fs::file_size(folder.path() / "Save/Dir/Name.sav")) + "\n");
    EXPECT_EQ(Run({SetStringVariable(4, "SAVE/dir/NAME.sav"),
                   ReadSaveData(NumberVariable(1), StringVariable(4), NumberVariable(1)),
                   ReadSaveData(NumberVariable(2), StringVariable(4), NumberVariable(2))},
                  "\\v[1] \\v[2]"),
              "55 66");
}

// A name that could leave the game folder is refused by each command, with the report.
TEST_F(SaveCommandsGame, NamesLeavingTheGameFolderAreRefused) {
    EXPECT_EQ(Run({SetStringVariable(4, "../outside.sav"), SetVariable(1, 9),
                   WriteSaveData(5, StringVariable(4), NumberVariable(1)),
                   ReadSaveData(NumberVariable(1), StringVariable(4), NumberVariable(1)),
                   Code(kCodeSaveLoad, {0, StringVariable(4)})},
                  "\\v[1]"),
              "9");
    EXPECT_FALSE(fs::exists(folder.path().parent_path() / "outside.sav"));
    EXPECT_EQ(CountOccurrences(ErrorLog(),
                               EnglishMessage(
                                   L"エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)")),
              3)
        << ErrorLog();
}

// A variable written in the frame that returns to the title is written before the reset drops
// the cache: the game after the reset reads it from the file (else it would never end).
TEST_F(SaveCommandsGame, WritesOfTheFrameThatResetsReachTheFile) {
    std::vector<EventCommand> commands = {ReadSaveData(NumberVariable(1), 5, NumberVariable(9))};
    Append(commands, If(1, 0, kEqual, 0, {WriteSaveData(7, 5, NumberVariable(9)), Code(kCodeReturnToTitle)}));
    EXPECT_EQ(Run(commands, "\\v[1]"), "7");
}

// A variable written in the frame whose end command stops the player reaches the file before the
// player ends: the next run reads it.
TEST_F(SaveCommandsGame, WritesOfTheFrameThatEndsTheGameReachTheFile) {
    EXPECT_EQ(Run({WriteSaveData(31, 6, NumberVariable(2)), Code(kCodeEndGame)}, "unreached"), "");
    EXPECT_EQ(last.exitCode, 0);
    EXPECT_EQ(Run({ReadSaveData(NumberVariable(1), 6, NumberVariable(2))}, "\\v[1]"), "31");
}

// The save command writes the running game; a later read of the file finds its variables.
TEST_F(SaveCommandsGame, SaveCommandWritesTheRunningGame) {
    EXPECT_EQ(Run({SetVariable(8, 808), Code(kCodeSaveLoad, {0, 12}), SetVariable(8, 0),
                   ReadSaveData(NumberVariable(1), 12, NumberVariable(8))},
                  "\\v[1]"),
              "808");
    EXPECT_NE(SaveFolder().find("SaveData12.sav"), std::string::npos) << SaveFolder();
}

// A save made while a picture is shown holds its record, and a read of the save walks past it.
TEST_F(SaveCommandsGame, ASaveHoldingAPictureIsReadBack) {
    std::filesystem::create_directories(folder.path() / "Data");
    ASSERT_TRUE(
        picture_test::WriteTwoColourPng((folder.path() / "Data" / "a.png").string(), 16, 16, 0xFF0000, 0x0000FF));
    EXPECT_EQ(Run({SetVariable(8, 808), Code(kCodeSaveLoad, {0, 13}),
                   picture_test::PictureCommand(picture_test::kShow, 3, {{picture_test::kX, 40}}), Wait(2),
                   Code(kCodeSaveLoad, {0, 12}), SetVariable(8, 0),
                   ReadSaveData(NumberVariable(1), 12, NumberVariable(8))},
                  "\\v[1]"),
              "808");
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_GT(fs::file_size(folder.path() / "Save/SaveData12.sav"),
              fs::file_size(folder.path() / "Save/SaveData13.sav"))
        << "the picture's record";
}

// A write the disk refuses part-way (a file-size limit: the player ignores its signal, as a
// full disk fails) is reported, and the old save stays byte for byte and loadable.
TEST_F(SaveCommandsGame, RefusedWriteKeepsTheOldSaveWhole) {
    ASSERT_EQ(Run({WriteSaveData(1, 1, NumberVariable(5))}, "done"), "done");
    const std::string old = ReadFileText(folder.path() / "Save/SaveData01.sav");
    ASSERT_FALSE(old.empty());

    PlayerOptions limited;
    limited.prepareChild = [] {
        const rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(Run({SetStringVariable(1, std::string(40000, 'x')), WriteSaveData(2, 1, NumberVariable(5)),
                   WriteSaveData(StringVariable(1), 1, StringVariable(1)), Wait(2),
                   ReadSaveData(NumberVariable(1), 1, NumberVariable(5))},
                  "\\v[1]", limited),
              "2")
        << "the cached slot keeps the value";
    EXPECT_EQ(ReadFileText(folder.path() / "Save/SaveData01.sav"), old);
    EXPECT_NE(ErrorLog().find(EnglishMessage(L"セーブ処理エラー：ハードディスク容量が足りませんでした")),
              std::string::npos)
        << ErrorLog();
    EXPECT_EQ(SaveFolder(), "SaveData01.sav " + std::to_string(old.size()) + "\n");
    EXPECT_EQ(Run({ReadSaveData(NumberVariable(1), 1, NumberVariable(5))}, "\\v[1]"), "1");
}

// A save command the disk refuses leaves the running game's copy in the cached slot: a read of
// the slot gives what the game saved, and a variable written into the slot retries the whole save
// at the frame's end. Here that write shrinks the save below the limit, so the retry reaches the
// file, which a second run reads.
TEST_F(SaveCommandsGame, RefusedSaveCommandKeepsItsCopyForTheNextWrite) {
    PlayerOptions limited;
    limited.prepareChild = [] {
        const rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    EXPECT_EQ(Run({SetVariable(5, 7), Code(kCodeSaveLoad, {0, 1}), SetVariable(5, 99),
                   SetStringVariable(1, std::string(40000, 'x')), Code(kCodeSaveLoad, {0, 1}),
                   ReadSaveData(NumberVariable(2), 1, NumberVariable(5)), SetStringVariable(3, "short"),
                   WriteSaveData(StringVariable(3), 1, StringVariable(1)), Wait(2)},
                  "\\v[2]", limited),
              "99");
    EXPECT_EQ(CountOccurrences(ErrorLog(), EnglishMessage(L"セーブ処理エラー：ハードディスク容量が足りませんでした")),
              1)
        << ErrorLog();
    EXPECT_EQ(Run({ReadSaveData(NumberVariable(1), 1, NumberVariable(5)),
                   ReadSaveData(StringVariable(1), 1, StringVariable(1))},
                  "\\v[1] \\s[1]"),
              "99 short");
}

// A player killed at any moment while it writes saves every frame leaves a save that loads: the
// old one or the new one, never a part of either.
TEST_F(SaveCommandsGame, KilledWhileWritingLeavesALoadableSave) {
    std::vector<EventCommand> loop = {SetStringVariable(1, std::string(20000, 'y')), Code(kCodeLoopStart)};
    for (const EventCommand& command :
         {CalculateVariable(1, NumberVariable(1), kAdd, 1), WriteSaveData(NumberVariable(1), 1, NumberVariable(5)),
          WriteSaveData(StringVariable(1), 1, StringVariable(1)), Wait(1)}) {
        loop.push_back(Indented(command, 1));
    }
    loop.push_back(Code(kCodeLoopEnd));
    ASSERT_EQ(Run({WriteSaveData(1, 1, NumberVariable(5))}, "done"), "done");
    for (int killAt : {700, 1100, 1500}) {
        SCOPED_TRACE(killAt);
        PlayerOptions options;
        options.killAfterMilliseconds = killAt;
        ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(loop, "never")));
        EXPECT_EQ(RunPlayer(folder.path(), options).exitCode, 128 + 9);
        const std::string counted = Run({ReadSaveData(NumberVariable(1), 1, NumberVariable(5))}, "\\v[1]");
        EXPECT_NE(counted, "0") << "the save was lost";
        EXPECT_EQ(ErrorLog(), "");
        EXPECT_EQ(SaveFolder().find(".broken"), std::string::npos) << SaveFolder();
        EXPECT_EQ(SaveFolder().find(".writing"), std::string::npos) << "left over after a start";
    }
}

}  // namespace
