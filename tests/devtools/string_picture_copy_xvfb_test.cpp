// F2 copies the string picture under the mouse cursor to the clipboard, in a real X window of a
// private Xvfb (a headless player has no clipboard).
#include <gtest/gtest.h>

#include <string>

#include "platform/clipboard.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_ini.h"
#include "core/game_runtime.h"
#include "core/input_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "screen/picture_list.h"
#include "screen/screen_state.h"
#include "devtools/function_keys.h"
#include "tests/support/test_window.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int kF2 = 60;

void ShowText(int number, const std::string& text, int opacity) {
    PictureShowArgs args;
    args.source = text;
    args.x = 20;
    args.y = 20;
    args.opacity = opacity;
    ShowPictureRange3(number, number, args);
}

// The mouse at game pixel (x, y), then one frame in which F2 goes down.
void PressF2At(int x, int y) {
    SetMousePosition(x, y);
    ASSERT_TRUE(InjectKeyEvent(kF2, true));
    ProcessMessages();
    UpdateInput();
    HandleFunctionKeys();
    ASSERT_TRUE(InjectKeyEvent(kF2, false));
    ProcessMessages();
    UpdateInput();
}

// Three string pictures on one spot: the highest number is drawn with opacity 0 and passed over,
// so the next one down is copied.
TEST(StringPictureCopyXvfb, F2CopiesTheTopmostVisibleStringPictureUnderTheMouse) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(640, 480);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        ASSERT_NO_FATAL_FAILURE(StartTestWindow(320, 240));
        ASSERT_FALSE(IsHeadless()) << "SDL did not open an X window";
        g_ScreenWidth = 320;
        g_ScreenHeight = 240;
        g_WindowMode = 1;
        g_GameInfo.SetDefaults();
        g_CoreState.runtime = Game_Runtime();
        g_CoreState.inputState = InputStateRecord();
        g_ClipboardEnabled = g_SelectedTextToClipboardF2 = 1;

        ShowText(5, "lower", 255);
        ShowText(7, "upper text", 255);
        ShowText(9, "hidden", 0);
        DrawPictures(PictureLayer::BelowWindows);

        ASSERT_TRUE(SetClipboardText("before"));
        PressF2At(24, 24);
        EXPECT_EQ(GetClipboardText(), "upper text");
        // Away from the pictures nothing is copied.
        ASSERT_TRUE(SetClipboardText("before"));
        PressF2At(300, 220);
        EXPECT_EQ(GetClipboardText(), "before");
        // An open choice comes first, even over a string picture.
        g_CoreState.runtime.choice.texts[0] = "Yes";
        g_CoreState.runtime.choice.result = 0;
        PressF2At(24, 24);
        EXPECT_EQ(GetClipboardText(), "Yes");
        g_CoreState.runtime.choice.result = -1;
        // Without the setting F2 copies nothing.
        g_SelectedTextToClipboardF2 = 0;
        ASSERT_TRUE(SetClipboardText("before"));
        PressF2At(24, 24);
        EXPECT_EQ(GetClipboardText(), "before");

        g_ScreenState.pictureList = Game_PictureList();
        EndTestWindow();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

}  // namespace
