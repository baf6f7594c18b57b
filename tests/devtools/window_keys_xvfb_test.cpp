// F4, F11, the game's window size and the clipboard in a real X window of a private Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/clipboard.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/side_window.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/error_report.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/window_hooks.h"
#include "data/game_info.h"
#include "interpreter/game_variables.h"
#include "interpreter/interpreter_state.h"
#include "devtools/clipboard_copy.h"
#include "devtools/debug_window.h"
#include "devtools/function_keys.h"
#include "devtools/saved_notice.h"
#include "game/service_ports.h"
#include "tests/support/hang_guard.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

// A game of `width` x `height` (320 x 240 unless said) in a window, centred on the screen.
void StartSmallGame(int width = 320, int height = 240) {
    PlatformScreenSettings() = ScreenModeSettings{};
    PlatformScreenSettings().width = width;
    PlatformScreenSettings().height = height;
    ASSERT_EQ(StartPlatform(), 0);
    ASSERT_EQ(StartGraphics(width, height), 0);
    ASSERT_FALSE(IsHeadless()) << "SDL did not open an X window";
    g_ScreenWidth = width;
    g_ScreenHeight = height;
    g_WindowMode = 1;
    g_WindowMaximized = 0;
    SetWindowCommandHook(WindowMessageHook);
    g_GameInfo.SetDefaults();
    g_CoreState.runtime = Game_Runtime();
}

void StopGame() {
    SetWindowCommandHook(nullptr);
    ShutdownGraphics();
    ShutdownPlatform();
}

void Settle() {
    for (int i = 0; i < 5; ++i) ProcessMessages();
}

class WindowKeysXvfb : public testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
        saved_[0] = g_ScreenWidth, saved_[1] = g_ScreenHeight, saved_[2] = g_WindowMode;
    }
    void TearDown() override {
        g_ScreenWidth = saved_[0], g_ScreenHeight = saved_[1], g_WindowMode = saved_[2];
        PlatformScreenSettings() = ScreenModeSettings{};
    }
    int saved_[3] = {};
};

TEST_F(WindowKeysXvfb, F4GrowsByWholeRatesThenMaximisesThenReturns) {
    XvfbServer server(1024, 768);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        StartSmallGame();
        EXPECT_EQ(GetMainWindowRect(), (ScreenRect{352, 264, 672, 504}));
        // 2.01 and 3.01 times the game fit 1024 x 768; 4.01 times does not. The window grows from
        // its corner while it fits there, and is centred once it would reach past the screen.
        const struct {
            double rate;
            ScreenRect window;
        } steps[] = {{2.0, {352, 264, 992, 744}}, {3.0, {32, 24, 992, 744}}};
        for (const auto& step : steps) {
            StepWindowSize();
            Settle();
            EXPECT_DOUBLE_EQ(GetWindowSizeRate(), step.rate);
            EXPECT_EQ(GetMainWindowRect(), step.window) << step.rate;
            EXPECT_TRUE(IsWindowFramed());
            EXPECT_EQ(g_WindowMaximized, 0);
        }
        StepWindowSize();
        Settle();
        EXPECT_EQ(g_WindowMaximized, 1);
        EXPECT_FALSE(IsWindowFramed()) << "maximised without a frame";
        StepWindowSize();
        Settle();
        EXPECT_EQ(g_WindowMaximized, 0);
        EXPECT_TRUE(IsWindowFramed());
        EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 1.0);
        EXPECT_EQ(GetMainWindowRect(), (ScreenRect{352, 264, 672, 504})) << "centred again";

        // In full screen F4 only sets the rate and keeps the mode.
        g_WindowMode = 0;
        StepWindowSize();
        EXPECT_EQ(g_WindowMode, 0);
        g_WindowMode = 1;

        // The game's window size (system value 137) takes the same way, and the notice shows it.
        InstallServicePorts();
        g_InterpreterState.variables.SetSystemValue(137, 200);
        Settle();
        EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 2.0);
        EXPECT_TRUE(IsWindowFramed());
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

TEST_F(WindowKeysXvfb, F11AlternatesFramelessMaximisedAndFramedRateOne) {
    XvfbServer server(1024, 768);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        StartSmallGame();
        SetWindowSizeRate(2.0);
        ToggleFullScreen();
        Settle();
        EXPECT_EQ(g_WindowMaximized, 1);
        EXPECT_FALSE(IsWindowFramed());
        EXPECT_EQ(g_WindowMode, 1);
        ToggleFullScreen();
        Settle();
        EXPECT_EQ(g_WindowMaximized, 0);
        EXPECT_TRUE(IsWindowFramed());
        EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 1.0);
        // From true full screen: the framed window at rate 1.
        ASSERT_EQ(SetWindowed(false), 0);
        g_WindowMode = 0;
        ToggleFullScreen();
        Settle();
        EXPECT_TRUE(IsWindowed());
        EXPECT_EQ(g_WindowMode, 1);
        EXPECT_TRUE(IsWindowFramed());
        EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 1.0);
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// F3 in test play: the debug window opens beside the game, 2 pixels right of it; with no room
// there nor left of it, the game moves left just enough, so neither covers the other. The
// keyboard stays with the game.
TEST_F(WindowKeysXvfb, F3OpensTheDebugWindowBesideTheGameAndLeavesItTheKeyboard) {
    TempFolder frameBuffer;
    XvfbServer server(1024, 768, frameBuffer.path());
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([&server] {
        StartSmallGame(640, 480);
        const int saved = g_IsTestPlay;
        g_IsTestPlay = 1;
        g_MonitorRect = ScreenRect{};  // the game window's display serves
        constexpr uint32_t kGameColour = 0xC02020;
        DrawBox(0, 0, 640, 480, kGameColour, true);
        PresentScreen();
        Settle();
        ASSERT_TRUE(IsWindowActive());
        ASSERT_EQ(GetMainWindowRect(), (ScreenRect{192, 144, 832, 624}));

        InjectKeyEvent(kF3, true);
        ProcessMessages();
        UpdateInput();
        HandleFunctionKeys();
        InjectKeyEvent(kF3, false);
        ASSERT_EQ(g_DebugWindowOpen, 1);
        // The X server moves and shows windows in its own time: read until both settle.
        auto at = [&server](int x, int y) {
            const std::vector<uint32_t> pixels = server.ScreenPixels();
            return pixels.empty() ? 0u : pixels[static_cast<size_t>(y) * 1024 + x];
        };
        WaitUntil(
            [&] {
                Settle();
                return GetMainWindowRect().left == 184 && at(823, 300) == kGameColour && at(186, 300) == kGameColour &&
                       at(828, 300) != kGameColour;
            },
            "the game and the debug window settling side by side", 20);
        EXPECT_EQ(GetMainWindowRect(), (ScreenRect{184, 144, 824, 624}));
        EXPECT_EQ(GetSideWindowRect(), (ScreenRect{826, 144, 826 + kDebugWindowWidth, 144 + kDebugWindowHeight}));
        EXPECT_EQ(at(823, 300), kGameColour) << "the game's right edge is covered";
        EXPECT_NE(at(828, 300), kGameColour) << "the debug window is behind the game";
        EXPECT_TRUE(IsWindowActive()) << "the debug window took the keyboard";
        CloseDebugWindow();
        g_IsTestPlay = saved;
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// The debug window stays beside the game while F4 grows the game window; at rate 2 on this
// 1600-pixel screen (1280 pixels centred at x 160) the game moves left to make room beside it
// rather than be covered.
TEST_F(WindowKeysXvfb, DebugWindowFollowsTheGameWindowThroughF4) {
    XvfbServer server(1600, 1200);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        // A 320 x 240 game at rates 1, 2, 3 and a 640 x 480 one at rates 1 and 2, in the middle
        // of 1600 x 1200: each time the debug window 2 pixels beside the game, at its top (left of
        // it where the grown game reached the screen's right edge).
        const struct { int width, height, rates; } games[] = {{320, 240, 3}, {640, 480, 2}};
        for (const auto& g : games) {
            StartSmallGame(g.width, g.height);
            const int saved = g_IsTestPlay;
            g_IsTestPlay = 1;
            g_MonitorRect = ScreenRect{};
            Settle();
            OpenDebugWindow();
            ASSERT_EQ(g_DebugWindowOpen, 1);
            for (int rate = 1; rate <= g.rates; ++rate) {
                if (rate > 1) StepWindowSize();
                auto besideGame = [&] {
                    const ScreenRect game = GetMainWindowRect(), side = GetSideWindowRect();
                    const bool right = side.left == game.right + 2, left = side.right + 2 == game.left;
                    return game.right - game.left == rate * g.width && (right || left) && side.top == game.top &&
                           side.left >= 0 && side.right <= 1600;
                };
                WaitUntil(
                    [&] {
                        Settle();
                        return besideGame();
                    },
                    "the debug window settling beside the game", 20);
                EXPECT_TRUE(besideGame())
                    << g.width << " at rate " << rate << ": game " << GetMainWindowRect().left << " to "
                    << GetMainWindowRect().right << ", debug window at " << GetSideWindowRect().left;
            }
            CloseDebugWindow();
            g_IsTestPlay = saved;
            StopGame();
        }
    });
    EXPECT_TRUE(run.passed) << run.report;
}

TEST_F(WindowKeysXvfb, F2CopiesTheHighlightedChoiceWhenTheSettingsAllow) {
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        StartSmallGame();
        g_CoreState.runtime.choice.texts[1] =
            "Yes, \x01\x03\x05\x07"
            "go";  // a display code inside
        g_CoreState.runtime.choice.result = 1;
        const struct {
            const char* what;
            int use, f2;
            bool copies;
        } cases[] = {
            {"both on", 1, 1, true},
            {"ClipBoard_Use=0", 0, 1, false},
            {"SelectedText_to_ClipBoard_F2=0", 1, 0, false},
        };
        for (const auto& c : cases) {
            ASSERT_TRUE(SetClipboardText("before"));
            g_ClipboardEnabled = c.use;
            g_SelectedTextToClipboardF2 = c.f2;
            CopyShownTextToClipboard();
            EXPECT_EQ(GetClipboardText(), c.copies ? "Yes, go" : "before") << c.what;
        }
        // No choice open and no string picture under the cursor: the clipboard stays.
        g_ClipboardEnabled = g_SelectedTextToClipboardF2 = 1;
        g_CoreState.runtime.choice.result = -1;
        ASSERT_TRUE(SetClipboardText("before"));
        CopyShownTextToClipboard();
        EXPECT_EQ(GetClipboardText(), "before");
        // An empty text leaves it as it was too.
        g_CoreState.runtime.choice.result = 2;
        CopyShownTextToClipboard();
        EXPECT_EQ(GetClipboardText(), "before");
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// The key that answers the screenshot notice, pressed once its wait has begun.
int noticeAnswerKey = 0;
void AnswerNotice() {
    if (noticeAnswerKey != 0) InjectKeyEvent(std::exchange(noticeAnswerKey, 0), true);
}

// In a window someone can answer, the screenshot notice waits: Esc gives the title back, and a
// held F12 is passed on to the keys, which reset the game.
TEST_F(WindowKeysXvfb, ScreenshotNoticeWaitsForAnAnswer) {
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TempFolder folder;
    const std::string gameFolder = folder.path().string() + "/";
    const WindowedRun run = server.RunWindowed([&] {
        StartSmallGame();
        g_ExeFolder = gameFolder;
        g_ScreenShotEnabled = g_F12ResetEnabled = 1;
        const struct {
            int answer;
            SceneState scene;
            int titleMode;
        } cases[] = {{kEscape, SceneState::Run, -10}, {kF12, SceneState::Reset, 0}};
        for (const auto& c : cases) {
            g_CoreState.runtime.request.scene = SceneState::Run;
            g_CoreState.runtime.windowTitleMode = 0;
            g_CoreState.inputState = InputStateRecord();
            Settle();
            InjectKeyEvent(kPrintScreen, true);
            ProcessMessages();
            UpdateInput();
            InjectKeyEvent(kPrintScreen, false);
            noticeAnswerKey = c.answer;
            g_TestSavedNoticeWaits = AnswerNotice;
            HandleFunctionKeys();
            g_TestSavedNoticeWaits = nullptr;
            EXPECT_EQ(noticeAnswerKey, 0) << "the notice did not wait: " << c.answer;
            InjectKeyEvent(c.answer, false);
            EXPECT_EQ(g_CoreState.runtime.request.scene, c.scene) << c.answer;
            EXPECT_EQ(g_CoreState.runtime.windowTitleMode, c.titleMode) << c.answer;
        }
        int screenshots = 0;
        for (const auto& entry : std::filesystem::directory_iterator(gameFolder))
            screenshots += entry.path().filename().string().rfind("ScreenShot_", 0) == 0 ? 1 : 0;
        EXPECT_GE(screenshots, 1);
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// Notices opened, counted at the first step of each one's wait (a nested notice is opened
// before its opener's wait takes a second step). Past a few, PrintScreen is let go, so that a
// nest unwinds instead of running out of stack.
int noticesOpened = 0;
void CountNoticeAndStopANest() {
    if (++noticesOpened == 4) InjectKeyEvent(kPrintScreen, false);
}

// PrintScreen held with F12 or F11: the frame's keys take one screenshot, whose notice passes the
// held function key on without a screenshot of its own; a report's wait passes it on without any.
// The function key acts in both.
TEST_F(WindowKeysXvfb, HeldPrintScreenNestsNoNoticeInAWait) {
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TempFolder folder;
    const std::string gameFolder = folder.path().string() + "/";
    const WindowedRun run = server.RunWindowed([&] {
        StartSmallGame();
        g_ExeFolder = gameFolder;
        g_ScreenShotEnabled = g_F12ResetEnabled = 1;
        // clang-format off
        const struct {
            const char* what;
            int functionKey;
            bool fromReport;
            int notices;
        } cases[] = {
            {"F12 in the frame",  kF12, false, 1},
            {"F12 in a report",   kF12, true,  0},
            {"F11 in the frame",  kF11, false, 1},
            {"F11 in a report",   kF11, true,  0},
        };
        // clang-format on
        for (const auto& c : cases) {
            g_CoreState.runtime = Game_Runtime();  // the last case's reset undone
            g_CoreState.runtime.request.scene = SceneState::Run;
            g_CoreState.inputState = InputStateRecord();
            InjectKeyEvent(kPrintScreen, true);
            InjectKeyEvent(c.functionKey, true);
            Settle();
            // The report's wait reads the keys itself, and so meets the press.
            if (!c.fromReport) UpdateInput();
            noticesOpened = 0;
            g_TestSavedNoticeWaits = CountNoticeAndStopANest;
            if (c.fromReport) ShowErrorBox(false, "a report", "", "");
            else HandleFunctionKeys();
            g_TestSavedNoticeWaits = nullptr;
            InjectKeyEvent(kPrintScreen, false);
            InjectKeyEvent(c.functionKey, false);
            Settle();
            UpdateInput();
            EXPECT_EQ(noticesOpened, c.notices) << c.what;
            if (c.functionKey == kF12) {
                EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Reset) << c.what;
            }
        }
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

}  // namespace
