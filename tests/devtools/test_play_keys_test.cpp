// The function keys that open test-play tools (F3 debug window, F7 picture list, F9 variable
// viewer and cursor lock), Shift+F11 in test play, and the Windows key's full-screen restore,
// each pressed as the game reads keys and handled by the function-key handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/debug_text.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "core/window_hooks.h"
#include "data/game_info.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "devtools/debug_window.h"
#include "devtools/function_keys.h"
#include "devtools/picture_detail_list.h"
#include "devtools/test_play_screen.h"
#include "devtools/variable_viewer.h"
#include "tests/support/key_codes.h"
#include "tests/support/test_window.h"

namespace {

// Each page a test-play screen shows, as pixels; the window is closed at once, which ends the screen.
std::vector<std::vector<uint32_t>> g_shownPages;
void KeepShownPage() {
    g_shownPages.push_back(GetImagePixels(GetBackScreen()));
    InjectWindowCloseEvent();
}

int g_screenReloads = 0;
void CountScreenReload() { ++g_screenReloads; }

class TestPlayKeys : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartTestWindow());
        g_GameInfo.SetDefaults();
        g_CoreState.runtime = Game_Runtime();
        g_CoreState.runtime.request.scene = SceneState::Run;
        g_CoreState.inputState = InputStateRecord();
        g_IsTestPlay = 1;
        g_WindowMode = 1;
        g_RestorePending = 0;
        g_shownPages.clear();
        g_screenReloads = 0;
        g_TestPlayPageShown = KeepShownPage;
        savedPorts_ = g_FunctionKeyPorts;
        g_FunctionKeyPorts.reloadScreenResources = CountScreenReload;
        g_ScreenState.pictureList = Game_PictureList();
        g_ScreenState.pictureList.pictures.resize(2);
    }
    void TearDown() override {
        if (g_DebugWindowOpen == 1) CloseDebugWindow();
        g_FunctionKeyPorts = savedPorts_;
        g_TestPlayPageShown = nullptr;
        g_IsTestPlay = 0;
        g_WindowMode = 1;
        g_RestorePending = 0;
        g_ScreenState.pictureList = Game_PictureList();
        g_CoreState.runtime = Game_Runtime();
        g_CoreState.inputState = InputStateRecord();
        EndTestWindow();
    }
    // The same game frame behind every screen.
    static void DrawGameFrame() {
        ClearDrawTarget(0x305070);
        DrawBox(100, 100, 400, 300, 0xE0C040, true);
    }
    // One frame in which `key` goes down (with `held` already down), read and handled as the
    // frame loop does.
    void Press(int key, int held = -1) {
        DrawGameFrame();
        if (held >= 0) {
            ASSERT_TRUE(InjectKeyEvent(held, true));
        }
        ASSERT_TRUE(InjectKeyEvent(key, true));
        ProcessMessages();
        UpdateInput();
        HandleFunctionKeys();
        ASSERT_TRUE(InjectKeyEvent(key, false));
        if (held >= 0) {
            ASSERT_TRUE(InjectKeyEvent(held, false));
        }
        ProcessMessages();
        UpdateInput();
        // The closed window ended the screen; the game goes on for the next key.
        g_CoreState.runtime.request.scene = SceneState::Run;
    }
    // The page a screen shows when called directly.
    std::vector<uint32_t> PageOf(void (*show)()) {
        DrawGameFrame();
        g_shownPages.clear();
        show();
        g_CoreState.runtime.request.scene = SceneState::Run;
        EXPECT_EQ(g_shownPages.size(), 1u);
        const std::vector<uint32_t> page = g_shownPages.empty() ? std::vector<uint32_t>() : g_shownPages[0];
        g_shownPages.clear();
        return page;
    }
    FunctionKeyPorts savedPorts_;
};

// F7 shows the picture list and F9 the variable viewer, only in test play; F3 opens and closes the
// debug window, only in test play.
TEST_F(TestPlayKeys, F3F7AndF9OpenTheirToolsOnlyInTestPlay) {
    const std::vector<uint32_t> pictureList = PageOf(ShowPictureDetailList);
    const std::vector<uint32_t> viewer = PageOf([] { ShowVariableViewer(true); });
    ASSERT_NE(pictureList, viewer);

    Press(kF7);
    ASSERT_EQ(g_shownPages.size(), 1u);
    EXPECT_TRUE(g_shownPages[0] == pictureList) << "F7 shows the picture list";
    g_shownPages.clear();
    Press(kF9);
    ASSERT_EQ(g_shownPages.size(), 1u);
    EXPECT_TRUE(g_shownPages[0] == viewer) << "F9 shows the variable viewer";
    g_shownPages.clear();

    EXPECT_EQ(g_DebugWindowOpen, 0);
    Press(kF3);
    EXPECT_EQ(g_DebugWindowOpen, 1);
    Press(kF3);
    EXPECT_EQ(g_DebugWindowOpen, 0);

    g_IsTestPlay = 0;
    for (int key : {kF3, kF7, kF9}) Press(key);
    EXPECT_EQ(g_shownPages.size(), 0u);
    EXPECT_EQ(g_DebugWindowOpen, 0);
}

// Where the game allows the cursor lock, F9 switches it and asks for the title to be rebuilt;
// in test play the variable viewer follows in the same press.
TEST_F(TestPlayKeys, F9SwitchesTheCursorLockWhereTheGameAllowsIt) {
    g_IsTestPlay = 0;
    g_CoreState.runtime.windowTitleMode = 0;
    Press(kF9);
    EXPECT_EQ(g_CoreState.runtime.cursorClipSetting, 1) << "the game did not allow the lock";
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, 0);

    g_CoreState.runtime.cursorClipAllowed = 1;
    Press(kF9);
    EXPECT_EQ(g_CoreState.runtime.cursorClipSetting, 0);
    EXPECT_EQ(g_CoreState.runtime.windowTitleMode, -10);
    g_CoreState.runtime.cursorClipAllowed = 1;
    Press(kF9);
    EXPECT_EQ(g_CoreState.runtime.cursorClipSetting, 1);
    EXPECT_EQ(g_shownPages.size(), 0u);

    g_IsTestPlay = 1;
    g_CoreState.runtime.cursorClipAllowed = 1;
    Press(kF9);
    EXPECT_EQ(g_CoreState.runtime.cursorClipSetting, 0);
    EXPECT_EQ(g_shownPages.size(), 1u);
}

// In test play F11 reads the edited data again; with Shift held it switches full screen instead,
// whatever the game's F11 switch says, and reads nothing.
TEST_F(TestPlayKeys, ShiftF11InTestPlaySwitchesFullScreenAndReloadsNothing) {
    g_GameInfo.Options[25] = 0;
    g_WindowMode = 0;
    Press(kF11, kLeftShift);
    EXPECT_EQ(g_WindowMode, 1) << "back to the window";
    EXPECT_EQ(g_screenReloads, 1);
    EXPECT_FALSE(g_CoreState.runtime.reloadMark) << "no data read again";
    EXPECT_EQ(g_CoreState.runtime.request.clearScreen, 0);
    EXPECT_EQ(g_CoreState.runtime.request.scene, SceneState::Run);

    // Outside test play the game's switch decides, and Shift changes nothing.
    g_IsTestPlay = 0;
    g_WindowMode = 0;
    Press(kF11, kLeftShift);
    EXPECT_EQ(g_WindowMode, 0);
    g_GameInfo.Options[25] = 1;
    Press(kF11);
    EXPECT_EQ(g_WindowMode, 1);
    EXPECT_EQ(g_screenReloads, 2);
}

// A Windows key marks the full-screen game for restoring; the restore happens at a later frame,
// once the window is active and still full screen.
TEST_F(TestPlayKeys, WindowsKeyRestoresTheFullScreenGameOnceItIsActiveAgain) {
    g_IsTestPlay = 0;
    g_WindowMode = 0;
    Press(kLeftWindows);
    EXPECT_EQ(g_RestorePending, 1);
    EXPECT_EQ(g_screenReloads, 0) << "not in the frame of the key";

    ASSERT_TRUE(InjectFocusEvent(false));
    ProcessMessages();
    UpdateInput();
    HandleFunctionKeys();
    EXPECT_EQ(g_screenReloads, 0) << "not while the window is in the background";
    ASSERT_TRUE(InjectFocusEvent(true));
    ProcessMessages();
    UpdateInput();
    HandleFunctionKeys();
    EXPECT_EQ(g_screenReloads, 1);
    EXPECT_EQ(g_RestorePending, 0);
    HandleFunctionKeys();
    EXPECT_EQ(g_screenReloads, 1) << "once";

    // A windowed game keeps the mark and does nothing.
    g_WindowMode = 1;
    Press(kLeftWindows);
    HandleFunctionKeys();
    EXPECT_EQ(g_RestorePending, 1);
    EXPECT_EQ(g_screenReloads, 1);
}

}  // namespace
