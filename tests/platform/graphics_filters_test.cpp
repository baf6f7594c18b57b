// The screen filters pinned pixel for pixel against plain versions of the same arithmetic, on
// varied images: random colours and alphas, runs of equal colours, images smaller than the blur
// kernel and sub-images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics.h"
#include "platform/image_files.h"
#include "tests/support/compositor_fixture.h"

namespace {

// ---- Plain versions: doubles for the hue filter, a clamped tap loop per channel for the blur ----

void RgbToHsl(double r, double g, double b, double& h, double& s, double& l) {
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2;
    if (mx == mn) {
        h = s = 0;
        return;
    }
    double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h *= 60;
}

double HueToRgb(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

uint32_t PlainHsb(uint32_t straight, bool absoluteHue, int hue, int saturation, int brightness) {
    const double sat = std::clamp(saturation, -255, 255) / 255.0;
    const double bri = std::clamp(brightness, -255, 255) / 255.0;
    double h, s, l, r, g, b;
    RgbToHsl(((straight >> 16) & 255) / 255.0, ((straight >> 8) & 255) / 255.0, (straight & 255) / 255.0, h, s, l);
    h = absoluteHue ? hue : h + hue;
    h = std::fmod(h, 360.0);
    if (h < 0) h += 360;
    s = std::clamp(s * (1 + sat), 0.0, 1.0);
    l = bri < 0 ? l * (1 + bri) : l + (1 - l) * bri;
    if (s <= 0) {
        r = g = b = l;
    } else {
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q, t = h / 360;
        r = HueToRgb(p, q, t + 1.0 / 3);
        g = HueToRgb(p, q, t);
        b = HueToRgb(p, q, t - 1.0 / 3);
    }
    auto c = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return (straight & 0xFF000000u) | c(r) << 16 | c(g) << 8 | c(b);
}

// Blurs premultiplied pixels (w x h, row by row) the way the filter does: horizontal, then vertical.
void PlainBlur(std::vector<uint32_t>& px, int w, int h, int width, int strength) {
    const double sigma = strength / 100.0;
    if (sigma <= 0) return;
    const int radius = std::max(1, std::min(std::clamp(width, 8, 32) / 2, static_cast<int>(std::ceil(sigma * 3))));
    std::vector<double> k(2 * radius + 1);
    std::vector<uint32_t> kernel(2 * radius + 1);
    double total = 0;
    for (int i = -radius; i <= radius; ++i) total += k[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (int i = 0; i <= 2 * radius; ++i) kernel[i] = static_cast<uint32_t>(std::lround(k[i] / total * 65536));
    auto tap = [&](auto at, int length, int i) {
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            uint32_t acc = 32768;
            for (int t = -radius; t <= radius; ++t)
                acc += ((at(std::clamp(i + t, 0, length - 1)) >> (c * 8)) & 255) * kernel[t + radius];
            out |= std::min(acc >> 16, 255u) << (c * 8);
        }
        return out;
    };
    std::vector<uint32_t> temp(px.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) temp[y * w + x] = tap([&](int i) { return px[y * w + i]; }, w, x);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) px[y * w + x] = tap([&](int i) { return temp[i * w + x]; }, h, y);
}

// ---- Images -------------------------------------------------------------------------------------

// Straight colours: runs of equal pixels (as game frames have), greys, pure hues and random colours
// with alphas of 0, 255 and between.
std::vector<uint32_t> VariedPixels(int count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint32_t> out;
    uint32_t last = 0xFF808080u;
    while (static_cast<int>(out.size()) < count) {
        uint32_t rgb = static_cast<uint32_t>(random() & 0xFFFFFF);
        switch (random() % 6) {
            case 0: rgb = (rgb & 255) * 0x010101u; break;             // grey
            case 1: rgb &= 0xFF0000u >> (8 * (random() % 3)); break;  // one channel
            case 2: rgb = (rgb & 0x0F0F0F) * 17; break;               // coarse steps
            default: break;
        }
        uint32_t alphas[4] = {255, 0, static_cast<uint32_t>(1 + random() % 254), 255};
        uint32_t p = alphas[random() % 4] << 24 | rgb;
        int run = random() % 3 == 0 ? 1 + random() % 9 : 1;
        if (random() % 5 == 0) p = last;  // the same colour again after others
        for (int i = 0; i < run && static_cast<int>(out.size()) < count; ++i) out.push_back(p);
        last = p;
    }
    return out;
}

struct Picture {
    int handle = -1;
    int w = 0, h = 0;
    bool alpha = true;
    std::vector<uint32_t> stored;  // premultiplied (alpha) or with alpha forced to 255, as kept
};

Picture MakePicture(int w, int h, bool alpha, uint32_t seed) {
    Picture p{alpha ? CreateImage(w, h) : CreateDrawScreen(w, h, false), w, h, alpha, {}};
    std::vector<uint32_t> px = VariedPixels(w * h, seed);
    for (int i = 0; i < w * h; ++i) {
        SetImagePixel(p.handle, i % w, i / w, px[i]);
        p.stored.push_back(alpha ? PremultiplyPixel(px[i]) : px[i] | 0xFF000000u);
    }
    return p;
}

// The straight colours GetImagePixels gives for kept pixels.
std::vector<uint32_t> AsRead(const std::vector<uint32_t>& stored, bool alpha) {
    std::vector<uint32_t> out;
    for (uint32_t p : stored) out.push_back(alpha ? UnpremultiplyPixel(p) : p | 0xFF000000u);
    return out;
}

// Index of the first pixel that differs, or -1.
int FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<int>(i);
    return -1;
}

// Three threads, so that images of 16 rows or more are filtered in bands on any machine.
class Filters : public CompositorTest<8, 8> {
protected:
    void SetUp() override {
        CompositorTest::SetUp();
        SetDrawThreads(3);
    }
};

struct HsbCase {
    bool absoluteHue;
    int hue, saturation, brightness;
};
const HsbCase kHsbCases[] = {
    {false, 30, 0, 0},         {false, -400, 100, -50}, {true, 200, -255, 255},  {false, 725, 300, -300},
    {true, -45, 37, 90},       {false, 0, 0, 0},        {false, 359, -128, 200}, {true, 360, 255, -255},
    {false, 1000003, -20, 20}, {true, -1000003, 0, 1},  {false, 180, -1, -1},    {false, 60, 255, 0},
};

TEST_F(Filters, HsbMatchesPlainDoublesOnEveryPixel) {
    uint32_t seed = 1;
    for (bool alpha : {true, false})
        for (const HsbCase& c : kHsbCases) {
            Picture p = MakePicture(61, 47, alpha, seed++);
            ASSERT_EQ(ApplyHsbFilter(p.handle, c.absoluteHue, c.hue, c.saturation, c.brightness), 0);
            std::vector<uint32_t> expected;
            for (uint32_t s : p.stored) {
                uint32_t straight = alpha ? UnpremultiplyPixel(s) : s;
                if ((straight >> 24) == 0) expected.push_back(s);
                else {
                    uint32_t out = PlainHsb(straight, c.absoluteHue, c.hue, c.saturation, c.brightness);
                    expected.push_back(alpha ? PremultiplyPixel(out) : out);
                }
            }
            std::vector<uint32_t> want = AsRead(expected, alpha), got = GetImagePixels(p.handle);
            int at = FirstDifference(want, got);
            ASSERT_EQ(at, -1) << "alpha " << alpha << " hue " << c.hue << " sat " << c.saturation << " bri "
                              << c.brightness << " at " << at << ": " << std::hex << got[at] << " want " << want[at]
                              << " from " << AsRead(p.stored, alpha)[at];
            DeleteImage(p.handle);
        }
}

TEST_F(Filters, HsbCoversEveryColourOfACube) {
    // Every 5th level of each channel, so rounding at the edges of the hue sextants is hit.
    int image = CreateImage(52, 52 * 52);
    std::vector<uint32_t> straight;
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 5) {
                int i = static_cast<int>(straight.size());
                straight.push_back(0xFF000000u | r << 16 | g << 8 | b);
                SetImagePixel(image, i % 52, i / 52, straight.back());
            }
    for (const HsbCase& c : {HsbCase{false, 90, 0, 0}, HsbCase{true, 300, -60, 40}, HsbCase{false, -1, 80, -80}}) {
        std::vector<uint32_t> before = GetImagePixels(image);
        ASSERT_EQ(ApplyHsbFilter(image, c.absoluteHue, c.hue, c.saturation, c.brightness), 0);
        std::vector<uint32_t> got = GetImagePixels(image);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], PlainHsb(before[i], c.absoluteHue, c.hue, c.saturation, c.brightness))
                << std::hex << before[i] << " hue " << std::dec << c.hue;
    }
}

// Rows of many new colours, each beside a transparent pixel: the colours meet in the memory of
// results (several to a slot in one row), and transparent pixels stay transparent beside any of them.
TEST_F(Filters, HsbKeepsTransparentPixelsBesideManyNewColours) {
    const int w = 512, h = 256;
    int image = CreateImage(w, h);
    std::vector<uint32_t> straight;
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (x % 2 == 0) seed = seed * 1103515245 + 12345;
            straight.push_back(x % 2 ? 0 : 0xFF000000u | seed >> 8);
            SetImagePixel(image, x, y, straight.back());
        }
    ASSERT_EQ(ApplyHsbFilter(image, false, 75, 20, -10), 0);
    std::vector<uint32_t> got = GetImagePixels(image);
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], straight[i] ? PlainHsb(straight[i], false, 75, 20, -10) : 0u)
            << "at " << i << " from " << std::hex << straight[i];
    DeleteImage(image);
}

struct BlurCase {
    int width, strength;
};
const BlurCase kBlurCases[] = {{8, 1},     {8, 50},    {8, 100},   {8, 200},  {4, 300},
                               {8, 800},   {16, 150},  {16, 200},  {16, 230}, {16, 1000},
                               {16, 1600}, {32, 1600}, {32, 3000}, {8, 0},    {8, -5}};

// On three threads the bands are shorter than the widest kernels (rows read from two bands away) or,
// on the tall image, longer (rows of their own between the rows their neighbours read); on one
// thread the image is one band.
TEST_F(Filters, BlurMatchesPlainTapLoopsOnEveryPixel) {
    struct Size {
        int w, h;
    };
    uint32_t seed = 100;
    for (int threads : {3, 1}) {
        SetDrawThreads(threads);
        for (bool alpha : {true, false})
            for (Size size : {Size{53, 41}, Size{1, 1}, Size{3, 2}, Size{2, 19}, Size{40, 1}, Size{37, 131}})
                for (const BlurCase& c : kBlurCases) {
                    Picture p = MakePicture(size.w, size.h, alpha, seed++);
                    ASSERT_EQ(ApplyGaussianFilter(p.handle, c.width, c.strength), 0);
                    std::vector<uint32_t> expected = p.stored;
                    PlainBlur(expected, p.w, p.h, c.width, c.strength);
                    std::vector<uint32_t> want = AsRead(expected, alpha), got = GetImagePixels(p.handle);
                    int at = FirstDifference(want, got);
                    ASSERT_EQ(at, -1) << threads << " threads, alpha " << alpha << " " << p.w << "x" << p.h << " width "
                                      << c.width << " strength " << c.strength << " at " << at << ": " << std::hex
                                      << got[at] << " want " << want[at];
                    DeleteImage(p.handle);
                }
    }
}

TEST_F(Filters, SubImageIsFilteredAloneWithItsOwnEdges) {
    for (bool blur : {false, true}) {
        Picture p = MakePicture(30, 20, true, blur ? 7 : 8);
        int sub = DeriveSubImage(p.handle, 5, 4, 17, 11);
        ASSERT_EQ(blur ? ApplyGaussianFilter(sub, 16, 700) : ApplyHsbFilter(sub, false, 140, 50, -30), 0);
        std::vector<uint32_t> inside;
        for (int y = 4; y < 15; ++y)
            for (int x = 5; x < 22; ++x) inside.push_back(p.stored[y * 30 + x]);
        if (blur) PlainBlur(inside, 17, 11, 16, 700);
        else
            for (uint32_t& s : inside) {
                uint32_t straight = UnpremultiplyPixel(s);
                if (straight >> 24) s = PremultiplyPixel(PlainHsb(straight, false, 140, 50, -30));
            }
        std::vector<uint32_t> want = p.stored;
        for (int y = 4; y < 15; ++y)
            for (int x = 5; x < 22; ++x) want[y * 30 + x] = inside[(y - 4) * 17 + (x - 5)];
        EXPECT_EQ(FirstDifference(AsRead(want, true), GetImagePixels(p.handle)), -1) << "blur " << blur;
        EXPECT_EQ(FirstDifference(AsRead(inside, true), GetImagePixels(sub)), -1) << "blur " << blur;
    }
}

TEST_F(Filters, UnknownHandleFails) {
    EXPECT_EQ(ApplyHsbFilter(12345, false, 10, 0, 0), -1);
    EXPECT_EQ(ApplyGaussianFilter(12345, 8, 100), -1);
}

}  // namespace
