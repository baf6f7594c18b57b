// F11 in test play reads the edited data again, in the real player, and says in the test-play
// log what it read. A file the author damaged in between is renamed ".broken" and reported, and
// the player ends as at any other load of a damaged file: it does not go on with half the data
// read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(EditedDataReloadGame, DamagedFileFoundByTheReloadEndsThePlayer) {
    for (const std::string file :
         {"BasicData/SysDataBase.dat", "BasicData/DataBase.dat", "BasicData/TileSetData.dat"}) {
        SCOPED_TRACE(file);
        TempFolder game;
        std::vector<EventCommand> commands = WaitForTheTest();
        Append(commands, {Code(kCodeSimulateKeyInput, {1 << 28, kF11 + 100}), Code(kCodeWait, {3})});
        GameDescription description = ResultGame(commands, "ran on");
        // Files that carry a check byte, so that damage shows.
        FileForm checked;
        checked.seeds = {1, 2, 3};
        description.databases[0].form = description.databases[2].form = description.tilesets.form = checked;
        ASSERT_TRUE(WriteGame(game.path().string(), description));

        // Once the game runs, the author's edit damages the file: its check byte no longer fits.
        const fs::path damaged = game.path() / "Data" / file;
        bool edited = false;
        PlayerOptions options;
        options.tokens = {"Test_Of_Main"};
        options.closeWhen = [&](const std::string&) {
            if (edited || !fs::exists(game.path() / "ready.txt")) return false;
            std::string bytes = ReadFileText(damaged);
            bytes[2] = static_cast<char>(bytes[2] ^ 1);
            WriteFileText(damaged, bytes);
            WriteFileText(game.path() / "go.txt", "go");
            edited = true;
            return false;
        };
        RunToTheEnd(game.path(), options, 1);
        EXPECT_TRUE(edited);
        EXPECT_EQ(ReadResult(game.path()), "") << "no command runs after the reload failed";
        EXPECT_FALSE(fs::exists(damaged));
        EXPECT_TRUE(fs::exists(damaged.string() + ".broken"));
        const std::string report = ReadFileText(game.path() / "Game_ErrorLog.txt");
        EXPECT_NE(report.find(damaged.filename().string()), std::string::npos) << report;
    }
}

TEST(EditedDataReloadGame, ReloadSaysInTheLogWhatItRead) {
    TempFolder game;
    // The reload starts the event afresh: variable 5, which it keeps, lets F11 be pressed once.
    GameDescription description =
        ResultGame(If(5, 0, kEqual, 0,
                      {CalculateVariable(5, NumberVariable(5), kAdd, 1),
                       Code(kCodeSimulateKeyInput, {1 << 28, kF11 + 100}), Code(kCodeWait, {3})}),
                   "ran on");
    ASSERT_TRUE(WriteGame(game.path().string(), description));
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    RunToTheEnd(game.path(), options, 0);
    EXPECT_EQ(ReadResult(game.path()), "ran on");
    const std::string log = ReadFileText(game.path() / "Log.txt");
    EXPECT_NE(log.find("F11: read again the common events, the user and system databases, the tilesets and the map " +
                       std::string(kResultMapFile) + "\n"),
              std::string::npos)
        << log;
}

}  // namespace
