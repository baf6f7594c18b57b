// SIGTERM (the window's close) while text codes are expanded over a text near the string bound:
// the expansion stops at the close, and the player spends after it about what the same game
// spends when closed between cheap commands.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tests/support/close_after_busy.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kFromVariable = 1;  // the string command's source: a variable
constexpr int32_t kSetString = 0x000, kAppendString = 0x100;
// "\v" doubled 25 times: 64 MiB, the string bound, of backslashes that each start a code's name
// the scan must try.
constexpr int kDoublings = 25;

// The player's processor seconds after the close may pass the baseline's by this much; the scan
// of the whole text went on after the close for up to 18 seconds of the sanitizer build. A close
// that lands in the copy of the 64 MiB text finishes that copy first: on a machine loaded far
// past its cores that took 1.2 seconds.
constexpr double kCloseSeconds = 2.5;

EventCommand StringFromVariable(int destination, int32_t operation, int source) {
    return MakeCommand(
        {kCodeStringOperation, StringVariable(destination), operation | kFromVariable, StringVariable(source)});
}

// Builds the huge text, writes "busy.txt", then runs `body` forever.
GameDescription HugeTextGame(const EventCommand& body) {
    std::vector<EventCommand> commands = {SetStringVariable(1, "\\v")};
    for (int i = 0; i < kDoublings; ++i) commands.push_back(StringFromVariable(1, kAppendString, 1));
    Append(commands, {SetStringVariable(3, "busy"), WriteStringToFile(3, "busy.txt"), Code(kCodeLoopStart),
                      Indented(body, 1), Code(kCodeLoopEnd)});
    return ResultGame(commands, "unreached");
}

// The window is closed `delay` after "busy.txt" appears; the player's processor seconds after the
// close.
double SecondsAfterCloseAt(const EventCommand& body, std::chrono::milliseconds delay) {
    TempFolder game;
    EXPECT_TRUE(WriteGame(game.path().string(), HugeTextGame(body)));
    PlayerOptions options;
    options.timeoutSeconds = 600;  // a guard against a hang only, far above a busy machine's need
    options.closeWhen = CloseAfterBusy(game.path() / "busy.txt", delay);
    const PlayerRun run = RunPlayer(game.path(), options);
    EXPECT_GT(run.cpuSecondsAtClose, 0) << "the window was not closed";
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
    EXPECT_EQ(ReadResult(game.path()), "");
    EXPECT_NE(ReadFileText(game.path() / "Game.ini").find("Start=0"), std::string::npos);
    return run.CpuSecondsAfterClose();
}

// Each copy of the text into another variable expands its codes: the scan of 32 million
// backslashes went on to its end after the close, whenever the close came.
TEST(CloseInTextExpansionGame, ACloseStopsTheExpansionOfAHugeText) {
    using std::chrono::milliseconds;
    const double baseline = SecondsAfterCloseAt(CalculateVariable(1, NumberVariable(1), kAdd, 1), milliseconds(0));
    RecordProperty("cpuSecondsAfterClose, cheap commands", std::to_string(baseline));
    for (const milliseconds delay : {milliseconds(0), milliseconds(700), milliseconds(1500)}) {
        SCOPED_TRACE(delay.count());
        const double seconds = SecondsAfterCloseAt(StringFromVariable(2, kSetString, 1), delay);
        RecordProperty("cpuSecondsAfterClose, " + std::to_string(delay.count()) + " ms", std::to_string(seconds));
        std::cout << delay.count() << " ms after busy.txt: " << seconds << " processor seconds after the close\n";
        EXPECT_LT(seconds, baseline * kTimeMargin + kCloseSeconds);
    }
}

}  // namespace
