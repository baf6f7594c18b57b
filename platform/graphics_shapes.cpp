// Boxes, lines, ovals and triangles: their pixels are gathered in a coverage mask first, so
// that a blended shape touches each pixel once. Shapes reaching far beyond the target draw the
// part that can be seen, in time bounded by the target's size.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/graphics_internal.h"

namespace {
void DrawSolid(uint32_t color, pixman_image_t* cover, DrawRect box) {
    DrawLayer layer;
    layer.solid = true;
    layer.rgb = color & 0xFFFFFF;
    layer.cover = cover;
    layer.box = box;
    CompositeToTarget(layer);
}

// A pixel box from 64-bit bounds, pulled in to where boxes cannot overflow.
DrawRect WideBox(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    auto pull = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -kFarCoordinate, kFarCoordinate)); };
    return DrawRect{pull(x1), pull(y1), pull(x2), pull(y2)};
}

// A mask over `box` cut to the draw area; null when nothing of it can be seen.
struct Cover {
    DrawRect box;
    pixman_image_t* image = nullptr;
    uint8_t* bits = nullptr;
    int stride = 0;
    explicit Cover(DrawRect want) {
        DrawRect clip = TargetClip();
        box = DrawRect{std::max(want.x1, clip.x1), std::max(want.y1, clip.y1), std::min(want.x2, clip.x2),
                       std::min(want.y2, clip.y2)};
        if (box.Empty()) return;
        image = CreateCover(box);
        if (!image) return;
        bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(image));
        stride = pixman_image_get_stride(image);
    }
    ~Cover() {
        if (image) pixman_image_unref(image);
    }
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;
    void Set(int x, int y) {
        if (x >= box.x1 && x < box.x2 && y >= box.y1 && y < box.y2) bits[(y - box.y1) * stride + (x - box.x1)] = 255;
    }
    void Span(int64_t y, int64_t x1, int64_t x2) {
        if (y < box.y1 || y >= box.y2) return;
        x1 = std::max<int64_t>(x1, box.x1);
        x2 = std::min<int64_t>(x2, box.x2);
        for (int64_t x = x1; x < x2; ++x) bits[(y - box.y1) * stride + (x - box.x1)] = 255;
    }
};

// Cuts the segment to `box` (Liang-Barsky); false when none of it lies inside.
bool ClipSegment(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, const DrawRect& box) {
    const double dx = static_cast<double>(x2 - x1), dy = static_cast<double>(y2 - y1);
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(x1 - box.x1), static_cast<double>(box.x2 - x1),
                         static_cast<double>(y1 - box.y1), static_cast<double>(box.y2 - y1)};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
    const double ox = static_cast<double>(x1), oy = static_cast<double>(y1);
    if (t1 < 1) x2 = std::llround(ox + t1 * dx), y2 = std::llround(oy + t1 * dy);
    if (t0 > 0) x1 = std::llround(ox + t0 * dx), y1 = std::llround(oy + t0 * dy);
    return true;
}

// A square brush of `thickness` moved along the line's steps. Each row of the brush's trail is
// one span, so the cost follows the rows of the mask, not the brush area times the steps.
void CoverLine(Cover& c, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int thickness) {
    const int before = (thickness - 1) / 2;
    // A very long line is first cut to the stretch whose brush can reach the mask (its steps then
    // may fall a pixel apart from the uncut line's); shorter ones are walked whole, exactly.
    constexpr int64_t kLongestWalk = 1 << 16;
    if (std::max(std::llabs(x2 - x1), std::llabs(y2 - y1)) > kLongestWalk) {
        const DrawRect reach{c.box.x1 - thickness - 1, c.box.y1 - thickness - 1, c.box.x2 + thickness + 1,
                             c.box.y2 + thickness + 1};
        if (!ClipSegment(x1, y1, x2, y2, reach)) return;
    }
    const int64_t top = std::min(y1, y2);
    std::vector<int64_t> lo(static_cast<size_t>(std::llabs(y2 - y1) + 1), INT64_MAX), hi(lo.size(), INT64_MIN);
    int64_t dx = std::llabs(x2 - x1), dy = -std::llabs(y2 - y1);
    int64_t sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int64_t err = dx + dy;
    for (;;) {
        const size_t row = static_cast<size_t>(y1 - top);
        lo[row] = std::min(lo[row], x1);
        hi[row] = std::max(hi[row], x1);
        if (x1 == x2 && y1 == y2) break;
        int64_t e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
    // Row y is covered by the steps whose y lies in (y + before - thickness, y + before].
    for (int64_t y = c.box.y1; y < c.box.y2; ++y) {
        int64_t from = std::max<int64_t>(y + before - thickness + 1, top) - top;
        int64_t to = std::min<int64_t>(y + before, top + static_cast<int64_t>(lo.size()) - 1) - top;
        int64_t left = INT64_MAX, right = INT64_MIN;
        for (int64_t k = from; k <= to; ++k) {
            left = std::min(left, lo[static_cast<size_t>(k)]);
            right = std::max(right, hi[static_cast<size_t>(k)]);
        }
        if (left <= right) c.Span(y, left - before, right - before + thickness);
    }
}

// (dx/rx)^2 + (dy/ry)^2 <= 1, exactly, for any int radii.
bool InOval(int64_t dx, int64_t dy, int64_t rx, int64_t ry) {
    if (std::llabs(dx) > rx || std::llabs(dy) > ry) return false;
    using Wide = __int128;
    Wide a = static_cast<Wide>(dx * dx) * (ry * ry) + static_cast<Wide>(dy * dy) * (rx * rx);
    return a <= static_cast<Wide>(rx * rx) * (ry * ry);
}
}  // namespace

void DrawBox(int x1, int y1, int x2, int y2, uint32_t color, bool filled) {
    // Far corners are pulled in: the box still covers the whole target.
    auto pull = [](int v) { return static_cast<int>(std::clamp<int64_t>(v, -kFarCoordinate, kFarCoordinate)); };
    x1 = pull(x1), y1 = pull(y1), x2 = pull(x2), y2 = pull(y2);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (x1 == x2 || y1 == y2) return;
    if (filled) {
        DrawSolid(color, nullptr, DrawRect{x1, y1, x2, y2});
        return;
    }
    // Four strips that do not overlap.
    DrawSolid(color, nullptr, DrawRect{x1, y1, x2, y1 + 1});
    if (y2 - y1 > 1) DrawSolid(color, nullptr, DrawRect{x1, y2 - 1, x2, y2});
    if (y2 - y1 > 2) {
        DrawSolid(color, nullptr, DrawRect{x1, y1 + 1, x1 + 1, y2 - 1});
        if (x2 - x1 > 1) DrawSolid(color, nullptr, DrawRect{x2 - 1, y1 + 1, x2, y2 - 1});
    }
}

void DrawLine(int x1, int y1, int x2, int y2, uint32_t color, int thickness) {
    thickness = std::clamp(thickness, 1, 1024);
    const int64_t pad = thickness;
    Cover c(WideBox(std::min<int64_t>(x1, x2) - pad, std::min<int64_t>(y1, y2) - pad,
                    std::max<int64_t>(x1, x2) + pad + 1, std::max<int64_t>(y1, y2) + pad + 1));
    if (!c.image) return;
    CoverLine(c, x1, y1, x2, y2, thickness);
    DrawSolid(color, c.image, c.box);
}

void DrawOval(int cx, int cy, int rx, int ry, uint32_t color, bool filled) {
    const int64_t ax = std::llabs(static_cast<int64_t>(rx)), ay = std::llabs(static_cast<int64_t>(ry));
    Cover c(WideBox(cx - ax, cy - ay, cx + ax + 1, cy + ay + 1));
    if (!c.image) return;
    auto inside = [ax, ay](int64_t dx, int64_t dy) {
        if (ax == 0 || ay == 0)
            return (ax == 0 ? dx == 0 : std::llabs(dx) <= ax) && (ay == 0 ? dy == 0 : std::llabs(dy) <= ay);
        return InOval(dx, dy, ax, ay);
    };
    for (int y = c.box.y1; y < c.box.y2; ++y)
        for (int x = c.box.x1; x < c.box.x2; ++x) {
            int64_t dx = static_cast<int64_t>(x) - cx, dy = static_cast<int64_t>(y) - cy;
            if (!inside(dx, dy)) continue;
            // The outline keeps the inside pixels that touch the outside.
            if (filled || !inside(dx - 1, dy) || !inside(dx + 1, dy) || !inside(dx, dy - 1) || !inside(dx, dy + 1))
                c.Set(x, y);
        }
    DrawSolid(color, c.image, c.box);
}

void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, bool filled) {
    Cover c(WideBox(std::min({x1, x2, x3}), std::min({y1, y2, y3}), std::max<int64_t>({x1, x2, x3}) + 1,
                    std::max<int64_t>({y1, y2, y3}) + 1));
    if (!c.image) return;
    if (filled) {
        // Corners at pixel centres, so that the filled and outlined triangles agree.
        double xs[3] = {x1 + 0.5, x2 + 0.5, x3 + 0.5}, ys[3] = {y1 + 0.5, y2 + 0.5, y3 + 0.5};
        CoverTriangle(c.image, c.box, xs, ys);
    } else {
        CoverLine(c, x1, y1, x2, y2, 1);
        CoverLine(c, x2, y2, x3, y3, 1);
        CoverLine(c, x3, y3, x1, y1, 1);
    }
    DrawSolid(color, c.image, c.box);
}
