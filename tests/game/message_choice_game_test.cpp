// Messages and choices shown by the real player. Messages that close by themselves measure the
// reveal and its waits in frames. A chained choice is answered by simulated keys from a parallel
// common event that also logs, every frame, whether a message is shown (system value 12) and
// where the choice cursor stands (system value 20); the chosen branch and the log land in the
// result file.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr const char* kLogFile = "log.txt";

struct Answer {
    const char* name;
    std::vector<std::pair<int, int32_t>> keys;  // frame of the parallel event, keys pressed
    int options;
    const char* branch;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

// Choices 赤 / 青 / 緑 after a message; cancel code 5 (cancel value 3), case 100 for the left exit.
GameDescription ChoiceGame(const Answer& answer) {
    std::vector<EventCommand> main = {
        Code(kCodeMessage, {}, 0, {"どの色にする？"}),
        Code(kCodeChoices, {3 | (5 << 4) | (answer.options << 8)}, 0, {"赤", "青", "緑"}),
        Code(kCodeCase, {2}),
        Indented(SetStringVariable(2, "red"), 1),
        Code(kCodeCase, {3}),
        Indented(SetStringVariable(2, "blue"), 1),
        Code(kCodeCase, {4}),
        Indented(SetStringVariable(2, "green"), 1),
        Code(kCodeCase, {5}),
        Indented(SetStringVariable(2, "cancelled"), 1),
        Code(kCodeCase, {100}),
        Indented(SetStringVariable(2, "left"), 1),
        Code(kCodeBranchEnd),
        Code(kCodeMessage, {}, 0, {"\\s[2]"}),
    };
    GameDescription game = ResultGame(main, "\\s[2]|\\s[1]");
    // The parallel event: v10 counts its frames, s1 logs "message shown:cursor" per frame.
    std::vector<EventCommand> watcher = {
        CalculateVariable(10, NumberVariable(10), kAdd, 1),
        MakeCommand({kCodeStringOperation, StringVariable(1), 0x100, 0}, {"\\sys[12]:\\sys[20] "}),
        WriteStringToFile(1, kLogFile),
    };
    for (const auto& [frame, keys] : answer.keys)
        Append(watcher, If(10, frame, kEqual, 0, {Code(kCodeSimulateKeyInput, {keys})}));
    // The last message closes by itself after a while.
    Append(watcher, If(10, 60, kEqual, 0, {Code(kCodeSimulateKeyInput, {kDecide})}));
    game.commonEvents.push_back(KeyWatcher(watcher));
    return game;
}

class ChoiceAnswers : public testing::TestWithParam<Answer> {};

TEST_P(ChoiceAnswers, TheChosenBranchRuns) {
    const Answer& answer = GetParam();
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ChoiceGame(answer)));
    // A watcher that never pressed the keys would leave the choice open until the run's timeout.
    PlayerRun run = RunPlayer(folder.path());
    ASSERT_FALSE(run.timedOut) << run.standardError << ReadFileText(folder.path() / kLogFile);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    const std::string result = ReadResult(folder.path());
    EXPECT_EQ(result.substr(0, result.find('|')), answer.branch) << result;
}

INSTANTIATE_TEST_SUITE_P(Keys, ChoiceAnswers,
                         testing::Values(Answer{"decide", {{20, kDecide}}, 0, "red"},
                                         Answer{"down_decide", {{20, kDown}, {24, kDecide}}, 0, "blue"},
                                         Answer{"twice_down", {{20, kDown}, {22, kDown}, {26, kDecide}}, 0, "green"},
                                         Answer{"cancel", {{20, kCancel}}, 0, "cancelled"},
                                         Answer{"left_exit", {{20, kLeft}}, 1, "left"}),
                         [](const testing::TestParamInfo<Answer>& info) { return info.param.name; });

TEST(MessageChoiceGame, SystemValuesFollowTheWindowsFrameByFrame) {
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ChoiceGame(Answer{"log", {{20, kDown}, {24, kDecide}}, 0, "blue"})));
    PlayerRun run = RunPlayer(folder.path());
    ASSERT_FALSE(run.timedOut) << run.standardError;
    const std::string result = ReadResult(folder.path());
    const std::string log = result.substr(result.find('|') + 1);
    // Two frames before the message shows; the choice opens with the cursor on its first row, moves a
    // row after the down key and closes on decide, and the chosen branch's message then stays up.
    std::string expected = "0:-1 0:-1 ";
    for (int i = 0; i < 7; ++i) expected += "1:-1 ";
    for (int i = 0; i < 12; ++i) expected += "1:0 ";
    for (int i = 0; i < 5; ++i) expected += "1:1 ";
    expected += "0:-1 ";
    for (int i = 0; i < 34; ++i) expected += "1:-1 ";
    EXPECT_EQ(log, expected) << result;
}

// v[n] = system value `value`.
EventCommand ReadSystemValue(int n, int value) { return CalculateVariable(n, kSystemValue + value, kAdd, 0); }
EventCommand WriteSystemValue(int value, int32_t number) {
    return MakeCommand({kCodeVariableOperation, kSystemValue + value, number, 0, 0});
}

TEST(MessageGame, RevealAndTimedWaitTakeTheirFramesInThePlayer) {
    // Speed 60: two units per frame; no display wait; each message closes by itself.
    const std::vector<EventCommand> commands = {
        WriteSystemValue(9, 60),
        WriteSystemValue(10, 0),
        ReadSystemValue(1, 28),
        Code(kCodeMessage, {}, 0, {"あいう\\^"}),
        ReadSystemValue(2, 28),
        Code(kCodeMessage, {}, 0, {"あい\\.う\\^"}),
        ReadSystemValue(3, 28),
        WriteSystemValue(9, 0),
        Code(kCodeMessage, {}, 0, {"速さ0でも一度に出る\\^"}),
        ReadSystemValue(4, 28),
    };
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), ResultGame(commands, "\\v[1] \\v[2] \\v[3] \\v[4]")));
    PlayerRun run = RunPlayer(folder.path());
    ASSERT_FALSE(run.timedOut) << run.standardError;
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    int f[4] = {0, 0, 0, 0};
    ASSERT_EQ(std::sscanf(ReadResult(folder.path()).c_str(), "%d %d %d %d", &f[0], &f[1], &f[2], &f[3]), 4);
    // Shown; six units revealed in three updates, the closing code one unit later; closed in the
    // update after the draw pass that reached it; the event goes on in the next frame: 6 frames.
    // Each code is found by a draw pass; the pacing leaves a frame undrawn when behind, but never
    // two in a row, so under any load each code is found at most one frame late.
    const struct {
        const char* what;
        int frames, codes;
    } messages[] = {{"two units a frame", 6, 1},
                    {"the timed wait holds the reveal sixteen frames", 6 + 16, 2},
                    {"a speed of 0 shows the whole text at once", 3, 1}};
    for (int i = 0; i < 3; ++i) {
        const int frames = f[i + 1] - f[i];
        EXPECT_GE(frames, messages[i].frames) << messages[i].what;
        EXPECT_LE(frames, messages[i].frames + messages[i].codes) << messages[i].what;
    }
}

}  // namespace
