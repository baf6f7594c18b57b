// F4, F11, the game's window size and the clipboard in a real X window of a private Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <string>

#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/window_hooks.h"
#include "data/game_info.h"
#include "devtools/clipboard_copy.h"
#include "devtools/function_keys.h"
#include "game/service_ports.h"
#include "interpreter/game_variables.h"
#include "platform/clipboard.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

// A 320 x 240 game in a window on a 1024 x 768 screen.
void StartSmallGame() {
    PlatformScreenSettings() = ScreenModeSettings{};
    PlatformScreenSettings().width = 320;
    PlatformScreenSettings().height = 240;
    ASSERT_EQ(StartPlatform(), 0);
    ASSERT_EQ(StartGraphics(320, 240), 0);
    ASSERT_FALSE(IsHeadless()) << "SDL did not open an X window";
    ScreenWidth = 320;
    ScreenHeight = 240;
    WindowMode = 1;
    WindowMaximized = 0;
    SetWindowCommandHook(WindowMessageHook);
    g_GameInfo.SetDefaults();
    g_Runtime = Game_Runtime();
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
        saved_[0] = ScreenWidth, saved_[1] = ScreenHeight, saved_[2] = WindowMode;
    }
    void TearDown() override {
        ScreenWidth = saved_[0], ScreenHeight = saved_[1], WindowMode = saved_[2];
        PlatformScreenSettings() = ScreenModeSettings{};
    }
    int saved_[3] = {};
};

TEST_F(WindowKeysXvfb, F4GrowsByWholeRatesThenMaximisesThenReturns) {
    XvfbServer server(1024, 768);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        StartSmallGame();
        // 2.01 and 3.01 times the game fit 1024 x 768; 4.01 times does not.
        const double rates[] = {2.0, 3.0};
        for (double rate : rates) {
            StepWindowSize();
            Settle();
            EXPECT_DOUBLE_EQ(GetWindowSizeRate(), rate);
            EXPECT_TRUE(IsWindowFramed());
            EXPECT_EQ(WindowMaximized, 0);
        }
        StepWindowSize();
        Settle();
        EXPECT_EQ(WindowMaximized, 1);
        EXPECT_FALSE(IsWindowFramed()) << "maximised without a frame";
        StepWindowSize();
        Settle();
        EXPECT_EQ(WindowMaximized, 0);
        EXPECT_TRUE(IsWindowFramed());
        EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 1.0);

        // In full screen F4 only sets the rate and keeps the mode.
        WindowMode = 0;
        StepWindowSize();
        EXPECT_EQ(WindowMode, 0);
        WindowMode = 1;

        // The game's window size (system value 137) takes the same way, and the notice shows it.
        InstallServicePorts();
        g_Variables.SetSystemValue(137, 200);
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
        EXPECT_EQ(WindowMaximized, 1);
        EXPECT_FALSE(IsWindowFramed());
        EXPECT_EQ(WindowMode, 1);
        ToggleFullScreen();
        Settle();
        EXPECT_EQ(WindowMaximized, 0);
        EXPECT_TRUE(IsWindowFramed());
        EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 1.0);
        // From true full screen: the framed window at rate 1.
        ASSERT_EQ(SetWindowed(false), 0);
        WindowMode = 0;
        ToggleFullScreen();
        Settle();
        EXPECT_TRUE(IsWindowed());
        EXPECT_EQ(WindowMode, 1);
        EXPECT_TRUE(IsWindowFramed());
        EXPECT_DOUBLE_EQ(GetWindowSizeRate(), 1.0);
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

TEST_F(WindowKeysXvfb, F2CopiesTheHighlightedChoiceWhenTheSettingsAllow) {
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        StartSmallGame();
        g_Runtime.choiceTexts[1] = "Yes, \x01\x03\x05\x07" "go";  // a display code inside
        g_Runtime.choiceResult = 1;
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
            ClipboardEnabled = c.use;
            SelectedTextToClipboardF2 = c.f2;
            CopyShownTextToClipboard();
            EXPECT_EQ(GetClipboardText(), c.copies ? "Yes, go" : "before") << c.what;
        }
        // No choice open and no string picture under the cursor: the clipboard stays.
        ClipboardEnabled = SelectedTextToClipboardF2 = 1;
        g_Runtime.choiceResult = -1;
        ASSERT_TRUE(SetClipboardText("before"));
        CopyShownTextToClipboard();
        EXPECT_EQ(GetClipboardText(), "before");
        // An empty text leaves it as it was too.
        g_Runtime.choiceResult = 2;
        CopyShownTextToClipboard();
        EXPECT_EQ(GetClipboardText(), "before");
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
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
        ExeFolder = gameFolder;
        ScreenShotEnabled = F12ResetEnabled = 1;
        constexpr int kEscape = 1, kF12 = 88, kPrintScreen = 183;
        const struct {
            int answer;
            int scene, titleMode;
        } cases[] = {{kEscape, 1, -10}, {kF12, 0, 0}};
        for (const auto& c : cases) {
            g_Runtime.scene = 1;
            g_Runtime.windowTitleMode = 0;
            ResetInputState();
            Settle();
            InjectKeyEvent(kPrintScreen, true);
            ProcessMessages();
            UpdateInput();
            InjectKeyEvent(kPrintScreen, false);
            std::thread answer([key = c.answer] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                InjectKeyEvent(key, true);
            });
            HandleFunctionKeys();
            answer.join();
            InjectKeyEvent(c.answer, false);
            EXPECT_EQ(g_Runtime.scene, c.scene) << c.answer;
            EXPECT_EQ(g_Runtime.windowTitleMode, c.titleMode) << c.answer;
        }
        int screenshots = 0;
        for (const auto& entry : std::filesystem::directory_iterator(gameFolder))
            screenshots += entry.path().filename().string().rfind("ScreenShot_", 0) == 0 ? 1 : 0;
        EXPECT_GE(screenshots, 1);
        StopGame();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

}  // namespace
