/*
 * Presses F5, F8, F12 and PrintScreen through injected key events and checks what the function-key
 * handler leaves in the global state, on the screen, in the log and in the game folder. The
 * fixture gives each press a known start, because the handler works on globals that outlive a
 * test. Its key helper runs message processing, input update and handler in that order, so a key
 * counts only once it has been read. The last test needs no window: it checks the screenshot file
 * name for fixed times.
 */
#include "devtools/function_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "i18n/message_dictionary.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "interpreter/system_values.h"
#include "devtools/saved_notice.h"
#include "tests/support/key_codes.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_window.h"

namespace {

// A started window, a running scene, the game's option bytes and "Game.ini" at their defaults.
class FunctionKeys : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTestWindow());
        g_GameInfo.SetDefaults();
        g_CoreState.runtime = Game_Runtime();
        g_CoreState.runtime.request.scene = SceneState::Run;
        ApplyFrameSkip(0);
        g_CoreState.inputState = InputStateRecord();
        g_ScreenShotEnabled = g_F12ResetEnabled = 1;
        g_IsTestPlay = 0;
        savedExeFolder_ = g_ExeFolder;
        // Screenshots land in the fixture's own temp folder, so the files counted later come from
        // this test alone.
        g_ExeFolder = folder_.path().string() + "/";
    }
    // Puts back the globals a press can change, such as the frame skip and the reset history, so
    // that the next test in the process does not inherit them.
    void TearDown() override {
        g_ExeFolder = savedExeFolder_;
        g_CoreState.inputState = InputStateRecord();
        ApplyFrameSkip(0);
        g_ResetHistory = 0;
        g_CoreState.runtime = Game_Runtime();
        EndTestWindow();
    }
    // One frame in which `key` goes down: the key is read as the game reads it, then handled.
    void Press(int key) {
        // An ASSERT in this helper leaves only the helper; the calling test runs on. The release
        // below is read too, without the handler, so that the next press of the same key is a new
        // one.
        ASSERT_TRUE(InjectKeyEvent(key, true));
        ProcessMessages();
        UpdateInput();
        HandleFunctionKeys();
        ASSERT_TRUE(InjectKeyEvent(key, false));
        ProcessMessages();
        UpdateInput();
    }
    // The directory order is unspecified, so callers rely on the result only when it holds one
    // file or none.
    std::vector<std::filesystem::path> Screenshots() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            if (entry.path().filename().string().rfind("ScreenShot_", 0) == 0) found.push_back(entry.path());
        return found;
    }
    TempFolder folder_;
    std::string savedExeFolder_;
};

TEST_F(FunctionKeys, F5CyclesFrameSkipUnlessTheGameForbidsIt) {
    const struct {
        int skip;
        float factor;
    } cycle[] = {{1, 0.5f}, {2, 0.25f}, {0, 1.0f}, {1, 0.5f}};
    // The setting runs 0, 1, 2 and back to 0, and each step up halves the speed factor. The fourth
    // press shows that the cycle goes on after the wrap and leaves the setting at 1. The factors
    // are exact in binary, so comparing them for equality works.
    for (const auto& step : cycle) {
        Press(kF5);
        EXPECT_EQ(g_CoreState.systemState.frameSkipSetting, step.skip);
        EXPECT_EQ(g_FrameSkip, step.skip) << "the value Game.ini keeps";
        EXPECT_EQ(g_CoreState.systemState.gameSpeedFactor, step.factor);
    }
    g_GameInfo.Options[23] = 0;
    Press(kF5);
    EXPECT_EQ(g_CoreState.systemState.frameSkipSetting, 1);
    // An inactive window reads no function key.
    g_GameInfo.Options[23] = 1;
    // Option 23 is on again, so only the lost focus can hold the setting at 1; a press that got
    // through would make it 2.
    ASSERT_TRUE(InjectFocusEvent(false));
    ProcessMessages();
    Press(kF5);
    EXPECT_EQ(g_CoreState.systemState.frameSkipSetting, 1);
}

TEST_F(FunctionKeys, F8SwapsTheTitleFormsAndF12ResetsUnlessSwitchedOff) {
    g_CoreState.runtime.windowTitleMode = 0;
    Press(kF8);
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, 1);
    Press(kF8);
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, 0);

    const struct {
        const char* what;
        int iniFlag, option;
        bool resets;
    } cases[] = {
        {"allowed", 1, 1, true},
        {"F12_Reset=0", 0, 1, false},
        {"option byte 26 off", 1, 0, false},
    };
    // The first case leaves the scene at Reset and the history at 1, so each case starts them
    // afresh. Both switches must be on for a reset: either one at 0 keeps the scene at Run.
    for (const auto& c : cases) {
        g_CoreState.runtime.request.scene = SceneState::Run;
        g_CoreState.runtime.reloadMark = false;
        g_ResetHistory = 0;
        g_F12ResetEnabled = c.iniFlag;
        g_GameInfo.Options[26] = static_cast<uint8_t>(c.option);
        Press(kF12);
        EXPECT_EQ(g_CoreState.runtime.request.scene, c.resets ? SceneState::Reset : SceneState::Run) << c.what;
        EXPECT_EQ(g_ResetHistory, c.resets ? 1 : 0) << c.what;
        EXPECT_EQ(g_CoreState.runtime.reloadMark, c.resets) << c.what;
    }
}

// Headless nobody can answer the notice: steps of its wait, each answered with Esc so that a
// wait there ends instead of hanging the test.
int headlessNoticeWaits = 0;
void CountHeadlessNoticeWait() {
    // The counter is 0 only at the first step, so Escape is injected once and later steps just
    // count.
    if (headlessNoticeWaits++ == 0) InjectKeyEvent(kEscape, true);
}

// The screenshot is the last drawn frame, written whole; the notice is drawn over the screen only
// after the file was written, and headless it leaves the game to its next frame at once.
TEST_F(FunctionKeys, PrintScreenWritesTheLastFrame) {
    ClearDrawTarget(0x203040);
    DrawBox(10, 20, 200, 120, 0xFF8000, true);
    const int frame = CreateDrawScreen(640, 480, false);
    // The frame is copied before the key press, since the notice changes the back screen
    // afterwards.
    ASSERT_EQ(CaptureDrawTarget(0, 0, 640, 480, frame), 0);
    const std::vector<uint32_t> expected = GetImagePixels(frame);
    headlessNoticeWaits = 0;
    g_TestSavedNoticeWaits = CountHeadlessNoticeWait;
    Press(kPrintScreen);
    g_TestSavedNoticeWaits = nullptr;
    EXPECT_EQ(headlessNoticeWaits, 0) << "the notice waited for an answer nobody can give";
    const std::vector<std::filesystem::path> files = Screenshots();
    ASSERT_EQ(files.size(), 1u);
    const int saved = LoadImageFile(files[0].string());
    ASSERT_NE(saved, -1);
    EXPECT_EQ(GetImagePixels(saved), expected);
    EXPECT_NE(GetImagePixels(GetBackScreen()), expected) << "the notice stands over the screen";
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, -10);

    // Switched off by Game.ini or by the game: nothing is written.
    std::filesystem::remove(files[0]);
    // One switch is off per round: first the ini flag with option 27 on, then the reverse. Each
    // alone must stop the screenshot.
    for (int off = 0; off < 2; ++off) {
        g_ScreenShotEnabled = off == 0 ? 0 : 1;
        g_GameInfo.Options[27] = off == 1 ? 0 : 1;
        Press(kPrintScreen);
        EXPECT_TRUE(Screenshots().empty()) << off;
    }
}

TEST_F(FunctionKeys, UnwritableScreenshotShowsNoNotice) {
    g_ExeFolder = (folder_.path() / "missing" / "").string();
    ClearDrawTarget(0x203040);
    const std::vector<uint32_t> before = GetImagePixels(GetBackScreen());
    // Starting from 0 makes the -10 below a result of this press.
    g_CoreState.runtime.windowTitleMode = 0;
    Press(kPrintScreen);
    EXPECT_EQ(GetImagePixels(GetBackScreen()), before) << "no notice for a file that is not there";
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, -10) << "the title comes back at once";
}

// Test play logs the failure in the interface language, one line each.
TEST_F(FunctionKeys, UnwritableScreenshotIsLoggedInTheInterfaceLanguage) {
    g_ExeFolder = (folder_.path() / "missing" / "").string();
    SetLogFolder(folder_.path().string());
    SetLogEnabled(true);
    const int savedLanguage = g_UiLanguage;
    for (const int language : {0, 1}) {
        g_UiLanguage = language;
        Press(kPrintScreen);
    }
    // Restored before the checks, because a failing ASSERT would leave the test early.
    g_UiLanguage = savedLanguage;
    SetLogEnabled(false);
    const std::string log = ReadFileText(folder_.path() / "Log.txt");
    // The leading newline makes the match start at the end of the Japanese line, so the text
    // before it is that line without its line break.
    const size_t english = log.find("\nScreenshot ScreenShot_");
    ASSERT_NE(english, std::string::npos) << log;
    EXPECT_EQ(log.rfind("スクリーンショット ScreenShot_", 0), 0u) << log;
    EXPECT_TRUE(log.substr(0, english).ends_with(".png を書き込めませんでした")) << log;
    EXPECT_TRUE(log.ends_with(".png could not be written\n")) << log;
}

TEST(ScreenshotFileNameTest, LocalTimeFields) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0: month 0 with day 2 gives "0102", and month 11
    // with day 31 gives "1231".
    t.tm_year = 2024 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(ScreenshotFileName(t), "ScreenShot_2024_0102_03_04_05.png");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    EXPECT_EQ(ScreenshotFileName(t), "ScreenShot_2024_1231_23_04_05.png");
}

}  // namespace
