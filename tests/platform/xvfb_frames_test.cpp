// Frames presented in a real X window are the frames composed headless: the test starts its own
// Xvfb whose frame buffer is a file, shows the same game frames through SDL's x11 driver and reads
// the window's pixels back from that file.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/game_runtime.h"
#include "core/game_scene.h"
#include "core/game_system_state.h"
#include "core/process_settings.h"
#include "data/game_info.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/support/temp_folder.h"
#include "world/current_map.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

std::string FindXvfb() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "Xvfb";
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return std::string();
}

// An Xvfb on the first free display, its screen exactly one game window, its frame buffer kept
// as an XWD file in `folder`. Stopped by the destructor.
class VirtualXServer {
public:
    VirtualXServer(const std::string& program, const std::filesystem::path& folder) : folder_(folder) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            std::string screen = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
            execl(program.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-fbdir",
                  folder.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number once it listens.
        std::string number;
        pollfd waitFor{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&waitFor, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualXServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& display() const { return display_; }

    // The screen's pixels as 0xRRGGBB, empty when the frame-buffer file cannot be read.
    std::vector<uint32_t> ScreenPixels() const {
        std::string xwd = ReadFileText(folder_ / "Xvfb_screen0");
        auto field = [&](int index) -> uint32_t {
            size_t at = static_cast<size_t>(index) * 4;
            if (xwd.size() < at + 4) return 0;
            const auto* b = reinterpret_cast<const unsigned char*>(xwd.data() + at);
            return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
        };
        // XWD header: big-endian words; pixels follow the header and the colour map.
        const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
        const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colors = field(19);
        const size_t pixelsAt = headerSize + static_cast<size_t>(colors) * 12;
        if (width != kWidth || height != kHeight || bitsPerPixel != 32 || byteOrder != 0 ||
            xwd.size() < pixelsAt + static_cast<size_t>(bytesPerLine) * height)
            return {};
        std::vector<uint32_t> pixels;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const unsigned char*>(xwd.data() + pixelsAt + y * bytesPerLine + x * 4);
                pixels.push_back((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0]);
            }
        }
        return pixels;
    }

private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::string display_;
};

// The same game frames, each a few updates further, as 0xRRGGBB pixels; `present` is called after
// each drawn frame.
template <typename Present>
std::vector<std::vector<uint32_t>> DrawGameFrames(Present present) {
    PlatformScreenSettings() = ScreenModeSettings{};
    PlatformScreenSettings().width = kWidth;
    PlatformScreenSettings().height = kHeight;
    PlatformScreenSettings().userResizable = false;
    std::vector<std::vector<uint32_t>> frames;
    if (StartPlatform() != 0 || StartGraphics(kWidth, kHeight) != 0) return frames;
    ScreenWidth = kWidth, ScreenHeight = kHeight, ScreenScale = 1, TileSize = 16, UpdateDivider = 1;
    g_GameInfo.SetDefaults();
    g_Runtime = Game_Runtime();
    g_Runtime.scene = 1;
    g_SystemState = Game_SystemState();
    g_CurrentMap = CurrentMap();
    g_CurrentMap.mapId = 1;
    g_Runtime.MakeTransitionScreens();
    g_SystemState.mapShown = 0;
    int target = GetDrawTarget();
    SetDrawTarget(g_Runtime.hiddenMapScreen);
    SetDrawBlendMode(BlendMode::None, 255);
    for (int y = 0; y < kHeight; y += 6) {
        for (int x = 0; x < kWidth; x += 8) {
            DrawBox(x, y, x + 8, y + 6, (static_cast<uint32_t>(x * 4) << 16) | (static_cast<uint32_t>(y * 5) << 8) | 0x60u, true);
        }
    }
    SetDrawTarget(g_Runtime.transitionScreen);
    ClearDrawTarget(0xF0E0A0);
    SetDrawTarget(target);
    Game_SystemState& s = g_SystemState;
    s.screenTone[0] = -70, s.screenTone[1] = 30;
    s.flashColor[2] = 255;
    s.flashFramesLeft = 6, s.flashFramesTotal = 8;
    s.filtersOn = 1;
    s.MakeFilterScreen();
    s.mapFilter.blurTarget = 3;
    s.screenFilter.target[0] = 60;
    g_Runtime.transitionRunning = 1;
    g_Runtime.transitionFadeMode = 1;
    g_Runtime.transitionTotal = 8;
    g_Runtime.transitionCountdown = 7;
    {
        GameScene scene;
        for (int i = 0; i < 4; ++i) {
            scene.pacing.drawThisFrame = true;
            scene.Frame();
            std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
            for (uint32_t& p : pixels) p &= 0xFFFFFF;
            present(pixels);
            frames.push_back(std::move(pixels));
        }
    }
    g_SystemState = Game_SystemState();
    g_Runtime = Game_Runtime();
    g_CurrentMap = CurrentMap();
    ShutdownGraphics();
    ShutdownPlatform();
    return frames;
}

class XvfbFrames : public ::testing::Test {
protected:
    void SetUp() override { saved_ = {ScreenWidth, ScreenHeight, ScreenScale, TileSize, UpdateDivider}; }
    void TearDown() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        PlatformScreenSettings() = ScreenModeSettings{};
        ScreenWidth = saved_[0], ScreenHeight = saved_[1], ScreenScale = saved_[2], TileSize = saved_[3];
        UpdateDivider = saved_[4];
    }
    std::array<int, 5> saved_{};
};

TEST_F(XvfbFrames, WindowShowsTheHeadlessFrames) {
    const std::string xvfb = FindXvfb();
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";

    setenv("SDL_VIDEODRIVER", "dummy", 1);
    const auto headless = DrawGameFrames([](const std::vector<uint32_t>&) {});
    ASSERT_EQ(headless.size(), 4u);
    EXPECT_NE(headless[0], headless[3]);  // the effects move, so each frame is its own test

    TempFolder folder;
    VirtualXServer server(xvfb, folder.path());
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    // The windowed run goes in a child process: the X and GL libraries keep allocations for the
    // life of a process, and SDL unloads them before a leak check could name them.
    const size_t frameBytes = static_cast<size_t>(kWidth) * kHeight * 4;
    const std::filesystem::path results = folder.path() / "windowed.bin";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("DISPLAY", server.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        std::vector<std::vector<uint32_t>> shown;
        bool windowed = false;
        const auto drawn = DrawGameFrames([&](const std::vector<uint32_t>& expected) {
            windowed = !IsHeadless();
            // The window maps and the server draws in its own time: present until the screen
            // settles on the frame (or give up after a few seconds).
            std::vector<uint32_t> screen;
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            do {
                ProcessMessages();
                PresentScreen();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                screen = server.ScreenPixels();
            } while (screen != expected && std::chrono::steady_clock::now() < until);
            screen.resize(expected.size());
            shown.push_back(screen);
        });
        std::string bytes(1, windowed ? '\1' : '\0');
        using Frames = std::vector<std::vector<uint32_t>>;
        for (const Frames* frames : {static_cast<const Frames*>(&drawn), static_cast<const Frames*>(&shown)}) {
            for (const std::vector<uint32_t>& frame : *frames)
                bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size() * 4);
        }
        WriteFileText(results, bytes);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the windowed run failed";

    const std::string bytes = ReadFileText(results);
    ASSERT_EQ(bytes.size(), 1 + 2 * headless.size() * frameBytes);
    EXPECT_EQ(bytes[0], '\1') << "SDL did not open an X window";
    for (size_t i = 0; i < headless.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint32_t> drawn(kWidth * kHeight), shown(kWidth * kHeight);
        std::memcpy(drawn.data(), bytes.data() + 1 + i * frameBytes, frameBytes);
        std::memcpy(shown.data(), bytes.data() + 1 + (headless.size() + i) * frameBytes, frameBytes);
        EXPECT_TRUE(drawn == headless[i]) << "the windowed run composed another frame";
        EXPECT_TRUE(shown == headless[i]) << "the window does not show the composed frame";
    }
}

}  // namespace
