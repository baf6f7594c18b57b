// Smooth turned draws and turned tiles (smooth or nearest) sampled by our own loop give the pixels
// of the graphics library's general sampler, over a table of angles, zooms, opacities, brightnesses
// and blend modes, from images with and without alpha, sub-images and images of one or two pixels,
// onto targets with and without alpha, batched or not, in bands or not, under a draw area and a
// mask.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/graphics.h"

namespace {

constexpr int kTurnedW = 173, kTurnedH = 131;

// An image whose pixels all differ, with alphas from 0 to 255 when it keeps alpha.
int TurnNoiseImage(int w, int h, bool alpha, uint32_t seed) {
    const int image = alpha ? CreateImage(w, h) : CreateDrawScreen(w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            const uint32_t a = (seed >> 8) % 5 == 0 ? 0 : (seed >> 24);
            SetImagePixel(image, x, y, a << 24 | (seed & 0xFFFFFF));
        }
    return image;
}

struct Turn {
    double angle, zoomX, zoomY;
    bool flip;
};
const Turn kTurns[] = {
    {0.001, 1, 1, false},    {0.3, 1.5, 1.5, false},     {M_PI / 4, 0.3, 0.7, false}, {M_PI / 2, 1, 1, false},
    {2.0, 3.2, 2.1, true},   {M_PI, 1.5, 1.5, false},    {-1.1, 0.9, 4.0, false},     {5.5, 1.25, 0.5, true},
    {1e-5, 1.5, 1.5, false}, {3 * M_PI / 2, 2, 2, true}, {0.7, 0.2, 0.25, false},
};

struct Look {
    BlendMode mode;
    int opacity;
    int r, g, b;
};
const Look kLooks[] = {
    {BlendMode::Alpha, 255, 255, 255, 255},   {BlendMode::Alpha, 128, 255, 255, 255},
    {BlendMode::Alpha, 1, 255, 255, 255},     {BlendMode::Alpha, 200, 255, 120, 30},
    {BlendMode::Add, 170, 255, 255, 255},     {BlendMode::Add, 255, 90, 255, 200},
    {BlendMode::Sub, 150, 255, 255, 255},     {BlendMode::Mul, 255, 200, 255, 255},
    {BlendMode::MulAlpha, 90, 255, 255, 255}, {BlendMode::InvSrc, 222, 255, 255, 255},
    {BlendMode::None, 255, 255, 255, 255},
};

// Every turn in every look, from each source, at places on, across and off the edges; the
// target's pixels afterwards.
std::vector<uint32_t> DrawTable(bool own, bool targetAlpha, bool batch, bool areaAndMask) {
    EXPECT_EQ(StartGraphics(kTurnedW, kTurnedH), 0);
    SetTurnedSampler(own);
    const int sheet = TurnNoiseImage(40, 30, true, 3);
    const int sources[] = {TurnNoiseImage(23, 17, true, 7), TurnNoiseImage(19, 12, false, 11),
                           DeriveSubImage(sheet, 5, 4, 13, 9), TurnNoiseImage(1, 1, true, 13),
                           TurnNoiseImage(2, 1, true, 17)};
    const int target = targetAlpha ? CreateDrawScreen(kTurnedW, kTurnedH, true) : GetBackScreen();
    SetDrawTarget(target);
    ClearDrawTarget(0x305070);
    if (areaAndMask) {
        SetDrawArea(9, 7, kTurnedW - 13, kTurnedH - 5);
        CreateMaskScreen();
        FillMaskScreen(0);
        SetDrawTarget(target);  // keeps the area off the mask's own drawing
        SetDrawArea(9, 7, kTurnedW - 13, kTurnedH - 5);
        SetMaskUse(true);
    }
    if (batch) BeginDrawBatch();
    SetDrawSampling(1);
    int i = 0;
    for (const Turn& t : kTurns)
        for (const Look& look : kLooks) {
            SetDrawBlendMode(look.mode, look.opacity);
            SetDrawBrightness(look.r, look.g, look.b);
            const int source = sources[i % 5];
            const double x = (i * 37) % (kTurnedW + 40) - 20 + 0.37 * (i % 3),
                         y = (i * 53) % (kTurnedH + 40) - 20 + 0.61 * (i % 2);
            DrawImageRotatedAt(x, y, 6.5 + i % 4, 4.25, t.zoomX, t.zoomY, t.angle, source, i % 3 != 2, t.flip);
            if (i % 4 == 0) {
                const double c = std::cos(t.angle) * 20, s = std::sin(t.angle) * 20;
                DrawImageQuad(x, y, x + c, y + s, x + c - s * 0.8, y + s + c * 0.8, x - s * 0.8 - 3, y + c * 0.8,
                              source, i % 3 != 1);
            }
            ++i;
        }
    if (batch) EndDrawBatch();
    std::vector<uint32_t> pixels = GetImagePixels(target);
    SetTurnedSampler(true);
    ShutdownGraphics();
    return pixels;
}

TEST(TurnedSampler, GivesTheLibrarySamplersPixels) {
    for (bool targetAlpha : {false, true})
        for (bool batch : {false, true})
            for (bool areaAndMask : {false, true}) {
                const std::vector<uint32_t> library = DrawTable(false, targetAlpha, batch, areaAndMask);
                ASSERT_EQ(library.size(), static_cast<size_t>(kTurnedW * kTurnedH));
                int drawn = 0;
                for (uint32_t p : library) drawn += (p & 0xFFFFFF) != 0x305070;
                EXPECT_GT(drawn, kTurnedW * kTurnedH / 2) << "the table covers most of the target";
                const std::vector<uint32_t> own = DrawTable(true, targetAlpha, batch, areaAndMask);
                int differ = 0, first = -1;
                for (size_t k = 0; k < own.size(); ++k)
                    if (own[k] != library[k]) differ += 1, first = first < 0 ? static_cast<int>(k) : first;
                EXPECT_EQ(differ, 0) << "target alpha " << targetAlpha << " batch " << batch << " area and mask "
                                     << areaAndMask << ": first at (" << first % kTurnedW << ", " << first / kTurnedW
                                     << ") " << std::hex << (first < 0 ? 0 : own[first]) << " want "
                                     << (first < 0 ? 0 : library[first]);
            }
}

// A large image drawn far smaller, where the sampler reads it in place, and drawn nearer its
// size, where it reads a copy; over and added at several turns and opacities.
std::vector<uint32_t> DrawLargeImage(bool own) {
    EXPECT_EQ(StartGraphics(kTurnedW, kTurnedH), 0);
    SetTurnedSampler(own);
    const int image = TurnNoiseImage(420, 300, true, 41);
    SetDrawTarget(GetBackScreen());
    ClearDrawTarget(0x305070);
    SetDrawSampling(1);
    int i = 0;
    for (double zoom : {0.03, 0.1, 0.45})
        for (double angle : {0.2, 2.5, -1.3}) {
            SetDrawBlendMode(i % 2 ? BlendMode::Add : BlendMode::Alpha, 255 - 40 * (i % 3));
            DrawImageRotatedAt(20 + (i * 47) % 140, 15 + (i * 31) % 100, 210, 150, zoom, zoom * 1.2, angle, image, true,
                               i % 2 == 1);
            ++i;
        }
    std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
    SetTurnedSampler(true);
    ShutdownGraphics();
    return pixels;
}

TEST(TurnedSampler, GivesTheLibrarySamplersPixelsOfLargeImages) {
    const std::vector<uint32_t> library = DrawLargeImage(false), own = DrawLargeImage(true);
    ASSERT_EQ(own.size(), library.size());
    int drawn = 0, differ = 0, first = -1;
    for (size_t k = 0; k < own.size(); ++k) {
        drawn += (library[k] & 0xFFFFFF) != 0x305070;
        if (own[k] != library[k]) differ += 1, first = first < 0 ? static_cast<int>(k) : first;
    }
    EXPECT_GT(drawn, static_cast<int>(library.size()) / 2);
    EXPECT_EQ(differ, 0) << "first at (" << first % kTurnedW << ", " << first / kTurnedW << ")";
}

// Turned tiles over rectangles large enough to be drawn in bands, and small ones, with every
// source, scale and look; the target's pixels afterwards.
std::vector<uint32_t> DrawTiles(bool own, bool smooth, int threads, bool areaAndMask) {
    constexpr int kTw = 263, kTh = 197;
    EXPECT_EQ(StartGraphics(kTw, kTh), 0);
    SetTurnedSampler(own);
    SetDrawThreads(threads);
    const int sheet = TurnNoiseImage(40, 30, true, 5);
    const int sources[] = {TurnNoiseImage(23, 17, true, 19), TurnNoiseImage(19, 12, false, 23),
                           DeriveSubImage(sheet, 5, 4, 13, 9), TurnNoiseImage(1, 1, true, 29),
                           TurnNoiseImage(2, 1, true, 31)};
    SetDrawTarget(GetBackScreen());
    ClearDrawTarget(0x305070);
    if (areaAndMask) {
        CreateMaskScreen();
        FillMaskScreen(0);
        SetDrawTarget(GetBackScreen());
        SetDrawArea(9, 7, kTw - 13, kTh - 5);
        SetMaskUse(true);
    }
    SetDrawSampling(smooth);
    const double angles[] = {0.3, -2.2, M_PI / 2, 1e-4, 5.1};
    const double scales[] = {1, 1.5, 0.45, 3.25, 2};
    int i = 0;
    for (const Look& look : kLooks)
        for (double angle : angles) {
            SetDrawBlendMode(look.mode, look.opacity);
            SetDrawBrightness(look.r, look.g, look.b);
            // Every fifth rectangle covers most of the target; the others are smaller and reach past
            // its edges.
            const int x1 = i % 5 == 0 ? -4 : (i * 41) % (kTw + 30) - 30,
                      y1 = i % 5 == 0 ? 3 : (i * 29) % (kTh + 20) - 20;
            const int x2 = i % 5 == 0 ? kTw + 7 : x1 + 20 + i % 60, y2 = i % 5 == 0 ? kTh - 2 : y1 + 15 + i % 45;
            DrawImageTiledTurned(x1, y1, x2, y2, (i * 13) % 50 - 25, -(i * 7) % 31, scales[i % 5], angle,
                                 sources[(i / 5 + i) % 5], i % 3 != 2);
            ++i;
        }
    std::vector<uint32_t> pixels = GetImagePixels(GetBackScreen());
    SetTurnedSampler(true);
    SetDrawThreads(0);
    ShutdownGraphics();
    return pixels;
}

TEST(TurnedSampler, GivesTheLibrarySamplersTiles) {
    for (bool smooth : {false, true})
        for (bool areaAndMask : {false, true}) {
            const std::vector<uint32_t> library = DrawTiles(false, smooth, 1, areaAndMask);
            int drawn = 0;
            for (uint32_t p : library) drawn += (p & 0xFFFFFF) != 0x305070;
            EXPECT_GT(drawn, static_cast<int>(library.size()) / 2) << "the table covers most of the target";
            for (int threads : {1, 3}) {
                const std::vector<uint32_t> own = DrawTiles(true, smooth, threads, areaAndMask);
                ASSERT_EQ(own.size(), library.size());
                int differ = 0, first = -1;
                for (size_t k = 0; k < own.size(); ++k)
                    if (own[k] != library[k]) differ += 1, first = first < 0 ? static_cast<int>(k) : first;
                EXPECT_EQ(differ, 0) << "smooth " << smooth << " area and mask " << areaAndMask << " threads "
                                     << threads << ": first at " << first << " " << std::hex
                                     << (first < 0 ? 0 : own[first]) << " want " << (first < 0 ? 0 : library[first]);
            }
        }
}

}  // namespace
