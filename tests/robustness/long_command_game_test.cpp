// Commands that hold the game thread long: a text whose codes would insert far more than the
// string bound stops building pieces at the bound, and a command that runs on and on still
// lets the window's close (or SIGTERM) end the game in order.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "i18n/message_dictionary.h"
#include "interpreter/command_codes.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kStringTooLong = L"文字列が上限の %d バイトを超えるため、操作を行いませんでした";

// What a command that looks at the close every few hundredths of a second may spend on.
constexpr double kCloseCheckSeconds = 0.5;

std::string Lead(const std::string& message) { return message.substr(0, message.find("%d")); }

// String variable n = "a" doubled `times` times: 2^times bytes.
std::vector<EventCommand> DoubledText(int n, int times) {
    return {SetStringVariable(n, "a"), MakeCommand({kCodeCountedLoop, times}),
            MakeCommand({kCodeStringOperation, StringVariable(n), 0x100 | 1, StringVariable(n)}, {}, 1),
            MakeCommand({kCodeLoopEnd})};
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// 4,000 insertions of a 32 MiB text: the first two fill the bound, the rest are left out
// unbuilt. Built one by one, they held the player for many minutes. The same game with only the
// two insertions that fit is the baseline of the player's processor time.
TEST(LongCommandGame, ExpansionPastTheStringBoundStopsBuildingPieces) {
    PlayerRun runs[2];
    std::string errors;
    for (int insertions : {2, 4000}) {
        SCOPED_TRACE(insertions);
        TempFolder folder;
        std::vector<EventCommand> commands = DoubledText(5, 25);
        commands.push_back(SetStringVariable(6, Repeated("\\s[5]", insertions)));
        commands.push_back(WriteStringToFile(6, "expanded.txt"));
        ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "done")));
        PlayerOptions options;
        options.timeoutSeconds = 1800;  // a guard against a hang only: a busy machine took 120 s
        PlayerRun& run = runs[insertions > 2];
        run = RunToTheEnd(folder.path(), options, 0);
        const std::string name = ", " + std::to_string(insertions) + " insertions";
        RecordProperty("peakMemoryMiB" + name, std::to_string(run.peakMemoryMiB));
        RecordProperty("cpuSeconds" + name, std::to_string(run.cpuSeconds));
        EXPECT_EQ(ReadResult(folder.path()), "done");
        std::error_code error;
        EXPECT_EQ(fs::file_size(folder.path() / "expanded.txt", error), uintmax_t{64} << 20);
        errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    }
    EXPECT_EQ(CountOccurrences(errors, Lead(EnglishMessage(kStringTooLong))), 1) << errors.substr(0, 2000);
    // By the player's own account: about the time of building the two pieces that fit, which the
    // baseline builds too (10.6 and 10.1 s measured quiet; 16.7 and 4.9 s on two loaded cores,
    // where the copies of 32 MiB slow with the memory the other work shares); building them all
    // took many minutes.
    constexpr double kLoadedSeconds = 30;
    EXPECT_LT(runs[1].cpuSeconds, runs[0].cpuSeconds * kTimeMargin + kLoadedSeconds);
}

// A game that builds string variable 1 of 2^`doublings` bytes, writes "busy.txt", runs `command`
// and then waits: the window is closed `after` "busy.txt" is there (CloseWhenBusy). Without a
// command the game waits for the close: the baseline of the player's processor time. The leak
// checker's scan at the player's exit is left out: it reads every byte held (a long text's copies
// in several pictures), which a loaded machine stretched past the close's bound; and the freed
// copies are not kept aside, so that the peak holds only what the game held at once.
PlayerRun ClosedBusyGame(int doublings, const std::vector<EventCommand>& command,
                         std::chrono::milliseconds after = {}) {
    TempFolder folder;
    std::vector<EventCommand> commands = DoubledText(1, doublings);
    commands.push_back(SetStringVariable(2, "busy"));
    commands.push_back(WriteStringToFile(2, "busy.txt"));
    Append(commands, command);
    commands.push_back(MakeCommand({kCodeWait, 100000}));
    EXPECT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "unreached")));
    PlayerOptions options;
    options.environment = {SanitizerOptionsWith(std::string("detect_leaks=0:") + kNoQuarantine)};
    PlayerRun run;
    CloseWhenBusy(folder.path(), options, after, &run);
    return run;
}

// The game writes "busy.txt" and starts a command that would run for hours; the window is
// closed then. The player ends in order (status 0, not killed by the signal), spending after the
// close about what the same game waiting for the close spends, where it used to run the command
// to its end.
TEST(LongCommandGame, ClosingTheWindowEndsTheGameDuringALongCommand) {
    const struct {
        const char* name;
        std::vector<EventCommand> command;
    } cases[] = {
        // Each of a million replacements moves the rest of the text.
        {"replace in a long text", {MakeCommand({kCodeStringOperation, StringVariable(1), 0x900, 0}, {"a", "bb"})}},
        // Each removal searches the text from its start again.
        {"remove from a long text", {MakeCommand({kCodeStringOperation, StringVariable(1), 0x800, 0}, {"a"})}},
    };
    // The processor time the end takes after the close (its exit scans for leaks).
    const double waiting = ClosedBusyGame(20, {}).CpuSecondsAfterClose();
    RecordProperty("cpuSecondsAfterClose, waiting", std::to_string(waiting));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double seconds = ClosedBusyGame(20, c.command).CpuSecondsAfterClose();
        RecordProperty(std::string("cpuSecondsAfterClose, ") + c.name, std::to_string(seconds));
        EXPECT_LT(seconds, waiting * kTimeMargin + kCloseCheckSeconds) << "waiting: " << waiting;
    }
}

// Three string pictures of a text of 32 MiB, shown by one command: each show copies the text
// three times (most of a second) and lays it out for many seconds more (16 s). The game writes
// "busy.txt" just before the show, and the window is closed then, during the text's expansion,
// and in another run two seconds later, during the first picture's copies or layout (on a loaded
// machine, still during the expansion). Measured against the same game that only expands the
// text (a replacement in an empty variable): closed during the expansion the show copies no
// picture's text, where it used to copy all three (288 MiB more held); closed later the player
// finishes at most the copies under way, never the layout.
TEST(LongCommandGame, ClosingTheWindowEndsALongTextLayout) {
    constexpr int kStringRange = 2 << 4 | 1 << 24;
    constexpr int kDoublings = 25;
    // One picture's copies of the text and the text it is shown from.
    constexpr long kPictureCopiesMiB = 4 * 32;
    // The copies under way at a close, at most three: 0.6 s on a quiet machine, 1.4 s measured on
    // a loaded one.
    constexpr double kCopiesSeconds = 4;
    const EventCommand expand = MakeCommand({kCodeStringOperation, StringVariable(3), 0x900, 0}, {"z", "\\s[1]"});
    const PlayerRun expanding = ClosedBusyGame(kDoublings, {expand});
    RecordProperty("cpuSecondsAfterClose, expanding", std::to_string(expanding.CpuSecondsAfterClose()));
    RecordProperty("peakMemoryMiB, expanding", std::to_string(expanding.peakMemoryMiB));
    const EventCommand show = picture_test::PictureCommand(kStringRange, 1, {{picture_test::kRangeEnd, 3}}, "\\s[1]");
    for (const int afterMs : {0, 2000}) {
        SCOPED_TRACE(afterMs);
        const PlayerRun run = ClosedBusyGame(kDoublings, {show}, std::chrono::milliseconds(afterMs));
        const std::string name = ", closed after ms " + std::to_string(afterMs);
        RecordProperty("cpuSecondsAfterClose" + name, std::to_string(run.CpuSecondsAfterClose()));
        RecordProperty("peakMemoryMiB" + name, std::to_string(run.peakMemoryMiB));
        EXPECT_LT(run.CpuSecondsAfterClose(), expanding.CpuSecondsAfterClose() * kTimeMargin + kCopiesSeconds);
        if (afterMs == 0) {
            EXPECT_LT(run.peakMemoryMiB, expanding.peakMemoryMiB + kPictureCopiesMiB);
        }
    }
}

}  // namespace
