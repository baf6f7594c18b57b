// Frames presented in a real X window are the frames composed headless: the test starts its own
// Xvfb whose frame buffer is a file, shows the same game frames through SDL's x11 driver and reads
// the window's pixels back from that file.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/window.h"
#include "core/core_state.h"
#include "core/game_runtime.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "world/current_map.h"
#include "world/screen_filters.h"
#include "game/game_scene.h"
#include "tests/support/fresh_frame.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

// Both runs and the server's screen share this size, so window pixels and composed pixels can be
// compared one to one without scaling.
constexpr int kXvfbWidth = 64;
constexpr int kXvfbHeight = 48;

// The same game frames, each a few updates further, as 0xRRGGBB pixels; `present` is called after
// each drawn frame.
template <typename Present>
std::vector<std::vector<uint32_t>> DrawGameFrames(Present present) {
    PlatformScreenSettings() = ScreenModeSettings{};
    PlatformScreenSettings().width = kXvfbWidth;
    PlatformScreenSettings().height = kXvfbHeight;
    PlatformScreenSettings().userResizable = false;
    std::vector<std::vector<uint32_t>> frames;
    // A failed start gives back no frames; the callers' checks on the number of frames turn that
    // into a failure.
    if (StartPlatform() != 0 || StartGraphics(kXvfbWidth, kXvfbHeight) != 0) return frames;
    SetFrameScreen(kXvfbWidth, kXvfbHeight, 16);
    StartFreshFrame();
    g_CoreState.systemState.mapShown = 0;
    // Kept so that drawing goes back to the same target after the two off-screen images below are
    // filled.
    int target = GetDrawTarget();
    SetDrawTarget(g_CoreState.runtime.hiddenMapScreen);
    SetDrawBlendMode(BlendMode::None, 255);
    // Eight columns of 8 pixels and eight rows of 6 fill the 64 x 48 screen. Red grows with x up
    // to 56 * 4 = 224 and green with y up to 42 * 5 = 210, so no two boxes share a colour and a
    // shifted picture cannot pass for the right one.
    for (int y = 0; y < kXvfbHeight; y += 6) {
        for (int x = 0; x < kXvfbWidth; x += 8) {
            DrawBox(x, y, x + 8, y + 6,
                    (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 5) << 8) | 0x60u, true);
        }
    }
    SetDrawTarget(g_CoreState.runtime.transition.screen);
    ClearDrawTarget(0xF0E0A0);
    SetDrawTarget(target);
    // The effects are set part of the way through, such as a flash with 6 of 8 frames left and a
    // transition at 7 of 8, so that they go on changing over the four frames drawn.
    Game_SystemState& s = g_CoreState.systemState;
    s.screenTone[0] = -70, s.screenTone[1] = 30;
    s.flashColor[2] = 255;
    s.flashFramesLeft = 6, s.flashFramesTotal = 8;
    s.filtersOn = 1;
    MakeFilterScreen(s);
    s.mapFilter.blurTarget = 3;
    s.screenFilter.target[0] = 60;
    g_CoreState.runtime.transition.running = 1;
    g_CoreState.runtime.transition.fadeMode = 1;
    g_CoreState.runtime.transition.total = 8;
    g_CoreState.runtime.transition.countdown = 7;
    {
        // The block ends the scene's life before the frame state, the graphics and the platform
        // are taken down.
        GameScene scene;
        for (int i = 0; i < 4; ++i) {
            // Set anew before each Frame, so that drawing does not depend on what the pacing left
            // behind.
            scene.pacing.drawThisFrame = true;
            scene.Frame();
            std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
            for (uint32_t& p : pixels) p &= 0xFFFFFF;
            // Must come before the push_back, which moves the pixels away.
            present(pixels);
            frames.push_back(std::move(pixels));
        }
    }
    EndFreshFrame();
    ShutdownGraphics();
    ShutdownPlatform();
    return frames;
}

// Drawing the game frames sets global screen values; the fixture puts them back so that later
// tests in this process find the old ones. The order in saved_ must be the same in SetUp and
// TearDown.
class XvfbFrames : public ::testing::Test {
protected:
    void SetUp() override { saved_ = {g_ScreenWidth, g_ScreenHeight, g_ScreenScale, g_TileSize, g_UpdateDivider}; }
    void TearDown() override {
        PlatformScreenSettings() = ScreenModeSettings{};
        g_ScreenWidth = saved_[0], g_ScreenHeight = saved_[1], g_ScreenScale = saved_[2], g_TileSize = saved_[3];
        g_UpdateDivider = saved_[4];
    }
    std::array<int, 5> saved_{};
};

TEST_F(XvfbFrames, WindowShowsTheHeadlessFrames) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";

    // SDL picks its video driver when video starts, so this has to be set before DrawGameFrames
    // starts the platform.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const auto headless = DrawGameFrames([](const std::vector<uint32_t>&) {});
    ASSERT_EQ(headless.size(), 4u);
    EXPECT_NE(headless[0], headless[3]);  // the effects move, so each frame is its own test

    TempFolder folder;
    XvfbServer server(kXvfbWidth, kXvfbHeight, folder.path());
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    const WindowedRun run = server.RunWindowed([&] {
        std::vector<std::vector<uint32_t>> shown;
        bool windowed = false;
        const auto drawn = DrawGameFrames([&](const std::vector<uint32_t>&) {
            // Asked during the run, since the platform is already shut down when DrawGameFrames
            // returns. It catches a run that never opened a real window and so would prove
            // nothing.
            windowed = !IsHeadless();
            ProcessMessages();
            PresentScreen();
            // Read straight after PresentScreen, so that entry i belongs to frame i.
            shown.push_back(server.ShownPixels());
        });
        EXPECT_TRUE(windowed) << "SDL did not open an X window";
        // The loop indexes all three lists by the headless count, so unequal sizes must stop here.
        ASSERT_EQ(drawn.size(), headless.size()) << "the windowed run drew another number of frames";
        ASSERT_EQ(shown.size(), headless.size());
        for (size_t i = 0; i < headless.size(); ++i) {
            SCOPED_TRACE(i);
            // Two checks tell the causes apart: the first fails when the drawing differs, the
            // second alone when only the way to the window does. EXPECT_TRUE on the comparison
            // keeps 3072 pixels out of the failure text.
            EXPECT_TRUE(drawn[i] == headless[i]) << "the windowed run composed another frame";
            EXPECT_TRUE(shown[i] == headless[i]) << "the window does not show the composed frame";
        }
    });
    EXPECT_TRUE(run.passed) << run.report;
}

}  // namespace
