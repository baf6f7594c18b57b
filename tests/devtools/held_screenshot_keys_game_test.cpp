// PrintScreen held with F12 or F11 in the real player's window under a private Xvfb, pressed as a
// keyboard presses them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <X11/keysym.h>

#include "tests/support/game_fixture.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_held_keys.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kFramesFile = "frames.txt";

// A test-play game that counts its frames into kFramesFile until the test lets it end.
void WriteFrameCountingGame(const fs::path& folder) {
    GameDescription game = ResultGame(WaitForTheTest(), "ended");
    game.commonEvents.push_back(KeyWatcher({CalculateVariable(1, NumberVariable(1), kAdd, 1),
                                            SetStringVariable(5, "\\v[1]"), WriteStringToFile(5, kFramesFile)}));
    ASSERT_TRUE(WriteGame(folder.string(), game));
    // F12 ends a notice's wait all the same; the reset would only start the count again.
    WriteFileText(folder / "Game.ini", "[DEFAULT]\r\nF12_Reset=0\r\n");
}

int CountScreenshots(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        count += entry.path().filename().string().starts_with("ScreenShot_") ? 1 : 0;
    return count;
}

// Polls the player for `duration` (or until it ends); true when it is still running.
bool PollFor(PlayerProcess& player, std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < until) {
        if (player.Poll()) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Each frame takes one screenshot, whose notice the held function key ends: the game runs on
// between them. A screenshot taken inside its own notice's wait would open notice inside notice,
// the game standing still, until the stack ran out.
TEST(HeldScreenshotKeysGame, TheGameRunsOnBetweenScreenshots) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    for (const KeySym functionKey : {XK_F12, XK_F11}) {
        SCOPED_TRACE(functionKey == XK_F12 ? "F12" : "F11");
        TempFolder game;
        ASSERT_NO_FATAL_FAILURE(WriteFrameCountingGame(game.path()));
        XvfbServer server(640, 480);
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        PlayerOptions options;
        options.tokens = {"Test_Of_Main"};
        // The display libraries keep allocations for the life of the process: no leak check.
        options.environment = {{"DISPLAY", server.display()},
                               {"SDL_VIDEODRIVER", "x11"},
                               {"ASAN_OPTIONS", "detect_leaks=0"}};
        PlayerProcess player(game.path(), options);
        XHeldKeys keys(server.display());
        const auto frames = [&] { return ReadFileText(game.path() / kFramesFile); };
        bool running = true;
        while (running && !(fs::exists(game.path() / "ready.txt") && !frames().empty()))
            running = PollFor(player, 50ms);
        ASSERT_TRUE(running) << player.run().standardError;

        ASSERT_TRUE(keys.Set(XK_Print, true));
        ASSERT_TRUE(keys.Set(functionKey, true));
        // Held until the first screenshot is there, then for two seconds more.
        while (running && CountScreenshots(game.path()) == 0) running = PollFor(player, 50ms);
        const std::string countAtFirstShot = frames();
        running = running && PollFor(player, 2s);
        const std::string countTwoSecondsLater = frames();
        EXPECT_NE(countTwoSecondsLater, countAtFirstShot) << "the game stood still while the keys were held";
        // PrintScreen goes first, so that the held function key ends the notice under way.
        keys.Set(XK_Print, false);
        running = running && PollFor(player, 500ms);
        keys.Set(functionKey, false);
        // On a machine loaded far past its cores a frame may see PrintScreen after the function key
        // is up: that last notice waits for an answer, which Escape gives. The game runs on once
        // no notice is open.
        for (int tries = 0; running && tries < 20; ++tries) {
            const std::string before = frames();
            running = PollFor(player, 300ms);
            if (frames() != before) break;
            keys.Set(XK_Escape, true);
            running = running && PollFor(player, 100ms);
            keys.Set(XK_Escape, false);
        }
        ASSERT_TRUE(running) << player.run().standardError.substr(0, 4000);

        WriteFileText(game.path() / "go.txt", "go");
        while (!player.Poll()) std::this_thread::sleep_for(10ms);
        const PlayerRun& run = player.run();
        EXPECT_FALSE(ShowsCrash(run)) << run.standardError.substr(0, 4000);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.substr(0, 4000);
        EXPECT_EQ(ReadResult(game.path()), "ended");
    }
}

}  // namespace
