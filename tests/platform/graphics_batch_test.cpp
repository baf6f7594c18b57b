// Draw batches, and large single draws, composed in bands on several threads give the pixels of
// the same draws made one by one on one thread, whatever the number of bands and whatever comes
// between the draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/graphics.h"

namespace {

// An image with alpha whose pixels all differ, so a wrong sample shows.
int NoiseImage(int w, int h, uint32_t seed) {
    const int image = CreateImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            SetImagePixel(image, x, y, (seed >> 24 | 0x30) << 24 | (seed & 0xFFFFFF));
        }
    return image;
}

// Many turned, zoomed and stretched draws in every blend mode, with brightness, a draw area and
// a plain draw and a pixel read in the middle; the back screen's pixels afterwards.
std::vector<uint32_t> DrawBatchScene(bool batch, int threads) {
    EXPECT_EQ(StartGraphics(211, 157), 0);
    SetDrawThreads(threads);
    const int sprite = NoiseImage(23, 17, 7), opaque = NoiseImage(9, 30, 11);
    SetDrawTarget(GetBackScreen());
    ClearDrawTarget(0x204060);
    if (batch) BeginDrawBatch();
    const BlendMode modes[] = {BlendMode::Alpha,  BlendMode::Add,      BlendMode::Sub, BlendMode::Mul,
                               BlendMode::InvSrc, BlendMode::MulAlpha, BlendMode::None};
    for (int i = 0; i < 120; ++i) {
        SetDrawBlendMode(modes[i % 7], 60 + i % 196);
        SetDrawBrightness(255, 255 - i % 3 * 60, 255);
        SetDrawSampling(i % 4 != 0);
        if (i == 60) SetDrawArea(20, 15, 190, 140);
        const double x = (i * 37) % 230 - 10, y = (i * 53) % 170 - 6;
        if (i % 5 == 4) {
            DrawImageStretchedF(x, y, x + 40 + i % 7, y + 25, opaque, false);
        } else {
            DrawImageRotatedAt(x, y, 11.5, 8.5, 1 + i % 4 * 0.7, 1.5, 0.17 + i * 0.29, sprite, i % 3 != 2, i % 2);
        }
        if (i == 40) DrawImage(50, 40, sprite, true);  // a draw outside the batch
        if (i == 80) {
            EXPECT_NE(GetImagePixel(GetBackScreen(), 0, 0), 1u);  // a read in the middle
        }
    }
    if (batch) EndDrawBatch();
    std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
    SetDrawThreads(0);
    ShutdownGraphics();
    return pixels;
}

TEST(DrawBatch, BandsOnThreadsGiveThePixelsOfDrawsOneByOne) {
    const std::vector<uint32_t> oneByOne = DrawBatchScene(false, 1);
    ASSERT_EQ(oneByOne.size(), 211u * 157u);
    for (int threads : {1, 3, 8}) EXPECT_TRUE(DrawBatchScene(true, threads) == oneByOne) << threads << " threads";
}

// Screen-sized plain draws (images, boxes, tiles, an image through a wipe, a draw of the screen
// onto itself) in every blend mode, with brightness, under a draw area and a mask; the back
// screen's pixels afterwards.
std::vector<uint32_t> DrawLargeLayers(int threads) {
    EXPECT_EQ(StartGraphics(211, 157), 0);
    SetDrawThreads(threads);
    const int photo = NoiseImage(211, 157, 3), tile = NoiseImage(13, 7, 5), wipe = NoiseImage(50, 40, 9);
    SetDrawTarget(GetBackScreen());
    ClearDrawTarget(0x204060);
    const BlendMode modes[] = {BlendMode::Alpha,  BlendMode::Add,      BlendMode::Sub, BlendMode::Mul,
                               BlendMode::InvSrc, BlendMode::MulAlpha, BlendMode::None};
    for (int i = 0; i < 28; ++i) {
        if (i == 14) {
            CreateMaskScreen();
            FillMaskScreen(0);
            SetDrawTarget(GetBackScreen());
            SetDrawArea(5, 9, 200, 150);
            SetMaskUse(true);
        }
        SetDrawBlendMode(modes[i % 7], 90 + i * 5);
        SetDrawBrightness(255, 255 - i % 3 * 70, 255);
        switch (i % 5) {
            case 0: DrawImage(i - 10, 3 - i, photo, i % 2); break;
            case 1: DrawBox(-3, 2, 220, 150, 0x30A0F0u + static_cast<uint32_t>(i), true); break;
            case 2: DrawImageTiled(0, 0, 211, 157, i, -i, tile, i % 3 != 0); break;
            case 3: DrawImageThroughWipe(2, 1, photo, wipe, i * 9, 40); break;
            default: DrawImage(3, i, GetBackScreen(), false); break;
        }
    }
    std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
    SetDrawThreads(0);
    ShutdownGraphics();
    return pixels;
}

TEST(DrawBands, LargeDrawsInBandsGiveThePixelsOfOneThread) {
    const std::vector<uint32_t> one = DrawLargeLayers(1);
    ASSERT_EQ(one.size(), 211u * 157u);
    for (int threads : {3, 8}) EXPECT_TRUE(DrawLargeLayers(threads) == one) << threads << " threads";
}

}  // namespace

// The threads of this process.
int ThreadsOfThisProcess() {
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Waking a thread costs more than a little work: a draw worth less than one thread's share is
// composed on the calling thread alone (an idle player's frames woke every core's worker several
// times a frame). Seen in a fresh process, whose workers start when first needed.
TEST(DrawBands, ADrawWorthLessThanAThreadStartsNoWorker) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts threads of its own in a forked child";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer starts threads of its own in a forked child";
#endif
#endif
    const pid_t child = fork();
    if (child == 0) {
        bool alone = StartGraphics(640, 480) == 0;
        const int photo = NoiseImage(200, 200, 3);  // large enough for bands, too little for a thread
        SetDrawTarget(GetBackScreen());
        const int before = ThreadsOfThisProcess();
        DrawImage(10, 10, photo, true);
        alone = alone && GetImagePixel(GetBackScreen(), 20, 20) != 0 && ThreadsOfThisProcess() == before;
        // Past a thread's share the workers do start, where the process may use several cores.
        const int screen = NoiseImage(640, 480, 5);
        DrawImage(0, 0, screen, true);
        cpu_set_t cores;
        const bool several = sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 1;
        const bool helped = !several || ThreadsOfThisProcess() > before;
        _exit(alone && helped ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
