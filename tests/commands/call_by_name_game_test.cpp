// The call-by-name command in a whole game run by the real player: a name is a key, not a shown
// text, so only its value codes are replaced before it is looked up.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "data/common_event.h"
#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kExpandName = 0x100;

TEST(CallByNameGame, NamesKeepWhatDisplayCodesWouldChange) {
    struct Case {
        const char* name;    // the common event's name
        const char* called;  // the command's text
    };
    // clang-format off
    const Case cases[] = {
        {"Back\\Slash",   "Back\\Slash"},
        {"Left<L>",       "Left<L>"},
        {"Two\r\nLines",  "Two\r\nLines"},
        {"Red\\c[2]",     "Red\\c[2]"},
        {"Slot5",         "Slot\\v[1]"},  // value codes are still replaced
    };
    // clang-format on
    std::vector<EventCommand> commands = {SetVariable(1, 5)};
    std::vector<CommonEvent> callees;
    std::string result;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int marker = 10 + static_cast<int>(i);
        CommonEvent& callee = callees.emplace_back();
        callee.index = static_cast<int32_t>(i) + 1;
        callee.name = cases[i].name;
        callee.commands = {CalculateVariable(marker, NumberVariable(marker), kAdd, 1)};
        commands.push_back(Code(kCodeCallCommonByName, {0, kExpandName}, 0, {cases[i].called}));
        result += "\\v[" + std::to_string(marker) + "] ";
    }
    GameDescription game = ResultGame(commands, result);
    game.commonEvents.insert(game.commonEvents.end(), callees.begin(), callees.end());

    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    RunToTheEnd(folder.path(), {}, 0);
    EXPECT_EQ(ReadResult(folder.path()), "1 1 1 1 1 ");
}

}  // namespace
