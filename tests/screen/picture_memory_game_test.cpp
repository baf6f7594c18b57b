// The memory pictures may hold, through the real player: a game showing pictures without end is
// refused at the bound with a report and goes on; copies of a large filtered picture share its
// filtered image. The kernel's account of the player (peak memory, processor time) bounds both.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/screen/picture_commands.h"
#include "tests/support/flat_png.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kRange, picture_test::kRangeEnd, picture_test::kShow, picture_test::PictureCommand,
    picture_test::PictureOperation, picture_test::ReadPicture;

constexpr double kProcessorBoundSeconds = 120;
// A guard against a hang only, far above what a machine with every core busy needs: the run's
// bounds are the player's own processor time and memory.
constexpr int kHangGuardSeconds = 1800;

void RecordUsage(const PlayerRun& run, const std::string& name = "") {
    ::testing::Test::RecordProperty("peakMemoryMiB" + name, std::to_string(run.peakMemoryMiB));
    ::testing::Test::RecordProperty("cpuSeconds" + name, std::to_string(run.cpuSeconds));
}

const char* const kMemoryReport =
    "The pictures would pass their memory limit of 1024 MB; the show or copy was not done.";

// Pictures of a 4 x 4 image shown a thousand numbers at a time, from 1 on, for `rounds` shows or
// until one is refused (ending the loop unless `endless`); then the game writes the number of
// the first refused picture and whether it was shown.
GameDescription ShowingGame(int rounds, bool endless = false) {
    std::vector<EventCommand> c = {SetVariable(1, 1), Code(kCodeLoopStart)};
    std::vector<EventCommand> body = {
        CalculateVariable(2, NumberVariable(1), kAdd, 999),
        PictureCommand(kShow | kRange, NumberVariable(1), {{kRangeEnd, NumberVariable(2)}}, "s.png"),
        ReadPicture(3, NumberVariable(2), 9),
    };
    if (!endless) Append(body, If(3, 0, kEqual, 1, {Code(kCodeBreakLoop)}));
    body.push_back(CalculateVariable(1, NumberVariable(1), kAdd, 1000));
    body.push_back(CalculateVariable(4, NumberVariable(4), kAdd, 1));
    if (!endless) Append(body, If(4, rounds, kGreaterOrEqual, 1, {Code(kCodeBreakLoop)}));
    for (EventCommand& command : body) c.push_back(Indented(command, std::max<int>(command.indent, 1)));
    c.push_back(Code(kCodeLoopEnd));
    return ResultGame(std::move(c), "\\v[1] \\v[3]");
}

struct ShowingRun {
    PlayerRun run;
    std::string result, errorLog;
    double secondsAfterClose = 0;
};

// With `closeAtTheBound` the window is closed (SIGTERM) once the game's error log holds the
// bound's report.
ShowingRun RunShowingGame(const GameDescription& game, PlayerOptions options, bool closeAtTheBound = false) {
    TempFolder folder;
    EXPECT_TRUE(WriteGame(folder.path().string(), game));
    WriteFlatPng(folder.path() / "Data" / "s.png", 4, 4);
    const std::filesystem::path log = folder.path() / "Game_ErrorLog.txt";
    std::chrono::steady_clock::time_point closed;
    if (closeAtTheBound) {
        options.closeWhen = [&log, &closed](const std::string&) {
            closed = std::chrono::steady_clock::now();
            return ReadFileText(log).find(kMemoryReport) != std::string::npos;
        };
    }
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    return {run, ReadResult(folder.path()), ReadFileText(log), closeAtTheBound ? seconds : 0};
}

// Shows toward two million pictures: the bound refuses a range at last, the report says so once,
// and the game goes on to write how far it came. The records are held where growing their list
// moves none of them, so the bound is the peak: beside what the same player holds with a
// thousand pictures, the run takes the bound and what the sanitizers add to what it allocates
// (a fifth), where a list that moved its records whole took two thirds more at its peak.
TEST(PictureMemoryGame, ShowsPastTheBoundAreRefusedAndReported) {
    PlayerOptions options;
    options.timeoutSeconds = kHangGuardSeconds;
    const PlayerRun base = RunShowingGame(ShowingGame(1), options).run;
    const ShowingRun showing = RunShowingGame(ShowingGame(2000), options);
    const PlayerRun& run = showing.run;
    RecordUsage(base, "WithAThousand");
    RecordUsage(run);
    int refused = 0, shown = -1;
    std::istringstream(showing.result) >> refused >> shown;
    RecordProperty("firstRefused", std::to_string(refused));
    EXPECT_EQ(shown, 0);
    EXPECT_GT(refused, 100000);
    EXPECT_LT(refused, 2000000);
    const std::string& log = showing.errorLog;
    EXPECT_NE(log.find(kMemoryReport), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find(kMemoryReport), log.rfind(kMemoryReport)) << "reported once";
    EXPECT_LT(run.peakMemoryMiB - base.peakMemoryMiB, 1024 * 13 / 10);
    EXPECT_LT(run.cpuSeconds, kProcessorBoundSeconds);
}

// The window is closed the moment the bound refuses a show, the list at its fullest, in a loop
// that would show on for ever: the game ends in order, its processor time far below the guard's.
TEST(PictureMemoryGame, ACloseAtTheBoundEndsTheGame) {
    PlayerOptions options;
    options.timeoutSeconds = kHangGuardSeconds / 3;  // unanswered, the loop would run on
    const ShowingRun showing = RunShowingGame(ShowingGame(0, true), options, true);
    const PlayerRun& run = showing.run;
    RecordUsage(run);
    RecordProperty("secondsAfterClose", std::to_string(showing.secondsAfterClose));
    EXPECT_EQ(showing.result, "") << "the game was closed before its end";
    EXPECT_NE(showing.errorLog.find(kMemoryReport), std::string::npos) << showing.errorLog.substr(0, 2000);
    EXPECT_LT(run.cpuSeconds, kProcessorBoundSeconds);
}

// A blurred picture of 2048 x 2048 (16 MiB) copied to a thousand numbers: one filtered image for
// all, where a copy each would ask for 16 GB.
TEST(PictureMemoryGame, CopiesOfALargeFilteredPictureShareItsImage) {
    TempFolder folder;
    constexpr int kBlur = 23, kCopy = 15;
    std::vector<EventCommand> c = {
        PictureCommand(kShow, 1, {}, "big.png"),
        PictureOperation(kBlur, 1, 1, 6),
        PictureOperation(kCopy, 2, 1001, 1),
        ReadPicture(1, 1001, 9),
        ReadPicture(2, 1001, 2),
    };
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), "\\v[1] \\v[2]")));
    WriteFlatPng(folder.path() / "Data" / "big.png", 2048, 2048);

    PlayerOptions options;
    options.timeoutSeconds = kHangGuardSeconds;
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    RecordUsage(run);
    EXPECT_EQ(ReadResult(folder.path()), "1 2048");
    EXPECT_EQ(ReadFileText(folder.path() / "Game_ErrorLog.txt"), "");
    EXPECT_LT(run.peakMemoryMiB, 1024);
    EXPECT_LT(run.cpuSeconds, kProcessorBoundSeconds);
}

}  // namespace
