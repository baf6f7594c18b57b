// The debug-text command in a test play with the debug window, run headless by the real player:
// a watched variable keeps its value, a message box is shown on standard error, a watch order
// for a map event's self variable from a common event is reported into the error log and the
// last-error system string, and the debug window is opened.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

EventCommand g_DebugText(const std::string& text) { return MakeCommand({kCodeDebugText}, {text}); }

TEST(DebugTextGame, WatchesAndMessagesReachWhatThePlayerSees) {
    GameDescription game =
        ResultGame({g_DebugText("ValWatch:ON=2000005"), SetVariable(5, 42), g_DebugText("MessageBox:watched \\v[5]"),
                    g_DebugText("a plain line"), g_DebugText("ValWatch:ON=1100002")},
                   "v5=\\v[5]|error=\\sysS[54]");
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    PlayerOptions options;
    options.tokens = {"Test_Of_Main", "Use_Debug_Window"};
    PlayerRun run = RunToTheEnd(folder.path(), options, 0);

    EXPECT_NE(run.standardError.find("Message: watched 42"), std::string::npos) << run.standardError;
    const std::string log = ReadFileText(folder.path() / "Log.txt");
    // The game's interface is English, and so is the debug window's title.
    EXPECT_NE(log.find("Window \"Debug Window\" opened"), std::string::npos) << log;

    const std::string result = ReadResult(folder.path());
    const std::string errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    ASSERT_EQ(result.rfind("v5=42|error=", 0), 0u) << result;
    const std::string lastError = result.substr(result.find("error=") + 6);
    // The report names the order's number and the common event and line that gave it.
    EXPECT_NE(lastError.find("=> 1100002"), std::string::npos) << lastError;
    EXPECT_NE(lastError.find("\n"
                             "Execution point:[Common Ev 0 Line 4 ]"),
              std::string::npos)
        << lastError;
    // One report only: the order that was refused.
    const size_t first = errors.find("=> 1100002");
    EXPECT_NE(first, std::string::npos) << errors;
    EXPECT_EQ(errors.find("Execution point", errors.find("Execution point") + 1), std::string::npos) << errors;
}

}  // namespace
