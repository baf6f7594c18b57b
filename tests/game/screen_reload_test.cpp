/*
 * Draws one frame out of cached cells, a hidden-map capture and a half-finished wipe, changes the
 * window mode, reloads the screen resources and demands the same pixels again. ModeSwitch points
 * the global folders and screen size at a temporary game, Prepare fills g_CoreState.runtime, and
 * SwitchAndCompare does the switching for whichever reload function it is given. The platform has
 * to be running before a ModeSwitch is made and must outlive it, because its destructor still
 * releases graphics. Two tests leave out Prepare and look at the reload's result without drawing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/image_cache.h"
#include "core/process_settings.h"
#include "screen/screen_transition.h"
#include "game/screen_resource_reload.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

// A game folder with a cell sheet and a grey wipe image, and the game's screen of 320 x 240
// showing cached cells, a hidden-map capture and a wipe transition half way through.
class ModeSwitch {
public:
    ModeSwitch() {
        // Taken before the first assignment below, since the destructor restores the globals from
        // these values. The braces fill Saved by position.
        saved_ = {g_ExeFolder, g_DataPath, g_ScreenWidth, g_ScreenHeight, g_ScreenScale};
        // The trailing slash matters: folder and file names are joined by plain string addition,
        // here and in Prepare.
        g_ExeFolder = folder_.path().string() + "/";
        g_DataPath = g_ExeFolder + "Data/";
        std::filesystem::create_directories(g_DataPath);
        g_ScreenWidth = 320;
        g_ScreenHeight = 240;
        g_ScreenScale = 1;
    }
    ~ModeSwitch() {
        // Graphics go first, while the globals still describe the temporary game; folder_ is
        // destroyed after this body has run.
        ReleaseCachedGraphics();
        g_CoreState.runtime = Game_Runtime();
        ShutdownGraphics();
        g_ExeFolder = saved_.exeFolder;
        g_DataPath = saved_.dataPath;
        g_ScreenWidth = saved_.width;
        g_ScreenHeight = saved_.height;
        g_ScreenScale = saved_.scale;
        std::error_code ec;
        // SwitchAndCompare leaves the process in a temporary folder that has gone out of scope, so
        // it moves to a lasting one. The error_code overload keeps a failure from throwing out of
        // the destructor.
        std::filesystem::current_path(ZANT_BINARY_DIR, ec);
    }

    void Prepare() {
        // The files the resources come from.
        const int sheet = CreateImage(64, 64);
        // Each pixel gets its own colour, so a shifted or swapped cell shows up in the comparison:
        // red grows with x and green with y, up to 63 * 4 = 252, which still fits a byte.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) SetImagePixel(sheet, x, y, 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | 0x80);
        ASSERT_EQ(SaveImagePng(sheet, g_DataPath + "sheet.png"), 0);
        const int wipe = CreateImage(320, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // A diagonal ramp from 0 at the top left to (255 + 255) / 2 = 255 at the bottom
                // right; the middle pixel (160, 120) gives (127 + 128) / 2 = 127.
                const uint32_t grey = (x * 255 / 319 + y * 255 / 239) / 2;
                SetImagePixel(wipe, x, y, 0xFF000000u | grey << 16 | grey << 8 | grey);
            }
        ASSERT_EQ(SaveImagePng(wipe, g_DataPath + "wipe.png"), 0);
        DeleteImage(sheet);
        DeleteImage(wipe);

        ASSERT_TRUE(LoadGraphicFile(2, 2, 0, "sheet.png"));
        // The reset comes before the fields below are set, as it would wipe them. The 5 is a
        // marker that SwitchAndCompare looks for after each reload.
        g_CoreState.runtime = Game_Runtime();
        MakeTransitionScreens(g_CoreState.runtime);
        g_CoreState.runtime.reservedCommonEvent = 5;
        // What SetTransitionImage leaves for a wipe image of the system database.
        g_CoreState.runtime.transition.wipeImagePath = g_DataPath + "wipe.png";
        g_CoreState.runtime.transition.loadedWipeImage = LoadImageFile(g_CoreState.runtime.transition.wipeImagePath);
        ASSERT_GT(g_CoreState.runtime.transition.loadedWipeImage, 0);
        g_CoreState.runtime.transition.plainFade = 0;

        ASSERT_EQ(SetDrawTarget(g_CoreState.runtime.hiddenMapScreen), 0);
        ClearDrawTarget(0x208020);
        DrawBox(40, 40, 200, 120, 0xE0E040, true);
        // Without this the drawing below would land in the hidden-map capture.
        SetDrawTarget(GetBackScreen());

        // The screen the transition starts from, captured by the draw pass.
        ClearDrawTarget(0x602020);
        DrawOval(160, 120, 90, 60, 0x2060E0, true);
        g_CoreState.runtime.transition.total = 20;
        g_CoreState.runtime.transition.capturePending = 1;
        DrawTransition(g_CoreState.runtime.transition);
        ASSERT_EQ(g_CoreState.runtime.transition.running, 1);
        // Set after the capture pass has started the transition: 10 of 20 puts the wipe at its
        // middle, where its image shapes the picture.
        g_CoreState.runtime.transition.fadeMode = 0;
        g_CoreState.runtime.transition.wipeImageInUse = g_CoreState.runtime.transition.loadedWipeImage;
        g_CoreState.runtime.transition.countdown2 = 10;
    }

    std::vector<uint32_t> Frame() {
        SetDrawTarget(GetBackScreen());
        ClearDrawTarget(0x101828);
        DrawImageStretched(0, 120, 160, 240, g_CoreState.runtime.hiddenMapScreen, false);
        // Cells are looked up by name for each frame, so the same drawing works whether a reload
        // keeps the handles or replaces them.
        DrawImage(10, 10, GetCachedGraphic("sheet.png", 0), true);
        DrawImage(200, 10, GetCachedGraphic("sheet.png", 4), true);
        DrawTransition(g_CoreState.runtime.transition);
        EXPECT_EQ(PresentScreen(), 0);
        return GetImagePixels(GetBackScreen());
    }

    // Switches to full screen and back as the game does, drawing and comparing a frame after
    // each step.
    void SwitchAndCompare(void (*reload)()) {
        // The reference frame, taken before the first mode change; both later frames are compared
        // with it, not with each other.
        const std::vector<uint32_t> before = Frame();
        for (bool windowed : {false, true}) {
            TempFolder elsewhere;
            // The current folder is not the game's, so a reload that finds its files must do so
            // without relying on where the process stands.
            std::filesystem::current_path(elsewhere.path());
            ASSERT_EQ(SetWindowed(windowed), 0);
            // Cleared so that the 1 expected below must have been set during this step.
            g_CoreState.runtime.tileChangedFlag = 0;
            reload();
            EXPECT_EQ(ProcessMessages(), 0);
            EXPECT_EQ(std::filesystem::current_path(), elsewhere.path()) << "the current folder is left alone";
            EXPECT_EQ(IsWindowed(), windowed);
            EXPECT_EQ(g_CoreState.runtime.tileChangedFlag, 1);
            EXPECT_EQ(g_CoreState.runtime.transition.wipeImagePath, g_DataPath + "wipe.png");
            EXPECT_GT(g_CoreState.runtime.transition.loadedWipeImage, 0);
            EXPECT_EQ(g_CoreState.runtime.reservedCommonEvent, 5) << "a mode change drops no reserved event";
            EXPECT_TRUE(Frame() == before) << (windowed ? "back in the window" : "in full screen");
        }
    }

private:
    // The order of the fields must match the braces in the constructor; swapping width and height
    // would still compile.
    struct Saved {
        std::string exeFolder, dataPath;
        int width, height, scale;
    } saved_;
    TempFolder folder_;
};

// Runs the platform around each test. A ModeSwitch is a local of the test body, so it is gone
// before TearDown shuts the platform down. The settings are reset on both sides to keep one test's
// size from reaching the next.
class ScreenReload : public testing::Test {
protected:
    void SetUp() override {
        PlatformScreenSettings() = ScreenModeSettings{};
        PlatformScreenSettings().width = 320;
        PlatformScreenSettings().height = 240;
        ASSERT_EQ(StartPlatform(), 0);
    }
    void TearDown() override {
        ShutdownPlatform();
        PlatformScreenSettings() = ScreenModeSettings{};
    }
};

TEST_F(ScreenReload, FullScreenAndBackKeepsEveryImage) {
    ModeSwitch game;
    game.Prepare();
    game.SwitchAndCompare(ReloadScreenResourcesAlt);
    // The cache made its images anew: the old handles are gone, the names still give pixels.
    EXPECT_GT(GetCachedGraphic("sheet.png", 4), 0);
}

TEST_F(ScreenReload, DeviceRestoreKeepsTheCachedHandles) {
    ModeSwitch game;
    game.Prepare();
    // Taken before two mode changes and two reloads; the same number afterwards means the cached
    // image was restored in place.
    const int cell = GetCachedGraphic("sheet.png", 4);
    game.SwitchAndCompare(ReloadScreenResources);
    EXPECT_EQ(GetCachedGraphic("sheet.png", 4), cell);
}

TEST_F(ScreenReload, NoWipeImageStaysNone) {
    ModeSwitch game;
    g_CoreState.runtime = Game_Runtime();
    MakeTransitionScreens(g_CoreState.runtime);
    ReloadScreenResourcesAlt();
    EXPECT_EQ(g_CoreState.runtime.transition.loadedWipeImage, 0);
    EXPECT_TRUE(g_CoreState.runtime.transition.wipeImagePath.empty());
}

TEST_F(ScreenReload, ScreensOfAnotherSizeAreMadeAgain) {
    ModeSwitch game;
    g_CoreState.runtime = Game_Runtime();
    MakeTransitionScreens(g_CoreState.runtime);
    // The screens were just made at the constructor's 320 x 240, so a size of 640 x 480 below can
    // come from the reload alone.
    g_ScreenWidth = 640;
    g_ScreenHeight = 480;
    ReloadScreenResourcesAlt();
    int w = 0, h = 0;
    ASSERT_EQ(GetImageSize(g_CoreState.runtime.transition.screen, w, h), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    ASSERT_EQ(GetImageSize(g_CoreState.runtime.hiddenMapScreen, w, h), 0);
    EXPECT_EQ(w, 640);
}

// The same switch on a real X display.
TEST(XvfbScreenReload, FullScreenAndBackKeepsEveryImage) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(1024, 768);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = server.RunWindowed([] {
        PlatformScreenSettings() = ScreenModeSettings{};
        PlatformScreenSettings().width = 320;
        PlatformScreenSettings().height = 240;
        ASSERT_EQ(StartPlatform(), 0);
        ASSERT_FALSE(IsHeadless());
        {
            // The inner block ends the ModeSwitch, and with it its graphics, before
            // ShutdownPlatform; the fixture's tests get this order from TearDown.
            ModeSwitch game;
            game.Prepare();
            game.SwitchAndCompare(ReloadScreenResourcesAlt);
        }
        ShutdownPlatform();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

}  // namespace
