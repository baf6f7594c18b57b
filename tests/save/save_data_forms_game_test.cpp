// The save-data commands in whole games: the variable ID inside the save taken from a variable
// only in the five-argument form that asks for it, and a load refused inside a parallel event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kIndirect = 1;  // option bit: int 3 names a variable that holds the ID

// Normal variable n = `id`, an ID too large to be written as a plain value.
std::vector<EventCommand> HoldId(int n, int32_t id) {
    return {SetVariable(n, id / 1000), CalculateVariable(n, NumberVariable(n), kMultiply, 1000),
            CalculateVariable(n, NumberVariable(n), kAdd, id % 1000)};
}

std::string RunGame(const TempFolder& folder, GameDescription game, PlayerRun& run) {
    EXPECT_TRUE(WriteGame(folder.path().string(), game));
    run = RunPlayer(folder.path());
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(ShowsCrash(run)) << run.standardError;
    return ReadResult(folder.path());
}

// Variable 10 holds the ID of variable 5. The four-argument forms and the five-argument forms
// without the bit use ID 10 itself; with the bit they reach variable 5 of the save.
TEST(SaveDataForms, OnlyTheFiveArgumentFormWithItsBitReadsTheIdFromAVariable) {
    TempFolder folder;
    std::vector<EventCommand> commands = HoldId(10, NumberVariable(5));
    Append(commands, {
                         Code(kCodeWriteSaveData, {1234, 3, NumberVariable(10), kIndirect}),  // save's 5 = 1234
                         Code(kCodeWriteSaveData, {99, 3, NumberVariable(10)}),               // save's 10 = 99
                         Code(kCodeWriteSaveData, {77, 3, NumberVariable(6), 0}),             // save's 6 = 77
                         Code(kCodeReadSaveData, {NumberVariable(1), 3, NumberVariable(5)}),
                         Code(kCodeReadSaveData, {NumberVariable(2), 3, NumberVariable(10)}),
                         Code(kCodeReadSaveData, {NumberVariable(3), 3, NumberVariable(10), kIndirect}),
                         Code(kCodeReadSaveData, {NumberVariable(4), 3, NumberVariable(10), 0}),
                     });
    Append(commands, HoldId(11, NumberVariable(6)));
    commands.push_back(Code(kCodeReadSaveData, {NumberVariable(7), 3, NumberVariable(11), kIndirect}));
    PlayerRun run;
    EXPECT_EQ(RunGame(folder, ResultGame(commands, "\\v[1] \\v[2] \\v[3] \\v[4] \\v[7]"), run), "1234 99 1234 99 77");
    EXPECT_EQ(ReadFileText(folder.path() / "Game_ErrorLog.txt"), "");
}

// A parallel common event asks for a load: the report names the refusal, nothing is loaded and
// the event goes on; the main list, which saved before, runs to its end.
TEST(SaveDataForms, LoadInsideAParallelEventIsRefused) {
    TempFolder folder;
    const std::vector<EventCommand> main = {
        SetVariable(1, 5), Code(kCodeSaveLoad, {0, 1}), SetVariable(1, 7), SetVariable(2, 1), Code(kCodeWait, {5}),
    };
    std::vector<EventCommand> parallel;
    Append(parallel, If(2, 1, kEqual, 0, {SetVariable(2, 2), Code(kCodeSaveLoad, {1, 1}), SetVariable(3, 1)}));
    GameDescription game = ResultGame(main, "\\v[1] \\v[2] \\v[3]");
    game.commonEvents.push_back(KeyWatcher(parallel));
    PlayerRun run;
    EXPECT_EQ(RunGame(folder, game, run), "7 2 1");
    const std::string log = ReadFileText(folder.path() / "Game_ErrorLog.txt");
    EXPECT_EQ(CountOccurrences(
                  log,
                  EnglishMessage(L"【エラー】クラッシュの危険があるため、並列実行イベント内でのロードはできません！")),
              1)
        << log;
}

}  // namespace
