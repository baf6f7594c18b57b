// System values that act on the window: a game moves the mouse cursor and scales its window,
// and reads back what the player then reports.
#include <gtest/gtest.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int32_t kMouseX = 9000071, kMouseY = 9000072, kWindowScale = 9000137;

EventCommand SetSystemValue(int32_t id, int32_t value) {
    return MakeCommand({kCodeVariableOperation, id, value, 0, 0});
}
EventCommand WaitOneFrame() { return MakeCommand({kCodeWait, 1}); }
EventCommand ReadValue(int n, int32_t id) { return CalculateVariable(n, id, kAdd, 0); }

// The cursor placed by values 71 and 72 is where the next frame's input finds it; value 137
// sizes the window, at least 25 % and no larger than the display.
TEST(WindowValuesGame, MouseAndWindowScaleTakeEffect) {
    GameDescription game = ResultGame({SetSystemValue(kMouseX, 40), SetSystemValue(kMouseY, 30), WaitOneFrame(),
                                       ReadValue(1, kMouseX), ReadValue(2, kMouseY), SetSystemValue(kWindowScale, 150),
                                       WaitOneFrame(), ReadValue(3, kWindowScale), SetSystemValue(kWindowScale, 1000),
                                       WaitOneFrame(), ReadValue(4, kWindowScale), SetSystemValue(kWindowScale, 10),
                                       WaitOneFrame(), ReadValue(5, kWindowScale)},
                                      "mouse=\\v[1],\\v[2] scale=\\v[3],\\v[4],\\v[5]");
    TempFolder folder;
    ASSERT_TRUE(WriteGame(folder.path().string(), game));
    RunToTheEnd(folder.path(), PlayerOptions(), 0);
    // SDL's dummy display is 1024 x 768: a 640 x 480 game fits at most 160 %.
    EXPECT_EQ(ReadResult(folder.path()), "mouse=40,30 scale=150,160,25");
}

}  // namespace
