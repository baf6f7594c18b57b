// A reset sizes the numbered variables from the system database it has just read: an author who
// changes the number of variables in the editor while the game runs gets them at the next return
// to the title or F12, in the real player.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interpreter/command_codes.h"
#include "tools/gamedata/database_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNormalVariableType = 14;

struct ResetCase {
    const char* what;
    bool testPlay;
    EventCommand reset;
    int rows;      // of the normal variables in the database written while the game waits
    int variable;  // written after the reset
    std::string expected;
};

TEST(ResetVariableSizesGame, TheResetSizesTheVariablesFromTheDatabaseItRead) {
    const EventCommand title = Code(kCodeReturnToTitle);
    const EventCommand f12 = Code(kCodeSimulateKeyInput, {1 << 28, kF12 + 100});
    // clang-format off
    const std::vector<ResetCase> cases = {
        {"return to the title, variables added",   false, title, 150, 120, "7"},
        {"F12 in test play, variables added",      true,  f12,   150, 120, "7"},
        {"F12 in test play, variables taken away", true,  f12,   50,  70,  "0"},
    };
    // clang-format on
    for (const ResetCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder game;
        // Every pass waits; the first finds the test's edit still to come, the later ones its mark.
        std::vector<EventCommand> commands = WaitForTheTest();
        commands.push_back(CalculateVariable(1, kResetHistory, kAdd, 0));
        Append(commands,
               If(1, 0, kEqual, 0,
                  {MakeCommand({kCodeVariableOperation, kResetHistory, 5, 0, 0}), c.reset, Wait(5), EndGame()}));
        commands.push_back(SetVariable(c.variable, 7));
        GameDescription description = ResultGame(commands, "\\v[" + std::to_string(c.variable) + "]");
        ASSERT_TRUE(WriteGame(game.path().string(), description));

        // The author's edit: the system database now holds another number of normal variables.
        DatabaseFiles edited = description.databases[2];
        edited.types[kNormalVariableType].rows.resize(static_cast<size_t>(c.rows),
                                                      edited.types[kNormalVariableType].rows[0]);
        edited.typeDefs[kNormalVariableType].dataNames.resize(static_cast<size_t>(c.rows));
        bool editedOnce = false;
        PlayerOptions options;
        if (c.testPlay) options.tokens = {"Test_Of_Main"};
        options.closeWhen = [&](const std::string&) {
            if (editedOnce || !fs::exists(game.path() / "ready.txt")) return false;
            EXPECT_TRUE(WriteDatabaseFiles(game.path().string() + "/Data/", 2, edited));
            WriteFileText(game.path() / "go.txt", "go");
            editedOnce = true;
            return false;
        };
        const PlayerRun run = RunToTheEnd(game.path(), options, 0);
        EXPECT_TRUE(editedOnce);
        EXPECT_EQ(ReadResult(game.path()), c.expected) << run.standardError;
    }
}

}  // namespace
