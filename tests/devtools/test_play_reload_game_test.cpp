// F11 in test play, pressed through the game's own key simulation in the real player: the user
// database is read again from its file, the variable database keeps what the game wrote.
#include <gtest/gtest.h>

#include <string>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kVariableDatabase = 0, kUserDatabase = 2;

// Cell (type 0, row 0, field 0) of a database: direction 0 writes `value`, 1 reads it into the
// variable `value` names.
EventCommand Cell(int database, int direction, int32_t value) {
    return Code(kCodeDatabaseOperation, {0, 0, 0, (database << 8) | (direction << 12), value});
}

TEST(TestPlayReloadGame, F11ReadsTheUserDatabaseAgainAndKeepsTheVariableDatabase) {
    for (bool testPlay : {true, false}) {
        SCOPED_TRACE(testPlay ? "test play" : "normal play");
        TempFolder game;
        // The reload stops the running list and the event starts again: variable 9 tells the second start.
        std::vector<EventCommand> commands =
            If(9, 0, kEqual, 0,
               {SetVariable(9, 1), Cell(kUserDatabase, 0, 77), Cell(kVariableDatabase, 0, 88),
                Code(kCodeSimulateKeyInput, {1 << 28, kF11 + 100}), Code(kCodeWait, {3})});
        Append(commands, {Cell(kUserDatabase, 1, NumberVariable(1)), Cell(kVariableDatabase, 1, NumberVariable(2))});
        GameDescription description = ResultGame(commands, "\\v[1] \\v[2]");
        description.databases[0] = DescribeDatabase({DatabaseTypeDesc{"items", {{"price"}}, {{"sword", {50}}}}});
        description.databases[1] = DescribeDatabase({DatabaseTypeDesc{"counters", {{"count"}}, {{"first", {5}}}}});
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        PlayerOptions options;
        if (testPlay) options.tokens = {"Test_Of_Main"};
        RunToTheEnd(game.path(), options, 0);
        EXPECT_EQ(ReadResult(game.path()), testPlay ? "50 88" : "77 88");
    }
}

}  // namespace
