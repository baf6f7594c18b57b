// Shapes and framed windows of sized pictures. Shapes are drawn white, so that the picture's
// brightness gives them their colour; gradients bring their own colours.
#include "screen/picture_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/graphics.h"
#include "core/process_settings.h"
#include "core/tween.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A screen coordinate for the kit; sizes far past the screen are drawn clipped, never wrapped.
int Pixel(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -2147483647, 2147483647)); }

// The six colour digits of a gradient: start red, green, blue, then end red, green, blue.
void GradientColours(int parameter, int (&start)[3], int (&end)[3]) {
    int digits = parameter % 1000000;
    int value[6];
    for (int k = 5; k >= 0; --k) {
        value[k] = std::clamp((digits % 10) * 29, 0, 255);
        digits /= 10;
    }
    for (int k = 0; k < 3; ++k) start[k] = value[k], end[k] = value[k + 3];
}

uint32_t Rgb(int64_t r, int64_t g, int64_t b) {
    auto c = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// Stripes of one game pixel (s screen pixels) from a1 toward a2 along one axis, b1..b2 across it,
// then the rest in the end colour. Only the stripes that reach the screen are drawn, so a huge
// gradient costs what a screen-wide one does.
void DrawGradient(bool horizontal, int64_t a1, int64_t a2, int64_t b1, int64_t b2, int parameter) {
    const int64_t s = std::max(g_ScreenScale, 1);
    const int64_t n = std::llabs(a2 - a1) / s;
    int start[3], end[3];
    GradientColours(parameter, start, end);
    const int64_t screen = horizontal ? g_ScreenWidth : g_ScreenHeight;
    const int64_t first = std::max<int64_t>(0, (0 - a1) / s - 1);
    const int64_t last = std::min<int64_t>(n - 1, (screen - a1) / s + 1);
    auto box = [&](int64_t from, int64_t to, uint32_t colour) {
        if (horizontal) DrawBox(Pixel(from), Pixel(b1), Pixel(to), Pixel(b2), colour, true);
        else DrawBox(Pixel(b1), Pixel(from), Pixel(b2), Pixel(to), colour, true);
    };
    for (int64_t i = first; i <= last; ++i) {
        int64_t c[3];
        // 128 bits: stripe numbers of a zoomed gradient reach 2^62.
        for (int k = 0; k < 3; ++k)
            c[k] = start[k] - static_cast<int64_t>(static_cast<__int128>(i) * (start[k] - end[k]) / n);
        box(a1 + i * s, a1 + (i + 1) * s, Rgb(c[0], c[1], c[2]));
    }
    box(a1 + n * s, a2, Rgb(end[0], end[1], end[2]));
}

void DrawTriangleShape(int direction, int64_t x1, int64_t y1, int64_t x2, int64_t y2, bool filled) {
    const int64_t mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    int64_t p[6];
    switch (direction) {
        case 1: p[0] = x1, p[1] = y1, p[2] = x2, p[3] = y1, p[4] = mx, p[5] = y2; break;  // down
        case 2: p[0] = x2, p[1] = y1, p[2] = x2, p[3] = y2, p[4] = x1, p[5] = my; break;  // left
        case 3: p[0] = x1, p[1] = y1, p[2] = x1, p[3] = y2, p[4] = x2, p[5] = my; break;  // right
        case 4: p[0] = x1, p[1] = y2, p[2] = x2, p[3] = y2, p[4] = mx, p[5] = y1; break;  // up
        default: return;
    }
    DrawTriangle(Pixel(p[0]), Pixel(p[1]), Pixel(p[2]), Pixel(p[3]), Pixel(p[4]), Pixel(p[5]), kWhite, filled);
}

void DrawShape(const Game_Picture& p, const SizedPictureBox& b) {
    const double s = std::max(g_ScreenScale, 1);
    auto at = [s](double v) { return static_cast<int64_t>(std::clamp(std::trunc(s * v), -4e18, 4e18)); };
    const int64_t x1 = at(b.left), x2 = at(b.right), y1 = at(b.top), y2 = at(b.bottom);
    const bool filled = p.shapeFill != 0;
    switch (p.shapeKind) {
        case 0: DrawBox(Pixel(x1), Pixel(y1), Pixel(x2), Pixel(y2), kWhite, filled); break;
        case 1: DrawLine(Pixel(x1), Pixel(y1), Pixel(x2), Pixel(y2), kWhite, p.shapeFill); break;
        case 2:
            DrawOval(Pixel((x1 + x2) / 2), Pixel((y1 + y2) / 2), Pixel(std::llabs(x2 - x1) / 2),
                     Pixel(std::llabs(y2 - y1) / 2), kWhite, filled);
            break;
        case 3: DrawTriangleShape(p.shapeParameter, x1, y1, x2, y2, filled); break;
        case 4: DrawGradient(true, x1, x2, y1, y2, p.shapeParameter); break;
        case 5: DrawGradient(false, y1, y2, x1, x2, p.shapeParameter); break;
        default: break;
    }
}

// Nine cells: corners at their size, edges and centre stretched or tiled between them.
void DrawFramedWindow(const Game_Picture& p, const SizedPictureBox& b, int angle) {
    if (p.subImages.size() < 9) return;  // an image too small to be cut into nine cells
    const int64_t left = static_cast<int64_t>(b.left), right = static_cast<int64_t>(b.right);
    const int64_t top = static_cast<int64_t>(b.top), bottom = static_cast<int64_t>(b.bottom);
    const int64_t cw = p.cellWidth, ch = p.cellHeight, s = std::max(g_ScreenScale, 1);
    auto stretch = [&](int cell, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        DrawImageStretched(Pixel(s * x1), Pixel(s * y1), Pixel(s * x2), Pixel(s * y2), p.subImages[cell], true);
    };
    stretch(0, left, top, left + cw, top + ch);
    stretch(2, right - cw, top, right, top + ch);
    stretch(6, left, bottom - ch, left + cw, bottom);
    stretch(8, right - cw, bottom - ch, right, bottom);
    struct Piece {
        int cell;
        int64_t x1, y1, x2, y2;
        bool offsetX, offsetY;
    };
    const Piece pieces[] = {{3, left, top + ch, left + cw, bottom - ch, false, true},
                            {5, right - cw, top + ch, right, bottom - ch, false, true},
                            {1, left + cw, top, right - cw, top + ch, true, false},
                            {4, left + cw, top + ch, right - cw, bottom - ch, true, true},
                            {7, left + cw, bottom - ch, right - cw, bottom, true, false}};
    // A window narrower or lower than its corners has no room for the pieces between them.
    for (const Piece& piece : pieces) {
        if (piece.x2 <= piece.x1 || piece.y2 <= piece.y1) continue;
        if (p.tileFlag == 0) {
            stretch(piece.cell, piece.x1, piece.y1, piece.x2, piece.y2);
            continue;
        }
        // Offsets that put a copy's centre on the middle of the piece.
        const int64_t tx = cw > 0 ? ((right - left - cw) % (2 * cw)) / 2 : 0;
        const int64_t ty = ch > 0 ? ((bottom - top - ch) % (2 * ch)) / 2 : 0;
        const int64_t ox = piece.x1 - (piece.offsetX ? tx : 0), oy = piece.y1 - (piece.offsetY ? ty : 0);
        const double turn = piece.cell == 4 ? angle * 0.0017453292519444446 : 0;
        DrawImageTiledTurned(Pixel(s * piece.x1), Pixel(s * piece.y1), Pixel(s * piece.x2), Pixel(s * piece.y2),
                             Pixel(s * ox), Pixel(s * oy), static_cast<double>(s), turn, p.subImages[piece.cell], true);
    }
}

}  // namespace

SizedPictureBox SizedPictureRect(const Game_Picture& p, int r, int t) {
    const double w = p.columns, h = p.rows;
    const double x1 = std::trunc(p.xTarget), x0 = std::trunc(p.xStart);
    const double y1 = std::trunc(p.yTarget), y0 = std::trunc(p.yStart);
    const double zx = TweenExactNow(p.zoomXTarget, p.zoomXStart, r, t),
                 zy = TweenExactNow(p.zoomYTarget, p.zoomYStart, r, t);
    const double l1 = x1 - PictureAnchorX(p.anchor) * w * p.zoomXTarget / 100;
    const double l0 = x0 - PictureAnchorX(p.previousAnchor) * w * p.zoomXStart / 100;
    const double t1 = y1 - PictureAnchorY(p.anchor) * h * p.zoomYTarget / 100;
    const double t0 = y0 - PictureAnchorY(p.previousAnchor) * h * p.zoomYStart / 100;
    SizedPictureBox b;
    b.left = TweenExactNow(l1, l0, r, t);
    b.top = TweenExactNow(t1, t0, r, t);
    // Anchors on the right or bottom edge put that edge on the anchor point itself.
    // Integer interpolation of the anchor point, as the edges on it are whole pixels.
    auto point = [r, t](double target, double start) {
        auto whole = [](double v) { return static_cast<int64_t>(std::clamp(v, -1e15, 1e15)); };
        return static_cast<double>(TweenNow(whole(target), whole(start), r, t));
    };
    if (p.anchor == 3 || p.anchor == 4) {
        b.right = point(x1, x0);
    } else {
        b.right = b.left + zx * w / 100 + (p.anchor == 0 || p.anchor == 2 ? 0.5 : 0);
    }
    if (p.anchor == 2 || p.anchor == 4 || p.anchor == 6) {
        b.bottom = point(y1, y0);
    } else {
        b.bottom = b.top + zy * h / 100 + (p.anchor == 0 ? 0.5 : 0);
    }
    if (p.shapeKind == -1) {
        if (b.right < b.left) std::swap(b.left, b.right);
        if (b.bottom < b.top) std::swap(b.top, b.bottom);
    }
    return b;
}

void DrawSizedPicture(const Game_Picture& p, const SizedPictureBox& b, int angle) {
    const bool line = p.shapeKind == 1;
    if (!line && (std::abs(b.right - b.left) < 1 || std::abs(b.bottom - b.top) < 1)) return;
    if (p.shapeKind == -1) {
        DrawFramedWindow(p, b, angle);
    } else {
        DrawShape(p, b);
    }
}
