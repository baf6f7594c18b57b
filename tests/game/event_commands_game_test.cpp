// A generated game whose events compute with loops, labels, event calls with return values,
// database operations and string operations, run headless by the real player: the file it
// writes holds exactly what the commands computed.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kReturnWanted = 1 << 24;
constexpr int32_t kCommonEvent = 500000;
// Self variable k of the running common event.
inline int32_t OwnSelf(int k) { return 1600000 + k; }

EventCommand Add(int n, int32_t value, int indent = 0) {
    return Indented(CalculateVariable(n, NumberVariable(n), kAdd, value), indent);
}

// Database operation on the variable database: direction 0 writes `value` into the cell, 1 reads
// the cell into the variable `value` names.
EventCommand VariableDatabase(int type, int row, int field, int direction, int32_t value) {
    return Code(kCodeDatabaseOperation, {type, row, field, direction << 12, value});
}

TEST(EventCommandsGame, WritesWhatItsCommandsComputed) {
    std::vector<EventCommand> commands;
    // v1: an endless loop left by a break once it reaches 12.
    commands.push_back(SetVariable(1, 0));
    commands.push_back(Code(kCodeLoopStart));
    commands.push_back(Add(1, 3, 1));
    Append(commands, If(1, 12, kGreaterOrEqual, 1, {Code(kCodeBreakLoop)}));
    commands.push_back(Code(kCodeLoopEnd));
    // v2: a counted loop of 4 rounds inside which a label jump runs forward past an addition.
    commands.push_back(SetVariable(2, 0));
    commands.push_back(Code(kCodeCountedLoop, {4}));
    commands.push_back(Add(2, 10, 1));
    commands.push_back(Code(kCodeJumpToLabel, {}, 1, {"skip"}));
    commands.push_back(Add(2, 1000, 1));
    commands.push_back(Code(kCodeLabel, {}, 1, {"skip"}));
    commands.push_back(Code(kCodeLoopEnd));
    // v3: a backward label jump counting to 5.
    commands.push_back(SetVariable(3, 0));
    commands.push_back(Code(kCodeLabel, {}, 0, {"again"}));
    commands.push_back(Add(3, 1));
    Append(commands, If(3, 5, kLess, 0, {Code(kCodeJumpToLabel, {}, 0, {"again"})}));
    // v4: common event 1 returns its argument doubled plus one, through common event 2.
    commands.push_back(Code(kCodeCallEvent, {kCommonEvent + 1, 1 | kReturnWanted, 20, NumberVariable(4)}));
    // v5, v6: a value written into the variable database and read back; its neighbour keeps
    // the type's default.
    commands.push_back(VariableDatabase(0, 1, 0, 0, 77));
    commands.push_back(VariableDatabase(0, 1, 0, 1, NumberVariable(5)));
    commands.push_back(VariableDatabase(0, 2, 0, 1, NumberVariable(6)));
    // s1: text codes of the values computed so far.
    commands.push_back(SetStringVariable(1, "sum=\\v[1]+\\v[3]"));

    GameDescription game =
        ResultGame(commands, "loop=\\v[1] counted=\\v[2] label=\\v[3] call=\\v[4] db=\\v[5],\\v[6] text=\\s[1]");
    CommonEvent doubled;
    doubled.index = 1;
    doubled.name = "double plus one";
    doubled.returnValueSlot = 10;
    doubled.commands = {Code(kCodeCallEvent, {kCommonEvent + 2, 1 | kReturnWanted, OwnSelf(0), OwnSelf(10)}),
                        MakeCommand({kCodeVariableOperation, OwnSelf(10), OwnSelf(10), 1, 0})};
    CommonEvent twice;
    twice.index = 2;
    twice.name = "twice";
    twice.returnValueSlot = 10;
    twice.commands = {MakeCommand({kCodeVariableOperation, OwnSelf(10), OwnSelf(0), 2, 2 << 12})};
    game.commonEvents.push_back(doubled);
    game.commonEvents.push_back(twice);
    game.databases[1] = DescribeDatabase({DatabaseTypeDesc{
        "counters", {{"count"}}, {{"first", {int32_t{4}}}, {"second", {int32_t{9}}}, {"third", {int32_t{16}}}}}});

    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    RunToTheEnd(folder.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadResult(folder.path()), "loop=12 counted=40 label=5 call=41 db=77,16 text=sum=12+5");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Game_ErrorLog.txt"))
        << ReadFileText(folder.path() / "Game_ErrorLog.txt");
}

// Return to title resets the game in the same process: the autorun event starts again and finds
// the file its first run left, and the reset history tells how the game was reset.
TEST(EventCommandsGame, ReturnToTitleStartsTheGameAgain) {
    const int32_t equals = StringVariable(1);  // string variable 1 equals the text
    constexpr int32_t kResetHistory = 9000120;
    GameDescription game =
        ResultGame({ReadFileIntoString(1, "runs.txt"), SetStringVariable(2, "\\s[1]+"),
                    WriteStringToFile(2, "runs.txt"), Code(kCodeStringCondition, {1, equals}, 0, {"<NoFile>"}),
                    Code(kCodeCase, {1}), Code(kCodeReturnToTitle, {}, 1), Code(kCodeBranchEnd),
                    CalculateVariable(10, kResetHistory, kAdd, 0)},
                   "\\s[2] reset=\\v[10]");
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    RunToTheEnd(folder.path(), PlayerOptions(), 0);
    EXPECT_EQ(ReadResult(folder.path()), "<NoFile>++ reset=2");
}

}  // namespace
