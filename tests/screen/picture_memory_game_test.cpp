// The memory pictures may hold, through the real player: a game showing pictures without end is
// refused at the bound with a report and goes on; copies of a large filtered picture share its
// filtered image. The kernel's account of the player (peak memory, processor time) bounds both.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/screen/picture_commands.h"
#include "tests/support/flat_png.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kRange, picture_test::kRangeEnd, picture_test::kShow, picture_test::PictureCommand,
    picture_test::PictureOperation, picture_test::ReadPicture;

// Bounds of a whole run under the sanitizers, far above what the bound of 1 GiB lets pictures
// take and far below what the shows and copies would take without it.
constexpr long kPeakMemoryBoundMiB = 3072;
constexpr double kProcessorBoundSeconds = 120;

void RecordUsage(const PlayerRun& run) {
    ::testing::Test::RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    ::testing::Test::RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
}

// Pictures of a 4 x 4 image shown a thousand numbers at a time, toward two million: the bound
// refuses a range at last, the report says so once, and the game goes on to write how far it came.
TEST(PictureMemoryGame, ShowsPastTheBoundAreRefusedAndReported) {
    TempFolder folder;
    std::vector<EventCommand> c = {SetVariable(1, 1), Code(kCodeLoopStart)};
    std::vector<EventCommand> body = {
        CalculateVariable(2, NumberVariable(1), kAdd, 999),
        PictureCommand(kShow | kRange, NumberVariable(1), {{kRangeEnd, NumberVariable(2)}}, "s.png"),
        ReadPicture(3, NumberVariable(2), 9),
    };
    Append(body, If(3, 0, kEqual, 1, {Code(kCodeBreakLoop)}));
    body.push_back(CalculateVariable(1, NumberVariable(1), kAdd, 1000));
    body.push_back(CalculateVariable(4, NumberVariable(4), kAdd, 1));
    Append(body, If(4, 2000, kGreaterOrEqual, 1, {Code(kCodeBreakLoop)}));
    for (EventCommand& command : body) c.push_back(Indented(command, std::max<int>(command.indent, 1)));
    c.push_back(Code(kCodeLoopEnd));
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(std::move(c), "\\v[1] \\v[3]")));
    WriteFlatPng(folder.path() / "Data" / "s.png", 4, 4);

    PlayerOptions options;
    options.timeoutSeconds = 300;  // some 700,000 pictures shown and drawn under the sanitizers
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    RecordUsage(run);
    int refused = 0, shown = -1;
    std::istringstream(ReadResult(folder.path())) >> refused >> shown;
    RecordProperty("firstRefused", std::to_string(refused));
    EXPECT_EQ(shown, 0);
    EXPECT_GT(refused, 100000);
    EXPECT_LT(refused, 2000000);
    const std::string log = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    const std::string report = "The pictures would pass their memory limit of 1024 MB; the show or copy was not done.";
    EXPECT_NE(log.find(report), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find(report), log.rfind(report)) << "reported once";
    EXPECT_LT(run.peakMemoryMiB, kPeakMemoryBoundMiB);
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

    const PlayerRun run = RunToTheEnd(folder.path(), PlayerOptions(), 0);
    RecordUsage(run);
    EXPECT_EQ(ReadResult(folder.path()), "1 2048");
    EXPECT_EQ(ReadFileText(folder.path() / "Game_ErrorLog.txt"), "");
    EXPECT_LT(run.peakMemoryMiB, 1024);
    EXPECT_LT(run.cpuSeconds, kProcessorBoundSeconds);
}

}  // namespace
