// A choice in the real player's window under a private Xvfb, answered by a click or a key tap
// whose press and release reach the window together, between two frames (`xdotool click 1`, a
// touchpad's tap): the tap must count as a press.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <X11/keysym.h>

#include "interpreter/command_codes.h"
#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_held_keys.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCursorFile = "cursor.txt";

// Two choices after a message, cancel code 5, the mouse on (system value 73): the result is "red"
// for the first, "cancelled" for a cancel. A parallel event writes the choice cursor (system value
// 20) each frame.
void WriteChoiceGame(const fs::path& folder) {
    const std::vector<EventCommand> main = {
        MakeCommand({kCodeVariableOperation, kSystemValue + 73, 1, 0, 0}),
        Code(kCodeMessage, {}, 0, {"どちら？"}),
        Code(kCodeChoices, {2 | (5 << 4)}, 0, {"赤", "青"}),
        Code(kCodeCase, {2}),
        Indented(SetStringVariable(2, "red"), 1),
        Code(kCodeCase, {5}),
        Indented(SetStringVariable(2, "cancelled"), 1),
        Code(kCodeBranchEnd),
    };
    GameDescription game = ResultGame(main, "\\s[2]");
    game.commonEvents.push_back(KeyWatcher({SetStringVariable(5, "\\sys[20]"), WriteStringToFile(5, kCursorFile)}));
    ASSERT_TRUE(WriteGame(folder.string(), game));
}

struct QuickTap {
    const char* name;
    unsigned button;  // 0: a key
    KeySym key;
    const char* branch;
};

TEST(QuickTapChoiceXvfb, AClickOrKeyTapBetweenTwoFramesAnswersTheChoice) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    const QuickTap taps[] = {
        {"left click", 1, 0, "red"},
        {"right click", 3, 0, "cancelled"},
        {"Return tapped", 0, XK_Return, "red"},
        {"Escape tapped", 0, XK_Escape, "cancelled"},
    };
    // The game's window fills the screen, at its top left.
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    for (const QuickTap& tap : taps) {
        SCOPED_TRACE(tap.name);
        TempFolder game;
        ASSERT_NO_FATAL_FAILURE(WriteChoiceGame(game.path()));
        PlayerOptions options;
        // The display libraries keep allocations for the life of the process: no leak check.
        options.environment = {{"DISPLAY", server.display()},
                               {"SDL_VIDEODRIVER", "x11"},
                               {"ASAN_OPTIONS", "detect_leaks=0"}};
        PlayerProcess player(game.path(), options);
        XHeldKeys input(server.display());
        // In the window's corner, over no row of the choice: the keyboard goes to the window
        // under the pointer, and a click picks the row the cursor stands on.
        ASSERT_TRUE(input.MovePointer(5, 5));
        bool ended = false;
        ASSERT_TRUE(WaitUntil([&] { return (ended = player.Poll()) || ReadFileText(game.path() / kCursorFile) == "0"; },
                              "the choice's opening"));
        ASSERT_FALSE(ended) << player.run().standardError.substr(0, 4000);

        ASSERT_TRUE(tap.button != 0 ? input.Click(tap.button) : input.TapKey(tap.key));
        ASSERT_TRUE(WaitUntil([&] { return player.Poll(); }, std::string("the choice after a ") + tap.name));
        const PlayerRun& run = player.run();
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(ReadResult(game.path()), tap.branch);
    }
}

}  // namespace
