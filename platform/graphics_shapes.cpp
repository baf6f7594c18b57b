// Boxes, lines, ovals and triangles: their pixels are gathered in a coverage mask first, so
// that a blended shape touches each pixel once.
#include <algorithm>
#include <cstdlib>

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
    void Span(int y, int x1, int x2) {
        if (y < box.y1 || y >= box.y2) return;
        x1 = std::max(x1, box.x1);
        x2 = std::min(x2, box.x2);
        for (int x = x1; x < x2; ++x) bits[(y - box.y1) * stride + (x - box.x1)] = 255;
    }
};

void CoverLine(Cover& c, int x1, int y1, int x2, int y2, int thickness) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    int before = (thickness - 1) / 2;
    for (;;) {
        for (int oy = -before; oy < thickness - before; ++oy) c.Span(y1 + oy, x1 - before, x1 - before + thickness);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x1 += sx;
        if (e2 <= dx) err += dx, y1 += sy;
    }
}

bool InOval(int dx, int dy, int rx, int ry) {
    // (dx/rx)^2 + (dy/ry)^2 <= 1, in integers.
    int64_t a = static_cast<int64_t>(dx) * dx * ry * ry + static_cast<int64_t>(dy) * dy * rx * rx;
    return a <= static_cast<int64_t>(rx) * rx * ry * ry;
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
    // Also keeps the step loop short.
    if (FarAway(x1) || FarAway(y1) || FarAway(x2) || FarAway(y2) ||
        std::abs(static_cast<int64_t>(x2) - x1) + std::abs(static_cast<int64_t>(y2) - y1) > (1 << 22))
        return;
    int pad = thickness;
    Cover c(DrawRect{std::min(x1, x2) - pad, std::min(y1, y2) - pad, std::max(x1, x2) + pad + 1,
                     std::max(y1, y2) + pad + 1});
    if (!c.image) return;
    CoverLine(c, x1, y1, x2, y2, thickness);
    DrawSolid(color, c.image, c.box);
}

void DrawOval(int cx, int cy, int rx, int ry, uint32_t color, bool filled) {
    if (FarAway(cx) || FarAway(cy) || rx < -(1 << 20) || rx > (1 << 20) || ry < -(1 << 20) || ry > (1 << 20)) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    Cover c(DrawRect{cx - rx, cy - ry, cx + rx + 1, cy + ry + 1});
    if (!c.image) return;
    auto inside = [rx, ry](int dx, int dy) {
        if (rx == 0 || ry == 0) return (rx == 0 ? dx == 0 : std::abs(dx) <= rx) && (ry == 0 ? dy == 0 : std::abs(dy) <= ry);
        return InOval(dx, dy, rx, ry);
    };
    for (int y = c.box.y1; y < c.box.y2; ++y)
        for (int x = c.box.x1; x < c.box.x2; ++x) {
            int dx = x - cx, dy = y - cy;
            if (!inside(dx, dy)) continue;
            // The outline keeps the inside pixels that touch the outside.
            if (filled || !inside(dx - 1, dy) || !inside(dx + 1, dy) || !inside(dx, dy - 1) || !inside(dx, dy + 1))
                c.Set(x, y);
        }
    DrawSolid(color, c.image, c.box);
}

void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t color, bool filled) {
    for (int v : {x1, y1, x2, y2, x3, y3})
        if (FarAway(v)) return;
    Cover c(DrawRect{std::min({x1, x2, x3}), std::min({y1, y2, y3}), std::max({x1, x2, x3}) + 1,
                     std::max({y1, y2, y3}) + 1});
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
