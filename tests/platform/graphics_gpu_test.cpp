// The GPU form draws what the software form draws: each scene is drawn by both in a window on a
// private Xvfb (Mesa's software OpenGL) and the pixels are compared: exactly, but for smooth
// turns of whole images, which the GPU filters itself, within a small bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"

namespace {

constexpr int kGpuWidth = 96;
constexpr int kGpuHeight = 64;

// An image of straight colours: red across, green down, alpha fading to the right.
int GradientImage(bool withAlpha, int width = 24, int height = 24) {
    int image = CreateImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t across = uint32_t(x * 192 / width), down = uint32_t(y * 192 / height);
            uint32_t a = withAlpha ? 255 - across : 255;
            SetImagePixel(image, x, y, a << 24 | (40 + across) << 16 | (30 + down) << 8 | 0x70u);
        }
    return image;
}

void Backdrop() {
    SetDrawBlendMode(BlendMode::None, 255);
    ClearDrawTarget(0x203040);
    DrawBox(0, 0, kGpuWidth / 2, kGpuHeight, 0xC08060, true);
}

// How far the GPU's pixels may stray from the software's.
struct Tolerance {
    int channel = 0;        // bound on each channel
    double strayShare = 0;  // share of pixels allowed past it (turned edges, nearest picks)
};
constexpr Tolerance kExact{0, 0};
// Smooth turns of whole images: the GPU's own filter weighs texels in finer steps than the
// software form (Mesa's llvmpipe stays within 3). Every other draw, turned or not, is exact.
constexpr Tolerance kTransformed{3, 0};

struct Scene {
    const char* name;
    Tolerance tolerance;
    std::function<void()> draw;
};

const BlendMode kModes[] = {BlendMode::None, BlendMode::Alpha,  BlendMode::Add,     BlendMode::Sub,
                            BlendMode::Mul,  BlendMode::InvSrc, BlendMode::MulAlpha};

std::vector<Scene> Scenes(const std::string& folder) {
    return {
        {"every blend mode, opaque and transparent, at two parameters", kExact,
         [] {
             Backdrop();
             int image = GradientImage(true);
             int x = 0;
             for (BlendMode mode : kModes) {
                 for (int param : {255, 100}) {
                     SetDrawBlendMode(mode, param);
                     DrawImage(x, 2, image, true);
                     DrawImage(x, 34, image, false);
                     x += 7;
                 }
             }
         }},
        {"brightness, draw area and rectangles", kExact,
         [] {
             Backdrop();
             int image = GradientImage(true);
             SetDrawBrightness(200, 120, 60);
             for (BlendMode mode : {BlendMode::Alpha, BlendMode::Add, BlendMode::Sub, BlendMode::InvSrc}) {
                 SetDrawBlendMode(mode, 180);
                 DrawImage(static_cast<int>(mode) * 12, 4, image, true);
             }
             SetDrawBrightness(255, 255, 255);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             SetDrawArea(10, 30, 70, 50);
             DrawImageRect(4, 28, 6, 2, 16, 16, image, true);
             DrawImageTiled(0, 0, kGpuWidth, kGpuHeight, 3, 5, image, true);
         }},
        {"draw screens drawn into and drawn", kExact,
         [] {
             Backdrop();
             int image = GradientImage(true);
             int screen = CreateDrawScreen(40, 30, true);
             int opaque = CreateDrawScreen(40, 30, false);
             SetDrawTarget(screen);
             SetDrawBlendMode(BlendMode::Alpha, 200);
             DrawImage(4, 2, image, true);
             SetDrawTarget(opaque);
             ClearDrawTarget(0x405060);
             SetDrawBlendMode(BlendMode::Add, 255);
             DrawImage(10, 6, image, true);
             SetDrawTarget(GetBackScreen());
             SetDrawBlendMode(BlendMode::Alpha, 160);
             DrawImage(2, 2, screen, true);
             DrawImage(50, 30, opaque, false);
             // A filter between draws reads the pixels the GPU drew.
             ApplyInvertFilter(screen);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImage(50, 0, screen, true);
         }},
        {"tiles that start inside the target", kExact,
         [] {
             Backdrop();
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImageTiled(0, 0, kGpuWidth, kGpuHeight, 13, 9, GradientImage(true), true);
         }},
        {"turned tiles that start inside the target", kTransformed,
         [] {
             Backdrop();
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImageTiledTurned(0, 0, kGpuWidth, kGpuHeight, 13, 9, 1.25, 0.4, GradientImage(true), true);
         }},
        {"shapes in blend modes", kExact,
         [] {
             Backdrop();
             int y = 0;
             for (BlendMode mode : {BlendMode::Alpha, BlendMode::Add, BlendMode::Sub, BlendMode::Mul}) {
                 SetDrawBlendMode(mode, 150);
                 DrawBox(2, y + 2, 20, y + 14, 0x60A0E0, true);
                 DrawBox(24, y + 2, 40, y + 14, 0xE0A060, false);
                 DrawLine(44, y + 2, 60, y + 13, 0xFFFFFF, 2);
                 DrawOval(70, y + 8, 8, 6, 0x40FF40, true);
                 DrawTriangle(82, y + 2, 94, y + 8, 84, y + 14, 0xFF4040, true);
                 y += 16;
             }
         }},
        {"the mask screen", kExact,
         [folder] {
             Backdrop();
             int stencil = CreateImage(16, 16);
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 16; ++x) SetImagePixel(stencil, x, y, (x + y) % 5 < 2 ? 0xFFFFFFFFu : 0xFF000000u);
             const std::string path = folder + "/mask.png";
             SaveImagePng(stencil, path);
             int mask = LoadMaskImage(path);
             CreateMaskScreen();
             DrawMaskImage(8, 8, mask, 0);
             DrawMaskImage(40, 20, mask, 1);
             SetMaskUse(true);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImageTiled(0, 0, kGpuWidth, kGpuHeight, 0, 0, GradientImage(false), false);
             SetMaskUse(false);
             DeleteMaskScreen();
             DeleteAllMaskImages();
         }},
        {"text, plain and edged", kExact,
         [] {
             Backdrop();
             int plain = CreateFontHandle("", 16, 5, 0);
             int edged = CreateFontHandle("", 16, 5, FontTypeEdge | FontTypeAntiAliased, 2);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawString(2, 2, "Abc 字", 0xFFFFFF, plain);
             SetDrawBlendMode(BlendMode::Alpha, 180);
             DrawString(2, 30, "Edge 字", 0xFFE080, edged, 0x202060);
             DeleteAllFontHandles();
         }},
        {"filters: invert, levels and blur on screens and sub-images", kExact,
         [] {
             Backdrop();
             int image = GradientImage(true);
             int screen = CreateDrawScreen(48, 40, false);
             SetDrawTarget(screen);
             DrawImageTiled(0, 0, 48, 40, 0, 0, image, false);
             ApplyGaussianFilter(screen, 8, 250);
             int part = DeriveSubImage(screen, 24, 0, 24, 40);
             ApplyLevelFilter(part, 20, 220, 150, 10, 240);
             SetDrawTarget(GetBackScreen());
             DrawImage(0, 0, screen, false);
             ApplyInvertFilter(image);
             ApplyGaussianFilter(image, 16, 900);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImage(52, 4, image, true);
         }},
        // The hue is worked in double in software and in float on the GPU.
        {"hue, saturation and brightness", Tolerance{1, 0},
         [] {
             Backdrop();
             int image = GradientImage(true);
             int screen = CreateDrawScreen(48, 30, false);
             SetDrawTarget(screen);
             DrawImageTiled(0, 0, 48, 30, 0, 0, image, false);
             ApplyHsbFilter(screen, false, 120, 80, -40);
             ApplyHsbFilter(image, true, 300, -100, 60);
             SetDrawTarget(GetBackScreen());
             DrawImage(0, 0, screen, false);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImage(52, 30, image, true);
         }},
        {"the wipe", kExact,
         [] {
             Backdrop();
             int wipe = CreateImage(8, 8);
             for (int y = 0; y < 8; ++y)
                 for (int x = 0; x < 8; ++x) SetImagePixel(wipe, x, y, 0xFF000000u | uint32_t(x * 32) * 0x010101u);
             DrawImageThroughWipe(10, 10, GradientImage(false), wipe, 120, 40);
         }},
        {"turned and zoomed, nearest and smooth", kTransformed,
         [] {
             Backdrop();
             int image = GradientImage(true);
             for (int sampling : {0, 1}) {
                 SetDrawSampling(sampling);
                 const double dx = sampling * 48;
                 SetDrawBlendMode(BlendMode::Alpha, 255);
                 DrawImageRotated(12 + dx, 16, 1.5, 0.5, image, true);
                 SetDrawBlendMode(BlendMode::Add, 200);
                 DrawImageRotatedAt(36 + dx, 16, 4, 6, 0.75, 1.25, -1.0, image, true, true);
                 SetDrawBlendMode(BlendMode::None, 255);
                 DrawImageStretched(static_cast<int>(dx), 34, static_cast<int>(dx) + 40, 62, image, false);
             }
             SetDrawBlendMode(BlendMode::Alpha, 200);
             DrawImageTiledTurned(20, 20, 76, 60, 3, 7, 1.25, 0.4, image, true);
         }},
        {"four corners, mirrored stretch and scaled text", kTransformed,
         [] {
             Backdrop();
             int image = GradientImage(true);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImageQuad(4, 4, 40, 10, 44, 40, 2, 30, image, true);
             DrawImageFlipped(50, 4, image, true);
             SetDrawSampling(1);
             int font = CreateFontHandle("", 12, 5, FontTypeAntiAliased);
             DrawStringRotated(50, 40, 10, 6, 1.5, 1.5, 0.3, "Ab", 0xFFFFFF, font);
             DeleteAllFontHandles();
         }},
        // The GPU form sends draws of one image into one screen together: each must still see the
        // pixels, mask and settings that stood when it was made, and overlap in the order made.
        {"draws gathered while the image, the mask and the settings change between them", kTransformed,
         [] {
             Backdrop();
             int image = GradientImage(true);
             SetDrawSampling(1);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             for (int i = 0; i < 12; ++i) DrawImageRotated(8 + i * 7, 14 + (i % 3) * 6, 1.25, i * 0.3, image, true);
             SetImagePixel(image, 12, 12, 0xFFFF00FFu);
             SetDrawBrightness(255, 160, 90);
             DrawImage(60, 36, image, true);
             SetDrawBrightness(255, 255, 255);
             const uint32_t between = GetImagePixel(GetBackScreen(), 30, 20);
             DrawImage(66, 40, image, true);
             DrawBox(0, 0, 2, 2, between, true);
             CreateMaskScreen();
             SetMaskUse(true);
             DrawImage(4, 36, image, true);
             FillMaskScreen(1);
             DrawImage(16, 36, image, true);
             FillMaskScreen(0);
             DrawImage(28, 40, image, true);
             SetMaskUse(false);
             DeleteMaskScreen();
         }},
    };
}

// Why the pixels differ beyond the tolerance, or empty.
std::string Compare(const std::vector<uint32_t>& soft, const std::vector<uint32_t>& gpu, Tolerance tolerance) {
    if (soft.size() != gpu.size()) return "different sizes";
    int worst = 0, stray = 0, firstStray = -1;
    for (size_t i = 0; i < soft.size(); ++i) {
        int most = 0;
        for (int shift = 0; shift < 32; shift += 8)
            most = std::max(most, std::abs(int((soft[i] >> shift) & 255) - int((gpu[i] >> shift) & 255)));
        worst = std::max(worst, most);
        if (most > tolerance.channel) {
            ++stray;
            if (firstStray < 0) firstStray = static_cast<int>(i);
        }
    }
    if (stray <= tolerance.strayShare * soft.size()) return "";
    std::ostringstream out;
    out << stray << " pixels past " << tolerance.channel << " (worst " << worst << "); first at ("
        << firstStray % kGpuWidth << ", " << firstStray / kGpuWidth << "): software " << std::hex << soft[firstStray]
        << ", GPU " << gpu[firstStray];
    return out.str();
}

std::vector<uint32_t> DrawScene(const Scene& scene) {
    EXPECT_EQ(StartGraphics(kGpuWidth, kGpuHeight), 0);
    scene.draw();
    return GetImagePixels(GetBackScreen());
}

// Draws the scene in software, then on the GPU with stores past `textureLimit` (0: the driver's
// limit) left to the software form, and expects the same pixels; `onGpuFrame` runs on the GPU
// form's frame before it stops.
void ExpectFormsAgree(const Scene& scene, int textureLimit, const std::function<void()>& onGpuFrame) {
    const std::vector<uint32_t> soft = DrawScene(scene);
    ShutdownGraphics();
    std::string why;
    ASSERT_TRUE(SetGpuDrawing(true, &why)) << why;
    SetGpuTextureLimitForTests(textureLimit);
    const std::vector<uint32_t> gpu = DrawScene(scene);
    EXPECT_TRUE(IsGpuDrawing());
    onGpuFrame();
    SetGpuTextureLimitForTests(0);
    ShutdownGraphics();
    SetGpuDrawing(false);
    const std::string differs = Compare(soft, gpu, scene.tolerance);
    EXPECT_TRUE(differs.empty()) << differs;
}

// Runs `body` in a child process with a game window of kGpuWidth x kGpuHeight on `server`, and ends
// the graphics and the window after it. Mesa's software OpenGL waits on its X server for every
// context: on a busy machine a run of scenes takes minutes, and only a hang is cut off.
WindowedRun RunInWindow(const XvfbServer& server, const std::function<void()>& body) {
    constexpr int kHangSeconds = 400;
    return server.RunWindowed(
        [&] {
            PlatformScreenSettings() = ScreenModeSettings{};
            PlatformScreenSettings().width = kGpuWidth;
            PlatformScreenSettings().height = kGpuHeight;
            ASSERT_EQ(StartPlatform(), 0);
            body();
            ShutdownGraphics();
            SetGpuDrawing(false);
            ShutdownPlatform();
        },
        kHangSeconds);
}

class GpuForm : public ::testing::Test {
protected:
    void TearDown() override {
        ShutdownGraphics();
        PlatformScreenSettings() = ScreenModeSettings{};
    }
};

TEST_F(GpuForm, HeadlessStaysInSoftwareAndSaysWhy) {
    std::string why;
    EXPECT_FALSE(SetGpuDrawing(true, &why));
    EXPECT_FALSE(IsGpuDrawing());
    EXPECT_NE(why.find("headless"), std::string::npos) << why;
    ASSERT_EQ(StartGraphics(4, 4), 0);
    ClearDrawTarget(0x123456);
    EXPECT_EQ(GetImagePixel(GetBackScreen(), 1, 1), 0xFF123456u);
}

TEST_F(GpuForm, ScenesMatchTheSoftwareForm) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder folder;
    XvfbServer server(kGpuWidth, kGpuHeight);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = RunInWindow(server, [&] {
        // Then with the back screen past the texture limit: its draws go to the software form
        // while the draw screens stay on the GPU, and pixels cross between them.
        for (int textureLimit : {0, 48}) {
            for (const Scene& scene : Scenes(folder.path().string())) {
                SCOPED_TRACE(std::string(scene.name) + ", texture limit " + std::to_string(textureLimit));
                ExpectFormsAgree(scene, textureLimit, [] { EXPECT_EQ(PresentScreen(), 0); });
            }
        }
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// Frames drawn and shown in the window stay on the GPU: pixels come back only when asked for,
// and only those of the image asked about.
TEST_F(GpuForm, FramesShownInTheWindowBringNoPixelsBack) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder folder;
    XvfbServer server(kGpuWidth, kGpuHeight);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = RunInWindow(server, [&] {
        std::string why;
        ASSERT_TRUE(SetGpuDrawing(true, &why)) << why;
        ASSERT_EQ(StartGraphics(kGpuWidth, kGpuHeight), 0);
        for (const Scene& scene : Scenes(folder.path().string())) {
            SCOPED_TRACE(scene.name);
            const int before = CountGpuReadBacks();
            scene.draw();
            EXPECT_EQ(PresentScreen(), 0);
            // One scene asks for a pixel of the screen halfway.
            const bool asks = std::string(scene.name).find("gathered") != std::string::npos;
            EXPECT_EQ(CountGpuReadBacks(), before + (asks ? 1 : 0)) << "images made and changed on the CPU";
        }
        const int before = CountGpuReadBacks();
        GetImagePixel(GetBackScreen(), 1, 1);
        EXPECT_EQ(CountGpuReadBacks(), before + 1) << "a pixel query brings the frame back";
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// A text drawn again unchanged, wherever and in whatever colour, draws from the texture its mask
// already has; another text or look brings its own, and the kept ones still draw what the
// software form draws.
TEST_F(GpuForm, ATextDrawnAgainUnchangedUploadsNoMask) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(kGpuWidth, kGpuHeight);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = RunInWindow(server, [&] {
        std::string why;
        ASSERT_TRUE(SetGpuDrawing(true, &why)) << why;
        ASSERT_EQ(StartGraphics(kGpuWidth, kGpuHeight), 0);
        const int plain = CreateFontHandle("", 16, 5, FontTypeAntiAliased);
        const int edged = CreateFontHandle("", 16, 5, FontTypeEdge | FontTypeAntiAliased, 2);
        auto uploadsOf = [](const std::function<void()>& draw) {
            const int before = CountGpuCoverUploads();
            ClearDrawTarget(0x203040);
            draw();
            EXPECT_EQ(PresentScreen(), 0);
            return CountGpuCoverUploads() - before;
        };
        auto text = [](const std::string& s, int font, int x, int y, uint32_t color) {
            return [=] { DrawString(x, y, s, color, font, 0x202060); };
        };
        EXPECT_GT(uploadsOf(text("Abc 字", plain, 2, 2, 0xFFFFFF)), 0);
        EXPECT_EQ(uploadsOf(text("Abc 字", plain, 2, 2, 0xFFFFFF)), 0) << "the same frame again";
        EXPECT_EQ(uploadsOf(text("Abc 字", plain, 30, 20, 0xFF8040)), 0) << "moved, in another colour";
        EXPECT_GT(uploadsOf(text("Abd 字", plain, 2, 2, 0xFFFFFF)), 0) << "another text";
        EXPECT_GT(uploadsOf(text("Abc 字", edged, 2, 2, 0xFFFFFF)), 0) << "another look";
        const auto both = [&] {
            text("Abc 字", edged, 2, 30, 0xFFE080)();
            text("Abd 字", plain, 4, 4, 0x80FFFF)();
        };
        EXPECT_EQ(uploadsOf(both), 0) << "texts drawn before";
        const std::vector<uint32_t> gpu = GetImagePixels(GetBackScreen());
        SetGpuDrawing(false);
        ClearDrawTarget(0x203040);
        both();
        const std::string differs = Compare(GetImagePixels(GetBackScreen()), gpu, kExact);
        EXPECT_TRUE(differs.empty()) << differs;
        DeleteAllFontHandles();
    });
    EXPECT_TRUE(run.passed) << run.report;
}

TEST_F(GpuForm, ARefusedShaderOrALostContextLeavesSoftwareDrawing) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    XvfbServer server(kGpuWidth, kGpuHeight);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = RunInWindow(server, [&] {
        ASSERT_EQ(StartGraphics(kGpuWidth, kGpuHeight), 0);
        ClearDrawTarget(0x102030);
        InjectGpuFaultForTests(GpuFault::RefusedShader);
        std::string why;
        EXPECT_FALSE(SetGpuDrawing(true, &why));
        InjectGpuFaultForTests(GpuFault::None);
        EXPECT_NE(why.find("shader"), std::string::npos) << why;
        EXPECT_FALSE(IsGpuDrawing());
        // Nothing drawn before is lost, and drawing goes on in software.
        DrawBox(0, 0, 2, 2, 0xFFFFFF, true);
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 5, 5), 0xFF102030u);
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 1, 1), 0xFFFFFFFFu);
        // The form can still be chosen afterwards, and keeps the pixels drawn so far.
        ASSERT_TRUE(SetGpuDrawing(true, &why)) << why;
        DrawBox(2, 2, 4, 4, 0x00FF00, true);
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 5, 5), 0xFF102030u);
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 3, 3), 0xFF00FF00u);
        // A context lost at the present: the software form shows the frame and draws on.
        DrawBox(6, 6, 8, 8, 0x0000FF, true);
        InjectGpuFaultForTests(GpuFault::LostContext);
        EXPECT_EQ(PresentScreen(), 0);
        InjectGpuFaultForTests(GpuFault::None);
        EXPECT_FALSE(IsGpuDrawing());
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 7, 7), 0xFF0000FFu);
        EXPECT_EQ(GetImagePixel(GetBackScreen(), 3, 3), 0xFF00FF00u);
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// Scenes for a texture limit of 96, which holds the back screen but not the images 120 wide or 100
// high: what the GPU cannot hold is drawn in software, and pixels cross between the forms as each
// draw needs them. Each adds its pixel queries to `queries`.
constexpr int kSmallTextureLimit = 96;
std::vector<Scene> LimitScenes(std::vector<uint32_t>& queries) {
    return {
        {"sources past the limit drawn onto a GPU target", kExact,
         [&queries] {
             int wide = GradientImage(true, 120, 20);
             int tall = GradientImage(false, 16, 100);
             int image = GradientImage(true);
             Backdrop();
             int y = 0;
             for (BlendMode mode :
                  {BlendMode::Alpha, BlendMode::Add, BlendMode::Sub, BlendMode::Mul, BlendMode::InvSrc}) {
                 SetDrawBlendMode(mode, 200);
                 DrawImage(-12, y, wide, true);
                 DrawImage(70, y, image, true);
                 y += 10;
             }
             queries.push_back(GetImagePixel(GetBackScreen(), 72, 3));
             SetDrawBlendMode(BlendMode::None, 255);
             DrawImage(40, -20, tall, false);
             SetDrawBlendMode(BlendMode::Alpha, 255);
             DrawImage(60, 44, DeriveSubImage(wide, 90, 0, 30, 20), true);
             DrawImageTiled(0, 50, kGpuWidth, kGpuHeight, 5, 0, wide, true);
             SetDrawSampling(1);
             DrawImageRotated(48, 32, 0.5, 0.3, wide, true);
             DrawImageThroughWipe(4, 30, image, wide, 120, 40);
             DrawImage(80, 40, image, true);
         }},
        {"one store drawn by turns on the GPU and in software, frame after frame", kExact,
         [&queries] {
             int image = GradientImage(true);
             int wide = GradientImage(true, 120, 20);
             int screen = CreateDrawScreen(40, 40, true);
             for (int frame = 0; frame < 2; ++frame) {
                 SetDrawTarget(screen);
                 SetDrawBlendMode(BlendMode::Alpha, 255);
                 DrawImage(frame * 6, 0, image, true);
                 SetDrawBlendMode(BlendMode::Add, 150);
                 DrawImage(-30 - frame * 10, 12, wide, true);
                 queries.push_back(GetImagePixel(screen, 5 + frame * 6, 5));
                 SetImagePixel(screen, 1, 38, 0x80FF0000u);
                 SetDrawBlendMode(BlendMode::Mul, 255);
                 DrawBox(4, 20, 30, 36, 0x80C0FF, true);
                 ApplyLevelFilter(screen, 10, 230, 120, 0, 255);
                 queries.push_back(GetImagePixel(screen, 1, 38));
                 queries.push_back(GetImagePixel(screen, 10, 25));
                 SetDrawTarget(GetBackScreen());
                 Backdrop();
                 SetDrawBlendMode(BlendMode::Alpha, 255);
                 DrawImage(8 + frame * 40, 8, screen, true);
                 EXPECT_EQ(PresentScreen(), 0);
             }
         }},
    };
}

// Presents the back screen; what the window shows then, as 0xRRGGBB.
std::vector<uint32_t> PresentAndLook(const XvfbServer& server) {
    ProcessMessages();
    EXPECT_EQ(PresentScreen(), 0);
    return server.ShownPixels();
}

// A frame that clears the screen whole is drawn on the GPU only where it differs from the last
// one; each change below, made in the frame or between the two frames, must still give the
// screen and the window a fresh software frame's pixels.
struct KeptFrame {
    uint32_t clear = 0x203040;
    int images = 5;  // a row of one image, which the GPU draws at once
    int moved = -1;  // the one of them drawn lower
    int param = 255;
    const char* text = "Abc";
};

struct KeptFrameChange {
    const char* name;
    KeptFrame second;
    std::function<void(int image)> between = [](int) {};
};

TEST_F(GpuForm, AFrameDrawnOverTheLastOneGivesAFreshFramesPixels) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder folder;
    XvfbServer server(kGpuWidth, kGpuHeight, folder.path());
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    auto drawFrame = [](const KeptFrame& f, int image, int font) {
        SetDrawBlendMode(BlendMode::None, 255);
        ClearDrawTarget(f.clear);
        SetDrawBlendMode(BlendMode::Alpha, f.param);
        for (int i = 0; i < f.images; ++i) DrawImage(2 + i * 18, 4 + (i == f.moved ? 3 : 0), image, true);
        SetMaskUse(true);
        DrawImage(60, 36, image, true);
        SetMaskUse(false);
        DrawString(4, 40, f.text, 0xFFFFFF, font, 0x202060);
    };
    // A draw screen drawn on the GPU, so that it changes both ways: drawn into, and written on the CPU.
    auto setUp = [](int& image, int& font) {
        image = CreateDrawScreen(24, 24, true);
        SetDrawTarget(image);
        SetDrawBlendMode(BlendMode::None, 255);
        DrawImage(0, 0, GradientImage(true), true);
        SetDrawTarget(GetBackScreen());
        font = CreateFontHandle("", 16, 5, FontTypeAntiAliased);
        CreateMaskScreen();
        FillMaskScreen(0);
    };
    const std::vector<KeptFrameChange> changes = {
        {"the same frame", {}},
        {"one image of the row moved", {.moved = 2}},
        {"an image fewer", {.images = 4}},
        {"an image more", {.images = 6}},
        {"another clear colour", {.clear = 0x102030}},
        {"another blend parameter", {.param = 128}},
        {"another text", {.text = "Abd"}},
        {"the image drawn into",
         {},
         [](int image) {
             SetDrawTarget(image);
             DrawBox(2, 2, 10, 10, 0x00FF00, true);
             SetDrawTarget(GetBackScreen());
         }},
        {"a pixel of the image set on the CPU", {}, [](int image) { SetImagePixel(image, 5, 5, 0xFFFF00FFu); }},
        {"a pixel of the screen set on the CPU", {}, [](int) { SetImagePixel(GetBackScreen(), 50, 50, 0xFFFF0000u); }},
        {"the mask screen filled anew", {}, [](int) { FillMaskScreen(1); }},
    };
    const WindowedRun run = RunInWindow(server, [&] {
        for (const KeptFrameChange& change : changes) {
            SCOPED_TRACE(change.name);
            int image = -1, font = -1;
            ASSERT_EQ(StartGraphics(kGpuWidth, kGpuHeight), 0);
            setUp(image, font);
            change.between(image);
            drawFrame(change.second, image, font);
            const std::vector<uint32_t> soft = GetImagePixels(GetBackScreen());
            ShutdownGraphics();

            std::string why;
            ASSERT_TRUE(SetGpuDrawing(true, &why)) << why;
            ASSERT_EQ(StartGraphics(kGpuWidth, kGpuHeight), 0);
            setUp(image, font);
            drawFrame(KeptFrame{}, image, font);
            EXPECT_EQ(PresentScreen(), 0);
            change.between(image);
            drawFrame(change.second, image, font);
            const std::vector<uint32_t> shown = PresentAndLook(server);
            const std::vector<uint32_t> gpu = GetImagePixels(GetBackScreen());
            ShutdownGraphics();
            SetGpuDrawing(false);
            const std::string differs = Compare(soft, gpu, kExact);
            EXPECT_TRUE(differs.empty()) << differs;
            std::vector<uint32_t> expected = soft;
            for (uint32_t& p : expected) p &= 0xFFFFFF;
            EXPECT_TRUE(shown == expected) << "the window does not show the frame";
        }
    });
    EXPECT_TRUE(run.passed) << run.report;
}

TEST_F(GpuForm, StoresPastTheTextureLimitDrawAsInSoftware) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder folder;
    XvfbServer server(kGpuWidth, kGpuHeight, folder.path());
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const WindowedRun run = RunInWindow(server, [&] {
        std::vector<uint32_t> queries;
        for (const Scene& scene : LimitScenes(queries)) {
            SCOPED_TRACE(scene.name);
            queries.clear();
            std::vector<uint32_t> shown, drawn;
            ExpectFormsAgree(scene, kSmallTextureLimit, [&] {
                shown = PresentAndLook(server);
                drawn = GetImagePixels(GetBackScreen());
            });
            // The software form's queries, then the GPU form's.
            const auto half = queries.begin() + queries.size() / 2;
            EXPECT_EQ(std::vector<uint32_t>(queries.begin(), half), std::vector<uint32_t>(half, queries.end()));
            for (uint32_t& p : drawn) p &= 0xFFFFFF;
            EXPECT_TRUE(shown == drawn) << "the window does not show the drawn frame";
        }
    });
    EXPECT_TRUE(run.passed) << run.report;
}

// What the player sees when the driver resets the context, found at the present or at a pixel
// query in the middle of a frame: the GPU's pixels are gone (the injected reset spoils them), so
// none is read back; the window keeps the last whole frame until the next frame is drawn in
// software; images keep the pixels they had when last read back.
TEST_F(GpuForm, AContextResetShowsNoSpoiltPixels) {
    if (!XvfbServer::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    TempFolder folder;
    XvfbServer server(kGpuWidth, kGpuHeight, folder.path());
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    auto frame = [] {
        std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    };
    for (bool foundAtQuery : {false, true}) {
        SCOPED_TRACE(foundAtQuery ? "found at a pixel query" : "found at the present");
        const WindowedRun run = RunInWindow(server, [&] {
            ASSERT_EQ(StartGraphics(kGpuWidth, kGpuHeight), 0);
            std::string why;
            ASSERT_TRUE(SetGpuDrawing(true, &why)) << why;
            int kept = CreateDrawScreen(24, 24, true);
            int unread = CreateDrawScreen(24, 24, true);
            int image = GradientImage(true);
            SetDrawTarget(kept);
            DrawImage(0, 0, image, true);
            SetDrawTarget(GetBackScreen());
            Backdrop();
            SetDrawBlendMode(BlendMode::Alpha, 255);
            DrawImage(30, 20, kept, true);
            const std::vector<uint32_t> shown = PresentAndLook(server);
            const std::vector<uint32_t> lastWhole = frame();
            ASSERT_TRUE(shown == lastWhole) << "the window does not show the drawn frame";
            // Read back from the GPU: what the reset leaves the image.
            const std::vector<uint32_t> keptPixels = GetImagePixels(kept);
            const std::vector<uint32_t> unreadPixels = GetImagePixels(unread);

            // GPU draws the reset takes: into both images, and half of the next frame.
            SetDrawTarget(kept);
            DrawBox(0, 0, 12, 12, 0xFFFFFF, true);
            SetDrawTarget(unread);
            ClearDrawTarget(0x00FF00);
            SetDrawTarget(GetBackScreen());
            ClearDrawTarget(0x000080);
            DrawImage(30, 20, kept, true);
            InjectGpuFaultForTests(GpuFault::ResetContext);
            if (foundAtQuery) {
                EXPECT_EQ(GetImagePixel(kept, 4, 4), keptPixels[4 * 24 + 4]);
                // The rest of the frame, drawn in software, is not shown half made.
                DrawBox(60, 20, 70, 30, 0xFFFF00, true);
            }
            EXPECT_EQ(PresentScreen(), 0);
            InjectGpuFaultForTests(GpuFault::None);
            EXPECT_FALSE(IsGpuDrawing());
            ProcessMessages();
            EXPECT_TRUE(server.ShownPixels() == lastWhole) << "the window shows a frame the reset spoilt";
            EXPECT_EQ(GetImagePixels(kept), keptPixels);
            EXPECT_EQ(GetImagePixels(unread), unreadPixels);

            // The next frame, drawn and shown in software.
            ClearDrawTarget(0x000080);
            DrawImage(30, 20, kept, true);
            DrawImage(60, 20, unread, true);
            const std::vector<uint32_t> next = PresentAndLook(server);
            EXPECT_TRUE(next == frame()) << "the window does not show the next frame";
            EXPECT_EQ(std::count(next.begin(), next.end(), 0xFF00FFu), 0);
        });
        EXPECT_TRUE(run.passed) << run.report;
    }
}

}  // namespace
