#include "devtools/debug_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/side_window.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/game_runtime.h"
#include "core/process_settings.h"
#include "core/text_conversion.h"
#include "core/window_hooks.h"
#include "tools/gamedata/game_writer.h"
#include "tests/support/game_fixture.h"
#include "tests/support/key_codes.h"
#include "tests/support/reference_image.h"
#include "tests/support/run_player.h"
#include "tests/support/temp_folder.h"

namespace {

// The dummy video driver's one display.
constexpr ScreenRect kDummyDisplay{0, 0, 1024, 768};

class DebugWindow : public testing::Test {
protected:
    void SetUp() override {
        g_UiLanguage = 1;
        Start(640, 480);
    }
    void TearDown() override {
        g_UiLanguage = 1;
        CloseDebugWindow();
        g_DebugText.clear();
        g_MonitorRect = ScreenRect{};
        ShutdownGraphics();
        ShutdownPlatform();
        PlatformScreenSettings() = ScreenModeSettings{};
        g_KeepRunningInactive = 0;
    }
    void Start(int width, int height) {
        PlatformScreenSettings() = ScreenModeSettings{};
        PlatformScreenSettings().width = width;
        PlatformScreenSettings().height = height;
        ASSERT_EQ(StartPlatform(), 0);
        g_MonitorRect = kDummyDisplay;
        SetGameCharset(0);
    }
    std::vector<uint32_t> Shown() {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels = GetSideWindowPixels(width, height);
        EXPECT_EQ(width, kDebugWindowWidth);
        EXPECT_EQ(height, kDebugWindowHeight);
        return pixels;
    }
    void Pump() {
        for (int i = 0; i < 3; ++i) ProcessMessages();
    }
};

TEST(DebugTextTailTest, ShowsTheLast2000BytesUpToTheFirstNul) {
    SetGameCharset(0);
    const std::string line = "0123456789abcdefghi\r\n";  // 21 bytes
    std::string long_;
    for (int i = 0; i < 120; ++i) long_ += line;  // 2520 bytes
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"short text whole", "abc\r\ndef", "abc\r\ndef"},
        {"exactly 2000 bytes whole", std::string(2000, 'x'), std::string(2000, 'x')},
        {"longer: its tail", long_, long_.substr(520)},
        {"ends at a NUL", std::string("abc\0def", 7), "abc"},
        {"backslash code restored",
         "C:\x01\x02\x01"
         "dir",
         "C:\\dir"},
        // Shift-JIS あい: the game's code page becomes UTF-8.
        {"game code page", "\x82\xA0\x82\xA2", "あい"},
    };
    for (const Case& c : cases) EXPECT_EQ(DebugTextTail(c.text), c.shown) << c.what;

    // A cut through a double-byte character leaves a stray trail byte; the rest still shows.
    std::string cut = std::string(1999, 'a');
    cut = "\x82" + std::string("\xA0") + cut.substr(0, 1998) + "\x82\xA2";
    ASSERT_EQ(cut.size(), 2002u);
    const std::string tail = DebugTextTail(cut);
    EXPECT_NE(tail.find("い"), std::string::npos);
    EXPECT_TRUE(IsValidUtf8(tail.c_str()));
}

// Right of the game where the monitor has room, else left of it, else right of the game moved
// left just enough; only where the two cannot stand side by side does it cover the game.
TEST(DebugWindowPlaceTest, BesideTheGameWhereTheMonitorHasRoom) {
    const ScreenRect monitor{0, 0, 1600, 1200};
    const struct {
        const char* what;
        ScreenRect game;
        DebugWindowPlace place;
    } cases[] = {
        {"room on the right", {480, 360, 1120, 840}, {1122, 360, 0}},
        {"exactly room on the right", {100, 10, 1400, 500}, {1402, 10, 0}},
        {"room on the left only", {300, 50, 1500, 650}, {100, 50, 0}},
        {"rate 2 of a 640-pixel game, centred", {160, 120, 1440, 1080}, {1402, 120, -40}},
        {"the two just fit", {100, 0, 1500, 900}, {1402, 0, -100}},
        {"too wide for both: over the game", {100, 0, 1501, 900}, {1400, 0, 0}},
        {"maximised", {0, 0, 1600, 1200}, {1400, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceDebugWindow(c.game, monitor), c.place) << c.what;
    // A second monitor to the right: its own edges count.
    EXPECT_EQ(PlaceDebugWindow({1760, 120, 3040, 1080}, {1600, 0, 3200, 1200}), (DebugWindowPlace{3002, 120, -40}));
}

TEST_F(DebugWindow, OpeningEmptiesTheTextAndPlacesTheWindowBesideTheGame) {
    // A 640 x 480 window centred on the 1024 x 768 display ends at x 832, where 198 pixels and
    // the gap do not fit: the game moves 8 pixels left and the window stands right of it.
    g_DebugText = "written before the window opened\r\n";
    OpenDebugWindow();
    EXPECT_EQ(g_DebugWindowOpen, 1);
    EXPECT_EQ(g_DebugTextChanged, 1);
    EXPECT_EQ(g_DebugText, "");
    ASSERT_TRUE(IsSideWindowOpen());
    EXPECT_EQ(GetSideWindowTitle(), "Debug Window");
    const ScreenRect game = GetMainWindowRect();
    EXPECT_EQ(game, (ScreenRect{184, 144, 824, 624}));
    EXPECT_EQ(GetSideWindowRect(), (ScreenRect{826, 144, 826 + kDebugWindowWidth, 144 + kDebugWindowHeight}));

    // Opened again, it is the one window, placed again.
    g_MonitorRect = ScreenRect{};  // a display named by Game.ini: the game window's display serves
    OpenDebugWindow();
    EXPECT_EQ(GetSideWindowRect().left, 826);
    EXPECT_EQ(GetMainWindowRect().left, 184);

    // A smaller game window leaves room: 2 pixels right of it.
    CloseDebugWindow();
    ShutdownPlatform();
    Start(320, 240);
    OpenDebugWindow();
    EXPECT_EQ(GetSideWindowRect().left, GetMainWindowRect().right + 2);
    EXPECT_EQ(GetSideWindowRect().top, GetMainWindowRect().top);
}

// Every label fits its box in either language: its ink ends short of the box's inner edges,
// which a label cut off runs into.
TEST_F(DebugWindow, EveryLabelFitsInBothLanguages) {
    for (const int language : {0, 1}) {
        g_UiLanguage = language;
        OpenDebugWindow();
        Pump();
        const std::vector<uint32_t> shown = Shown();
        for (const DebugWindowBox& box : {kDebugHintBox, kDebugSaveButtonBox}) {
            int firstInk = kDebugWindowWidth, lastInk = -1;
            for (int y = box.y1 + 1; y < box.y2 - 1; ++y) {
                for (int x = box.x1 + 1; x < box.x2 - 1; ++x) {
                    if (((shown[y * kDebugWindowWidth + x] >> 8) & 0xFF) >= 0x80) continue;  // not the black text
                    firstInk = std::min(firstInk, x);
                    lastInk = std::max(lastInk, x);
                }
            }
            EXPECT_GT(firstInk, box.x1 + 1) << "language " << language << ", box at x " << box.x1;
            EXPECT_LT(lastInk, box.x2 - 2) << "language " << language << ", box at x " << box.x1;
            EXPECT_GE(lastInk, firstInk + 20) << "language " << language << ", box at x " << box.x1;
        }
        CloseDebugWindow();
    }
}

TEST_F(DebugWindow, ShowsTheTailScrolledToItsLastLineAsStored) {
    OpenDebugWindow();
    Pump();
    const std::vector<uint32_t> empty = Shown();
    for (int i = 1; i <= 60; ++i) {
        g_DebugText += Utf8ToGameText("行 " + std::to_string(i) + " ValWatch=> 12 = テスト\tタブ");
        if (i == 58) g_DebugText += " and a line far wider than the window's text view";
        g_DebugText += "\r\n";
    }
    g_DebugTextChanged = 1;
    RefreshDebugWindow();
    EXPECT_EQ(g_DebugTextChanged, 0);
    const std::vector<uint32_t> shown = Shown();
    EXPECT_NE(shown, empty);

    int image = CreateImage(kDebugWindowWidth, kDebugWindowHeight);
    for (int y = 0; y < kDebugWindowHeight; ++y)
        for (int x = 0; x < kDebugWindowWidth; ++x) SetImagePixel(image, x, y, shown[y * kDebugWindowWidth + x]);
    ASSERT_NO_FATAL_FAILURE(ExpectImageMatchesReference(image, "devtools/reference/debug_window.png"));
    DeleteImage(image);

    // The scroll keys move the view and stay out of the game's input; End is back at the tail.
    ASSERT_TRUE(InjectSideWindowKey(SideWindowKey::Home));
    Pump();
    EXPECT_NE(Shown(), shown);
    EXPECT_FALSE(IsKeyHeld(199));
    ASSERT_TRUE(InjectSideWindowKey(SideWindowKey::End));
    Pump();
    EXPECT_EQ(Shown(), shown);
    ASSERT_TRUE(InjectSideWindowWheel(0, 2));
    Pump();
    EXPECT_NE(Shown(), shown);

    // A game reset deletes every image; the window draws again all the same.
    DeleteAllImages();
    RefreshDebugWindow();
    EXPECT_EQ(Shown(), shown);
}

TEST_F(DebugWindow, CloseBoxAndCloseCallLeaveItClosed) {
    OpenDebugWindow();
    ASSERT_TRUE(InjectSideWindowClose());
    Pump();
    EXPECT_EQ(g_DebugWindowOpen, 0);
    EXPECT_FALSE(IsSideWindowOpen());
    EXPECT_FALSE(IsWindowClosing()) << "closing the debug window does not end the game";

    OpenDebugWindow();
    CloseDebugWindow();
    EXPECT_EQ(g_DebugWindowOpen, 0);
    EXPECT_FALSE(IsSideWindowOpen());
    // Closed, a refresh only clears the flag.
    g_DebugTextChanged = 1;
    RefreshDebugWindow();
    EXPECT_EQ(g_DebugTextChanged, 0);
}

TEST_F(DebugWindow, SaveButtonWritesTheWholeLogAndKeepsTheGameSetting) {
    TempFolder folder;
    const std::string savedExeFolder = g_ExeFolder;
    g_ExeFolder = folder.path().string() + "/";
    g_KeepRunningInactive = 0;
    SetKeepRunningInactive(false);
    OpenDebugWindow();
    g_DebugText = std::string(3000, 'x') +
                  "\r\nC:\x01\x02\x01"
                  "dir\nlast";
    // The notice is shown over the game screen while the game runs.
    g_CoreState.runtime.request.scene = SceneState::Run;
    ClearDrawTarget(0x5CAD4B);
    const std::vector<uint32_t> gameScreen = GetImagePixels(GetBackScreen());
    const std::string debugText = g_DebugText;
    testing::internal::CaptureStderr();
    // A click beside the button does nothing.
    ASSERT_TRUE(InjectSideWindowClick(kDebugSaveButtonBox.x1 - 3, kDebugSaveButtonBox.y1 + 5));
    Pump();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "DebugLog.txt"));
    // A log that a game shipped as a link to a file of the user's is replaced, never written through.
    TempFolder outside;
    WriteFileText(outside.path() / "diary.txt", "private");
    std::filesystem::create_symlink(outside.path() / "diary.txt", folder.path() / "DebugLog.txt");
    ASSERT_TRUE(InjectSideWindowClick((kDebugSaveButtonBox.x1 + kDebugSaveButtonBox.x2) / 2,
                                      (kDebugSaveButtonBox.y1 + kDebugSaveButtonBox.y2) / 2));
    // In a window the notice waits for an answer, as the screenshot's does: the cancel key is
    // queued behind the click.
    if (!IsHeadless()) {
        ASSERT_TRUE(InjectKeyEvent(kEscape, true));
    }
    Pump();
    if (!IsHeadless()) {
        ASSERT_TRUE(InjectKeyEvent(kEscape, false));
    }
    Pump();
    testing::internal::GetCapturedStderr();
    g_ExeFolder = savedExeFolder;
    EXPECT_EQ(ReadFileText(folder.path() / "DebugLog.txt"), std::string(3000, 'x') + "\r\nC:\\dir\r\nlast");
    EXPECT_EQ(ReadFileText(outside.path() / "diary.txt"), "private");
    // A saved log is no error: shown as saved, neither logged as an error nor placed in the events.
    ASSERT_NO_FATAL_FAILURE(ExpectImageMatchesReference(GetBackScreen(), "devtools/reference/debug_log_saved.png"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Game_ErrorLog.txt"));
    EXPECT_EQ(g_DebugText, debugText);
    EXPECT_FALSE(PlatformScreenSettings().keepRunningInactive) << "the game's own setting is back";

    // An unwritable log is reported as such, never as saved.
    ClearDrawTarget(0x5CAD4B);
    TempFolder blocked;
    std::filesystem::create_directory(blocked.path() / "DebugLog.txt");
    g_ExeFolder = blocked.path().string() + "/";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(InjectSideWindowClick(kDebugSaveButtonBox.x1 + 5, kDebugSaveButtonBox.y1 + 5));
    Pump();
    const std::string failed = testing::internal::GetCapturedStderr();
    g_ExeFolder = savedExeFolder;
    EXPECT_NE(failed.find(TranslateMessageUtf8(L"書き込みエラー")), std::string::npos) << failed;
    EXPECT_EQ(GetImagePixels(GetBackScreen()), gameScreen) << "no notice of a saved log";
    g_CoreState.runtime.request.scene = SceneState::Reset;
}

TEST_F(DebugWindow, HookFollowsMaximiseAndRestore) {
    SetWindowCommandHook(WindowMessageHook);
    g_WindowMaximized = 0;
    SendWindowCommand(WindowCommand::Maximize);
    EXPECT_EQ(g_WindowMaximized, 1);
    ProcessMessages();
    SendWindowCommand(WindowCommand::Restore);
    EXPECT_EQ(g_WindowMaximized, 0);
    SetWindowCommandHook(nullptr);
}

TEST(MonitorCollectorTest, KeepsOnlyWhatTheListHoldsAndAsksForMore) {
    ScreenRect rects[2];
    MonitorList list{rects, 0, 2};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(MonitorCollector(ScreenRect{i * 100, 0, i * 100 + 100, 50}, &list), 1);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(rects[1], (ScreenRect{100, 0, 200, 50}));

    PlatformScreenSettings() = ScreenModeSettings{};
    ASSERT_EQ(StartPlatform(), 0);
    g_MonitorRect = ScreenRect{};
    FindStartMonitor();
    EXPECT_EQ(g_MonitorRect, kDummyDisplay);
    g_MonitorRect = ScreenRect{};
    ShutdownPlatform();
}

// The real player in test play: the debug window opens at start only when asked, and goes at
// the end; the platform's log of test play records both.
TEST(DebugWindowPlayer, OpensOnRequestInTestPlay) {
    struct Case {
        std::vector<std::string> tokens;
        bool opens;
    };
    const Case cases[] = {
        {{"Test_Of_Main", "Use_Debug_Window"}, true},
        {{"Test_Of_Main"}, false},
    };
    for (const Case& c : cases) {
        TempFolder game;
        GameDescription description = IdleGame();
        description.info.Options[20] = 0;  // the window's title in the game's own language
        ASSERT_TRUE(WriteGame(game.path().string(), description));
        PlayerOptions options;
        options.tokens = c.tokens;
        const std::filesystem::path ini = game.path() / "Game.ini";
        options.closeWhen = [ini](const std::string&) {
            return ReadFileText(ini).find("Start=0") != std::string::npos;
        };
        PlayerRun run = RunPlayer(game.path(), options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        const std::string log = ReadFileText(game.path() / "Log.txt");
        const std::string title = std::string("Window \"デバッグウィンドウ\"");
        EXPECT_EQ(log.find(title + " placed at (826, 144), 198 x 479") != std::string::npos, c.opens) << log;
        EXPECT_EQ(log.find(title + " closed") != std::string::npos, c.opens) << log;
    }
}

}  // namespace
