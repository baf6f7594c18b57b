// A string input open when a parallel event returns to the title is closed before the databases
// are read again: the cancel gives its cell the text from before the box, which must land in the
// ending game's database, not in the one the next game reads from its files. The real player.
#include <gtest/gtest.h>

#include <vector>

#include "interpreter/command_codes.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// The user database's type 0, row 0, item 0, a string cell.
constexpr int32_t kCell = 1000000000;
constexpr int32_t kStringSet = 0;
constexpr int32_t kTypedAppended = 3 | 0x100;  // typed text appended: a cancel gives back the text before

TEST(ResetStringInputGame, AnInputOpenAtTheResetLeavesTheReadDatabaseAsItsFileSays) {
    // The first pass changes the cell, opens an input into it and waits there; the parallel event
    // returns to the title a few frames later. The pass after the reset writes the cell.
    std::vector<EventCommand> commands = {CalculateVariable(1, kResetHistory, kAdd, 0)};
    Append(commands, If(1, 0, kEqual, 0,
                        {Code(kCodeVariableOperation, {kResetHistory, 5, 0, 0}),
                         Code(kCodeStringOperation, {kCell, kStringSet, 0}, 0, {"changed"}), SetVariable(5, 1),
                         Code(kCodeStringOperation, {kCell, kTypedAppended, 10}), EndGame()}));
    GameDescription game = ResultGame(commands, "\\udb[0:0:0]");
    game.databases[0] =
        DescribeDatabase({DatabaseTypeDesc{"notes", {{"text", true}}, {{"first", {std::string("orig")}}}}});
    std::vector<EventCommand> title = If(5, 1, kEqual, 0, {CalculateVariable(10, NumberVariable(10), kAdd, 1)});
    Append(title, If(10, 10, kEqual, 0, {Code(kCodeReturnToTitle)}));
    game.commonEvents.push_back(KeyWatcher(title));
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));

    const PlayerRun run = RunToTheEnd(folder.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadResult(folder.path()), "orig") << run.standardError;
}

}  // namespace
