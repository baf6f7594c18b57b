// A window uncovered while the game draws nothing (it waits on the disk, say) shows the last frame
// again, in the form that showed it: the test covers the game window on its own Xvfb with a second
// window of ours, closes that, and reads the window's pixels back from the server's frame buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/side_window.h"
#include "platform/window.h"
#include "tests/support/hang_guard.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// The back screen as the window shows it, 0xRRGGBB.
std::vector<uint32_t> Frame() {
    std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

// Handles the window's events, without presenting, until the screen shows `wanted`: the server
// draws in its own time, however long a busy machine makes it. False when the hang guard fired.
bool PumpUntilShown(const XvfbServer& server, const std::vector<uint32_t>& wanted) {
    return WaitUntil(
        [&] {
            ProcessMessages();
            return server.ScreenPixels() == wanted;
        },
        "the screen showing the frame", 20);
}

TEST(WindowExposed, AnUncoveredWindowShowsTheLastFrameAgainInEitherForm) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    for (const bool gpu : {false, true}) {
        SCOPED_TRACE(gpu ? "GPU form" : "software form");
        TempFolder folder;
        XvfbServer server(kWidth, kHeight, folder.path());
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        // Mesa's software OpenGL waits on its X server for every context: only a hang is cut off.
        const WindowedRun run = server.RunWindowed(
            [&] {
                PlatformScreenSettings() = ScreenModeSettings{};
                PlatformScreenSettings().width = kWidth;
                PlatformScreenSettings().height = kHeight;
                ASSERT_EQ(StartPlatform(), 0);
                ASSERT_EQ(StartGraphics(kWidth, kHeight), 0);
                std::string why;
                if (gpu) {
                    ASSERT_TRUE(SetGpuDrawing(true, &why)) << why;
                }
                SetDrawBlendMode(BlendMode::None, 255);
                ClearDrawTarget(0x204060);
                DrawBox(8, 8, 40, 30, 0xE0A020, true);
                const std::vector<uint32_t> frame = Frame();
                ASSERT_EQ(PresentScreen(), 0);
                ASSERT_TRUE(PumpUntilShown(server, frame)) << "the window does not show the frame";

                ASSERT_EQ(OpenSideWindow("cover", kWidth, kHeight, {}), 0);
                MoveSideWindow(0, 0);
                const std::vector<uint32_t> covered(frame.size(), 0xF0F0F0);
                ASSERT_TRUE(PumpUntilShown(server, covered)) << "the other window does not cover it";
                CloseSideWindow();
                EXPECT_TRUE(PumpUntilShown(server, frame)) << "the uncovered window lost its frame";

                ShutdownGraphics();
                SetGpuDrawing(false);
                ShutdownPlatform();
            },
            400);
        EXPECT_TRUE(run.passed) << run.report;
    }
}

}  // namespace
