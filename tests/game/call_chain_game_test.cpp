// Events that call one another, run by the real player: system string 55 names the whole chain
// and an error report met in the innermost callee names its callers.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(CallChainGame, StringAndErrorReportNameTheCallers) {
    GameDescription game = ResultGame({SetVariable(1, 1), CallCommonEvent(1)}, "\\s[1]");
    CommonEvent middle;
    middle.index = 1;
    middle.name = "middle";
    middle.commands = {SetVariable(2, 2), CallCommonEvent(2)};
    CommonEvent inner;
    inner.index = 2;
    inner.name = "inner";
    // The watch order for a self variable outside a map event is refused with a report.
    inner.commands = {SetStringVariable(1, "\\sysS[55]"), MakeCommand({kCodeDebugText}, {"ValWatch:ON=1100002"})};
    game.commonEvents.push_back(middle);
    game.commonEvents.push_back(inner);

    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    PlayerOptions options;
    options.tokens = {"Test_Of_Main"};
    RunToTheEnd(folder.path(), options, 0);

    EXPECT_EQ(ReadResult(folder.path()), "Common0 line1 -> \r\nCommon1 line1 -> \r\nCommon2 line0");
    const std::string errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    EXPECT_NE(errors.find("Execution point:[Common Ev 2 Line 1 ]       <=[ Common1 line1 <- Common0 line1 ]"),
              std::string::npos)
        << errors;
}

}  // namespace
