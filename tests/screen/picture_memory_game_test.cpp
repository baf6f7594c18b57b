// The memory pictures may hold, through the real player: a game showing pictures toward two
// million is refused at the bound with a report and goes on; copies of a large filtered picture share its
// filtered image. The kernel's account of the player (peak memory, processor time) bounds both.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/decoded_memory.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/flat_png.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

using picture_test::kRange, picture_test::kRangeEnd, picture_test::kShow, picture_test::PictureCommand,
    picture_test::PictureOperation, picture_test::ReadPicture;

constexpr double kProcessorBoundSeconds = 120;
// A guard against a hang only, far above what a machine with every core busy needs: the run's
// bounds are the player's own processor time and memory.
constexpr int kLongRunGuardSeconds = 1800;

void RecordUsage(const PlayerRun& run, const std::string& name = "") {
    ::testing::Test::RecordProperty("peakMemoryMiB" + name, std::to_string(run.peakMemoryMiB));
    ::testing::Test::RecordProperty("cpuSeconds" + name, std::to_string(run.cpuSeconds));
}

// The pictures hold their share of the ledger of what the player holds decoded.
const std::string kMemoryReport = "The pictures would pass their memory limit of " +
                                  std::to_string(kMaxDecodedBytes >> 20) + " MB; the show or copy was not done.";

// Pictures of a 4 x 4 image shown a thousand numbers at a time, from 1 on, for `rounds` shows or
// until one is refused; then the game writes the number of the first refused picture and whether
// it was shown.
GameDescription ShowingGame(int rounds) {
    std::vector<EventCommand> c = {SetVariable(1, 1), Code(kCodeLoopStart)};
    std::vector<EventCommand> body = {
        CalculateVariable(2, NumberVariable(1), kAdd, 999),
        PictureCommand(kShow | kRange, NumberVariable(1), {{kRangeEnd, NumberVariable(2)}}, "s.png"),
        ReadPicture(3, NumberVariable(2), 9),
    };
    Append(body, If(3, 0, kEqual, 1, {Code(kCodeBreakLoop)}));
    body.push_back(CalculateVariable(1, NumberVariable(1), kAdd, 1000));
    body.push_back(CalculateVariable(4, NumberVariable(4), kAdd, 1));
    Append(body, If(4, rounds, kGreaterOrEqual, 1, {Code(kCodeBreakLoop)}));
    for (EventCommand& command : body) c.push_back(Indented(command, std::max<int>(command.indent, 1)));
    c.push_back(Code(kCodeLoopEnd));
    return ResultGame(std::move(c), "\\v[1] \\v[3]");
}

struct ShowingRun {
    PlayerRun run;
    std::string result, errorLog;
};

ShowingRun RunShowingGame(const GameDescription& game, const PlayerOptions& options) {
    TempFolder folder;
    EXPECT_TRUE(WriteGame(folder.path().string(), game));
    WriteFlatPng(folder.path() / "Data" / "s.png", 4, 4);
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    return {run, ReadResult(folder.path()), ReadFileText(folder.path() / "Game_ErrorLog.txt")};
}

// Shows toward two million pictures: the bound refuses a range at last, the report says so once,
// and the game goes on to write how far it came. The records are held where growing their list
// never copies them whole, so the bound is the peak: beside what the same player holds with a
// thousand pictures, the run takes the bound and what the sanitizers add to what it allocates
// (1,288 MiB in all), where a list that copied its records whole to grow took 1,520 MiB.
TEST(PictureMemoryGame, ShowsPastTheBoundAreRefusedAndReported) {
    PlayerOptions options;
    options.timeoutSeconds = kLongRunGuardSeconds;
    // The peak is the player's own: AddressSanitizer keeps no freed memory aside for it.
    options.environment.push_back(SanitizerOptionsWith(kNoQuarantine));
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
    EXPECT_LT(run.peakMemoryMiB - base.peakMemoryMiB, 1400);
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
    options.timeoutSeconds = kLongRunGuardSeconds;
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    RecordUsage(run);
    EXPECT_EQ(ReadResult(folder.path()), "1 2048");
    EXPECT_EQ(ReadFileText(folder.path() / "Game_ErrorLog.txt"), "");
    EXPECT_LT(run.peakMemoryMiB, 1024);
    EXPECT_LT(run.cpuSeconds, kProcessorBoundSeconds);
}

}  // namespace
