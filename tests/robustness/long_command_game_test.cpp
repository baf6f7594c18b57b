// Commands that hold the game thread long: a text whose codes would insert far more than the
// string bound stops building pieces at the bound, and a command that runs on and on still
// lets the window's close (or SIGTERM) end the game in order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "i18n/message_dictionary.h"
#include "interpreter/command_codes.h"
#include "tests/screen/picture_commands.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const wchar_t* const kStringTooLong = L"文字列が上限の %d バイトを超えるため、操作を行いませんでした";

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
// unbuilt. Built one by one, they held the player for many minutes.
TEST(LongCommandGame, ExpansionPastTheStringBoundStopsBuildingPieces) {
    TempFolder folder;
    std::vector<EventCommand> commands = DoubledText(5, 25);
    commands.push_back(SetStringVariable(6, Repeated("\\s[5]", 4000)));
    commands.push_back(WriteStringToFile(6, "expanded.txt"));
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "done")));
    PlayerOptions options;
    options.timeoutSeconds = 1800;  // a guard against a hang only: a busy machine took 120 s
    const PlayerRun run = RunToTheEnd(folder.path(), options, 0);
    // By the player's own account: about the time of building the two pieces that fit.
    RecordProperty("peakMemoryMiB", std::to_string(run.peakMemoryMiB));
    RecordProperty("cpuSeconds", std::to_string(run.cpuSeconds));
    EXPECT_LT(run.cpuSeconds, 30);
    EXPECT_EQ(ReadResult(folder.path()), "done");
    std::error_code error;
    EXPECT_EQ(fs::file_size(folder.path() / "expanded.txt", error), uintmax_t{64} << 20);
    const std::string errors = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    EXPECT_EQ(CountOccurrences(errors, Lead(EnglishMessage(kStringTooLong))), 1) << errors.substr(0, 2000);
}

// The game writes "busy.txt" and starts a command that would run for hours; the window is
// closed then. The player ends in order (status 0, not killed by the signal) within the run's
// time, where it used to wait for the command's end.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::vector<EventCommand> commands = DoubledText(1, 20);
        commands.push_back(SetStringVariable(2, "busy"));
        commands.push_back(WriteStringToFile(2, "busy.txt"));
        Append(commands, c.command);
        ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "unreached")));
        // The processor time the end took after the close, for the record (its exit scans for leaks).
        RecordProperty(std::string("cpuSecondsAfterClose, ") + c.name, std::to_string(CloseWhenBusy(folder.path())));
    }
}

// A string picture of a text of millions of characters holds the game thread for seconds in
// its layout; the game writes "busy.txt" just before the show and the window is closed then.
// The layout looks at the close: the player's processor time stays near that of the same game
// without the show, where it used to lay the whole text out first.
TEST(LongCommandGame, ClosingTheWindowEndsALongTextLayout) {
    constexpr int kStringForm = 2 << 4;
    constexpr int kDoublings = 23;  // 8 MiB
    PlayerRun runs[2];
    for (bool show : {false, true}) {
        TempFolder folder;
        std::vector<EventCommand> commands = DoubledText(1, kDoublings);
        commands.push_back(SetStringVariable(2, "busy"));
        commands.push_back(WriteStringToFile(2, "busy.txt"));
        if (show) commands.push_back(picture_test::PictureCommand(kStringForm, 1, {}, "\\s[1]"));
        // Without the show the game waits for the close.
        commands.push_back(MakeCommand({kCodeWait, 100000}));
        ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "unreached")));
        RecordProperty(std::string("cpuSecondsAfterClose, show ") + (show ? "1" : "0"),
                       std::to_string(CloseWhenBusy(folder.path(), &runs[show])));
        RecordProperty(std::string("cpuSeconds, show ") + (show ? "1" : "0"), std::to_string(runs[show].cpuSeconds));
    }
    EXPECT_LT(runs[1].cpuSeconds - runs[0].cpuSeconds, 2.5);
}

}  // namespace
