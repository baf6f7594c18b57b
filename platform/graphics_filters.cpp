// In-place image filters: hue/saturation/brightness and Gaussian blur.
#include <algorithm>
#include <cmath>

#include "platform/graphics_internal.h"

namespace {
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

void HslToRgb(double h, double s, double l, double& r, double& g, double& b) {
    if (s <= 0) {
        r = g = b = l;
        return;
    }
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q, t = h / 360;
    r = HueToRgb(p, q, t + 1.0 / 3);
    g = HueToRgb(p, q, t);
    b = HueToRgb(p, q, t - 1.0 / 3);
}
}  // namespace

int ApplyHsbFilter(int image, bool absoluteHue, int hue, int saturation, int brightness) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    MarkWritten(*e->store);
    const double sat = std::clamp(saturation, -255, 255) / 255.0;
    const double bri = std::clamp(brightness, -255, 255) / 255.0;
    for (int y = 0; y < e->height; ++y) {
        uint32_t* row = PixelAt(*e, 0, y);
        for (int x = 0; x < e->width; ++x) {
            uint32_t p = e->store->alpha ? UnpremultiplyPixel(row[x]) : (row[x] | 0xFF000000u);
            if ((p >> 24) == 0) continue;
            double h, s, l, r, g, b;
            RgbToHsl(((p >> 16) & 255) / 255.0, ((p >> 8) & 255) / 255.0, (p & 255) / 255.0, h, s, l);
            h = absoluteHue ? hue : h + hue;
            h = std::fmod(h, 360.0);
            if (h < 0) h += 360;
            s = std::clamp(s * (1 + sat), 0.0, 1.0);
            l = bri < 0 ? l * (1 + bri) : l + (1 - l) * bri;
            HslToRgb(h, s, l, r, g, b);
            auto c = [](double v) { return static_cast<uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
            uint32_t out = (p & 0xFF000000u) | c(r) << 16 | c(g) << 8 | c(b);
            row[x] = e->store->alpha ? PremultiplyPixel(out) : out;
        }
    }
    return 0;
}

int ApplyGaussianFilter(int image, int width, int strength) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    const double sigma = strength / 100.0;
    if (sigma <= 0) return 0;
    const int radius = std::max(1, std::min(std::clamp(width, 8, 32) / 2, static_cast<int>(std::ceil(sigma * 3))));
    std::vector<uint32_t> kernel(2 * radius + 1);
    double total = 0;
    std::vector<double> k(2 * radius + 1);
    for (int i = -radius; i <= radius; ++i) total += k[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    for (int i = 0; i <= 2 * radius; ++i) kernel[i] = static_cast<uint32_t>(std::lround(k[i] / total * 65536));

    const int w = e->width, h = e->height;
    MarkWritten(*e->store);
    std::vector<uint32_t> temp(static_cast<size_t>(w) * h);
    // Horizontal into temp, vertical back; edges repeat the border pixel.
    auto blur = [&](auto get, auto put, int length, int lines) {
        for (int line = 0; line < lines; ++line)
            for (int i = 0; i < length; ++i) {
                uint32_t acc[4] = {32768, 32768, 32768, 32768};
                for (int t = -radius; t <= radius; ++t) {
                    uint32_t p = get(line, std::clamp(i + t, 0, length - 1));
                    uint32_t kw = kernel[t + radius];
                    for (int c = 0; c < 4; ++c) acc[c] += ((p >> (c * 8)) & 255) * kw;
                }
                uint32_t out = 0;
                for (int c = 0; c < 4; ++c) out |= std::min(acc[c] >> 16, 255u) << (c * 8);
                put(line, i, out);
            }
    };
    blur([&](int y, int x) { return *PixelAt(*e, x, y); },
         [&](int y, int x, uint32_t v) { temp[static_cast<size_t>(y) * w + x] = v; }, w, h);
    blur([&](int x, int y) { return temp[static_cast<size_t>(y) * w + x]; },
         [&](int x, int y, uint32_t v) { *PixelAt(*e, x, y) = v; }, h, w);
    if (!e->store->alpha)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *PixelAt(*e, x, y) |= 0xFF000000u;
    return 0;
}

namespace {
// Applies a per-channel table to the straight colours of every pixel.
int ApplyTable(int image, const uint8_t table[256]) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    MarkWritten(*e->store);
    for (int y = 0; y < e->height; ++y) {
        uint32_t* row = PixelAt(*e, 0, y);
        for (int x = 0; x < e->width; ++x) {
            uint32_t p = e->store->alpha ? UnpremultiplyPixel(row[x]) : (row[x] | 0xFF000000u);
            uint32_t out = (p & 0xFF000000u) | uint32_t(table[(p >> 16) & 255]) << 16 |
                           uint32_t(table[(p >> 8) & 255]) << 8 | table[p & 255];
            row[x] = e->store->alpha ? PremultiplyPixel(out) : out;
        }
    }
    return 0;
}
}  // namespace

int ApplyInvertFilter(int image) {
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    return ApplyTable(image, table);
}

int ApplyLevelFilter(int image, int inLow, int inHigh, int gammaPercent, int outLow, int outHigh) {
    inLow = std::clamp(inLow, 0, 255);
    inHigh = std::clamp(inHigh, 0, 255);
    outLow = std::clamp(outLow, 0, 255);
    outHigh = std::clamp(outHigh, 0, 255);
    const double gamma = std::max(gammaPercent, 1) / 100.0;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) {
        double t = inHigh > inLow ? std::clamp((i - inLow) / double(inHigh - inLow), 0.0, 1.0) : (i >= inHigh ? 1.0 : 0.0);
        t = std::pow(t, 1.0 / gamma);
        table[i] = static_cast<uint8_t>(std::clamp(std::lround(outLow + t * (outHigh - outLow)), 0L, 255L));
    }
    return ApplyTable(image, table);
}
