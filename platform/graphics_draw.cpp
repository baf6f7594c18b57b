// Image draws: plain, flipped, stretched, rectangles, rotated with zoom, quadrilaterals, tiles and
// the wipe-image blend.
#include <algorithm>
#include <cmath>

#include "platform/graphics_gl.h"

namespace {
// Prepares the view for one draw and puts it back to plain afterwards.
class SourceSetup {
public:
    // Opaque draws may use a different pixman image than the entry's own view, so every setting
    // goes to `image_`, the one picked here. It is borrowed: the destructor resets it but does not
    // release it.
    SourceSetup(ImageEntry& e, bool transparent)
        : entry_(e), transparent_(transparent), image_(transparent ? e.view : OpaqueView(e)) {}
    // The view is shared with later draws of the same image, and a plain draw passes only offsets,
    // so a transform or repeat left behind would distort it. The object must therefore outlive the
    // composite call that uses its layer.
    ~SourceSetup() {
        pixman_image_set_transform(image_, nullptr);
        pixman_image_set_filter(image_, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(image_, PIXMAN_REPEAT_NONE);
    }
    // Not copyable: the copy's destructor would put the view back to plain while the original is
    // still drawing with it.
    SourceSetup(const SourceSetup&) = delete;
    SourceSetup& operator=(const SourceSetup&) = delete;
    pixman_image_t* image() const { return image_; }
    // `m` maps target coordinates to image coordinates. False when it does not fit pixman's
    // fixed-point numbers (a zoom so small or large that nothing sensible can be drawn).
    bool Transform(const pixman_f_transform& m) {
        // Both tests run before anything is set, so a false return leaves the view plain and the
        // caller can simply skip the draw.
        pixman_transform_t t;
        for (const auto& row : m.m)
            for (double v : row)
                if (!std::isfinite(v)) return false;
        if (!pixman_transform_from_pixman_f_transform(&t, &m)) return false;
        pixman_image_set_transform(image_, &t);
        // Both forms are kept: the fixed-point one for our own sampler and the batch, the floating
        // one for the layer.
        transform_ = t;
        fTransform_ = m;
        transformed_ = true;
        pixman_image_set_filter(image_, g_Graphics.sampling ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr,
                                0);
        return true;
    }

    // All zeros, not the identity, until Transform has succeeded.
    const pixman_transform_t& transform() const { return transform_; }

    // Call before Describe, which copies the flag into the layer; a later call would change the
    // view but not the layer.
    void Repeat() {
        pixman_image_set_repeat(image_, PIXMAN_REPEAT_NORMAL);
        repeat_ = true;
    }

    // The layer's source, as both forms read it.
    void Describe(DrawLayer& layer) const {
        // A snapshot, so Transform and Repeat have to come first. Offsets, box, cover and direct
        // pixels are left to the caller, and `source` points at the view held by this object.
        layer.source = image_;
        layer.entry = &entry_;
        layer.transparent = transparent_;
        layer.transformed = transformed_;
        layer.transform = fTransform_;
        layer.repeat = repeat_;
        layer.smooth = g_Graphics.sampling != 0;
        if (transformed_)
            DescribeTurned(image_, transform_, layer.smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, repeat_,
                           layer.turned);
    }

private:
    ImageEntry& entry_;
    bool transparent_;
    pixman_image_t* image_;
    pixman_transform_t transform_{};
    pixman_f_transform fTransform_{};
    bool transformed_ = false;
    bool repeat_ = false;
};

// The smallest pixel box holding the points, or an empty box for non-finite input.
DrawRect BoundingBox(const double* xs, const double* ys, int n) {
    double x1 = xs[0], x2 = xs[0], y1 = ys[0], y2 = ys[0];
    for (int i = 1; i < n; ++i) {
        x1 = std::min(x1, xs[i]);
        x2 = std::max(x2, xs[i]);
        y1 = std::min(y1, ys[i]);
        y2 = std::max(y2, ys[i]);
    }
    if (!std::isfinite(x1) || !std::isfinite(x2) || !std::isfinite(y1) || !std::isfinite(y2)) return DrawRect{};
    // Clamped while still doubles, as converting a value outside int's range is undefined. At 2^28
    // a side, the width of the box still fits an int as well. Floor and ceil then round outwards:
    // 10.2 to 19.7 becomes 10 to 20.
    const double limit = 1 << 28;
    auto c = [limit](double v) { return std::clamp(v, -limit, limit); };
    return DrawRect{static_cast<int>(std::floor(c(x1))), static_cast<int>(std::floor(c(y1))),
                    static_cast<int>(std::ceil(c(x2))), static_cast<int>(std::ceil(c(y2)))};
}

// Affine map taking target triangle (dx, dy) onto image triangle (sx, sy). False when degenerate.
bool TriangleMap(const double dx[3], const double dy[3], const double sx[3], const double sy[3],
                 pixman_f_transform& m) {
    // Works from the two edges that leave corner 0. `det` is twice the signed area, so either
    // winding is accepted and only a triangle close to a line is refused, before the divisions by
    // `det`. Mapping (0,0) (20,0) (0,20) onto (0,0) (10,0) (0,10) gives det 400, i00 = 20/400 =
    // 0.05 and m00 = 10 x 0.05 = 0.5: half an image pixel per target pixel.
    double ax = dx[1] - dx[0], ay = dy[1] - dy[0], bx = dx[2] - dx[0], by = dy[2] - dy[0];
    double det = ax * by - bx * ay;
    if (std::fabs(det) < 1e-9) return false;
    // Inverse of [ax bx; ay by].
    double i00 = by / det, i01 = -bx / det, i10 = -ay / det, i11 = ax / det;
    double ux = sx[1] - sx[0], uy = sy[1] - sy[0], vx = sx[2] - sx[0], vy = sy[2] - sy[0];
    double m00 = ux * i00 + vx * i10, m01 = ux * i01 + vx * i11;
    double m10 = uy * i00 + vy * i10, m11 = uy * i01 + vy * i11;
    pixman_f_transform_init_identity(&m);
    m.m[0][0] = m00;
    m.m[0][1] = m01;
    // The offsets are chosen so that target corner 0 lands exactly on image corner 0; the linear
    // part then carries the other two corners.
    m.m[0][2] = sx[0] - m00 * dx[0] - m01 * dy[0];
    m.m[1][0] = m10;
    m.m[1][1] = m11;
    m.m[1][2] = sy[0] - m10 * dx[0] - m11 * dy[0];
    return true;
}

// Lets the blend loops read an untransformed source straight from its pixels.
void SetDirect(DrawLayer& layer, ImageEntry& e, bool transparent) {
    // The image's own pixels serve when its alpha is wanted or there is none to ignore. Otherwise
    // alpha must be dropped, and the opaque view is read instead. Only for layers without
    // transform or repeat: the loops step through `direct` by plain offsets and neither sample nor
    // wrap.
    if (transparent || IsOpaque(e)) {
        layer.direct = PixelAt(e, 0, 0);
        // Strides here count pixels. Rows are as far apart as the store is wide, whatever the
        // width of the entry; pixman reports bytes, hence the division by 4 below.
        layer.directStride = e.store->width;
        layer.directOpaque = !transparent || !e.store->alpha;
    } else {
        pixman_image_t* copy = OpaqueView(e);
        layer.direct = pixman_image_get_data(copy);
        layer.directStride = pixman_image_get_stride(copy) / 4;
        layer.directOpaque = true;
    }
}

// The target pixels a convex quadrilateral touches, in horizontal strips: each strip spans only
// the columns the quadrilateral reaches within its rows (plus a pixel each side), so a turned
// image is not sampled over the empty corners of its bounding box.
constexpr int kStripRows = 16;

// Takes the corners inside the strip and the points where edges cross its top or bottom line; the
// corners must be in outline order. For the edge (0,0)-(32,32) and rows 16 to 32, the top line
// gives x = 16 and the corner gives 32. If nothing reaches the strip, `lo` stays above `hi`.
void StripColumns(const double xs[4], const double ys[4], double top, double bottom, double& lo, double& hi) {
    lo = 1e300, hi = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double ax = xs[i], ay = ys[i], bx = xs[(i + 1) % 4], by = ys[(i + 1) % 4];
        if (ay >= top && ay <= bottom) lo = std::min(lo, ax), hi = std::max(hi, ax);
        for (double y : {top, bottom}) {
            // A positive product means both ends lie on the same side of the line; zero means an
            // end is on it, which the corner test above has counted. What remains has ay different
            // from by, so the division is sound.
            if ((ay - y) * (by - y) >= 0 || ay == by) continue;
            const double x = ax + (y - ay) * (bx - ax) / (by - ay);
            lo = std::min(lo, x), hi = std::max(hi, x);
        }
    }
}

// `quad`, when given, is the outline of what the draw can change (the image grown by half a
// source pixel, as smooth sampling reaches); the pixels outside it are left as they are anyway.
int DrawTransformed(ImageEntry& e, bool transparent, const pixman_f_transform& m, DrawRect box,
                    const double* quadXs = nullptr, const double* quadYs = nullptr) {
    // Boxes are worked out and clipped first, then either queued as one batched draw or composited
    // one by one. Returns 0 even when nothing is visible or the map does not fit.
    if (box.Empty()) return 0;
    SourceSetup src(e, transparent);
    if (!src.Transform(m)) return 0;
    const DrawRect clip = TargetClip();
    std::vector<DrawRect> boxes;
    // The GPU form covers only the turned image's outline by itself, in one draw.
    if (!quadXs || box.y2 - box.y1 <= kStripRows || GpuFormOn()) {
        boxes.push_back(box);
    } else {
        // Starts at the clipped top, so strips above or below the visible area are not computed.
        // Strips share no row, which matters for blending: an overlap would be blended twice.
        for (int y = std::max(box.y1, clip.y1); y < std::min(box.y2, clip.y2); y += kStripRows) {
            double lo, hi;
            // With lo = 37.4 and hi = 80.2 the strip runs from 36 to 82, held within the box. The
            // clamp comes before the conversion to int because corners can lie far outside.
            StripColumns(quadXs, quadYs, y, y + kStripRows, lo, hi);
            if (!(lo <= hi)) continue;
            // Within the box, which is far inside the integer range.
            const double from =
                std::clamp(std::floor(lo) - 1, static_cast<double>(box.x1), static_cast<double>(box.x2));
            const double to = std::clamp(std::ceil(hi) + 1, static_cast<double>(box.x1), static_cast<double>(box.x2));
            boxes.push_back(
                DrawRect{static_cast<int>(from), y, static_cast<int>(to), std::min(y + kStripRows, box.y2)});
        }
    }
    for (DrawRect& b : boxes) {
        b = DrawRect{std::max(b.x1, clip.x1), std::max(b.y1, clip.y1), std::min(b.x2, clip.x2),
                     std::min(b.y2, clip.y2)};
    }
    // Empty boxes go before the batch test, so a draw that is wholly clipped away queues nothing.
    std::erase_if(boxes, [](const DrawRect& b) { return b.Empty(); });
    if (boxes.empty()) return 0;
    // A queued draw runs after this function has returned and `src` has reset the view. It
    // therefore carries its own transform, filter and settings, and holds on to the store; later
    // changes of blend mode or brightness do not reach it. Draws under a mask screen are
    // composited at once.
    if (DrawBatchOpen() && !ActiveMaskScreen() && CurrentTarget()) {
        BatchedDraw draw;
        draw.keep = e.store;
        draw.sourceView = src.image();
        draw.transform = src.transform();
        draw.filter = g_Graphics.sampling ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST;
        draw.settings = CurrentDrawSettings();
        draw.boxes = std::move(boxes);
        QueueBatchedDraw(std::move(draw));
        return 0;
    }
    DrawLayer layer;
    src.Describe(layer);
    for (const DrawRect& b : boxes) {
        layer.box = b;
        CompositeToTarget(layer);
    }
    return 0;
}
}  // namespace

// Returns -1 for an unknown image and 0 otherwise, also when nothing is drawn; the draws below
// keep to this.
int DrawImage(int x, int y, int image, bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    if (FarAway(x) || FarAway(y)) return 0;
    SourceSetup src(*e, transparent);
    DrawLayer layer;
    src.Describe(layer);
    // Offsets are added to target coordinates to get image coordinates: with x = 100, target
    // column 100 reads image column 0.
    layer.dx = -x;
    layer.dy = -y;
    layer.box = DrawRect{x, y, x + e->width, y + e->height};
    SetDirect(layer, *e, transparent);
    CompositeToTarget(layer);
    return 0;
}

// Mirrors by passing the right edge as x1, which makes the horizontal scale negative. A 64 wide
// image at x = 10 goes from 74 to 10: the scale is 64 / -64 = -1 and the offset 74, so the pixel
// centre 10.5 reads 63.5, the last column.
int DrawImageFlipped(int x, int y, int image, bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    return DrawImageStretched(x + e->width, y, x, y + e->height, image, transparent);
}

int DrawImageRect(int x, int y, int srcX, int srcY, int width, int height, int image, bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    if (FarAway(x) || FarAway(y) || FarAway(srcX) || FarAway(srcY) || FarAway(width) || FarAway(height)) return 0;
    // Only the part of the rectangle that lies on the image is drawn.
    int sx1 = std::max(srcX, 0), sy1 = std::max(srcY, 0);
    int sx2 = std::min(srcX + width, e->width), sy2 = std::min(srcY + height, e->height);
    // Also catches a zero or negative width or height.
    if (sx2 <= sx1 || sy2 <= sy1) return 0;
    SourceSetup src(*e, transparent);
    DrawLayer layer;
    src.Describe(layer);
    // Uses the untrimmed corner, so trimming does not shift the picture. With srcX = -5, width 20
    // and x = 100 on a large image, columns 0 to 15 are drawn at 105 to 120, and target column 105
    // still reads column 0.
    layer.dx = srcX - x;
    layer.dy = srcY - y;
    layer.box = DrawRect{x + sx1 - srcX, y + sy1 - srcY, x + sx2 - srcX, y + sy2 - srcY};
    SetDirect(layer, *e, transparent);
    CompositeToTarget(layer);
    return 0;
}

int DrawImageStretchedF(double x1, double y1, double x2, double y2, int image, bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    // Equal edges would divide by zero below. One infinite or NaN coordinate makes the sum
    // non-finite, so a single test covers all four.
    if (x1 == x2 || y1 == y2 || !std::isfinite(x1 + x2 + y1 + y2)) return 0;
    // Unscaled and on whole pixels: the plain draw needs no sampling and can read the pixels
    // directly. A mirrored draw has a negative width and does not match.
    if (x2 - x1 == e->width && y2 - y1 == e->height && x1 == std::floor(x1) && y1 == std::floor(y1))
        return DrawImage(static_cast<int>(x1), static_cast<int>(y1), image, transparent);
    pixman_f_transform m;
    pixman_f_transform_init_identity(&m);
    m.m[0][0] = e->width / (x2 - x1);
    m.m[0][2] = -x1 * m.m[0][0];
    m.m[1][1] = e->height / (y2 - y1);
    m.m[1][2] = -y1 * m.m[1][1];
    double xs[2] = {x1, x2}, ys[2] = {y1, y2};
    // No outline is passed, since a stretched image fills its bounding box. BoundingBox also puts
    // swapped edges in order.
    return DrawTransformed(*e, transparent, m, BoundingBox(xs, ys, 2));
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent) {
    return DrawImageStretchedF(x1, y1, x2, y2, image, transparent);
}

int DrawImageRotatedAt(double x, double y, double centerX, double centerY, double zoomX, double zoomY, double angle,
                       int image, bool transparent, bool flipX) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    return DrawEntryRotatedAt(*e, x, y, centerX, centerY, zoomX, zoomY, angle, transparent, flipX);
}

// The image point (centerX, centerY) lands on (x, y), and the image is zoomed and turned about it.
// The angle is in radians; a positive one turns the image's right side downwards.
int DrawEntryRotatedAt(ImageEntry& image, double x, double y, double centerX, double centerY, double zoomX,
                       double zoomY, double angle, bool transparent, bool flipX) {
    ImageEntry* e = &image;
    for (double v : {x, y, centerX, centerY, zoomX, zoomY, angle})
        if (!std::isfinite(v)) return 0;
    // The inverse map divides by both zooms.
    if (zoomX == 0 || zoomY == 0) return 0;
    // Where the image's top left corner lands if there is no zoom or turn. The shortcut needs it
    // on whole pixels. It is clamped before the cast to int64_t, which would be undefined for a
    // huge value.
    const double left = x - centerX, top = y - centerY;
    if (angle == 0 && zoomX == 1 && zoomY == 1 && !flipX && left == std::floor(left) && top == std::floor(top) &&
        !FarAway(static_cast<int64_t>(std::clamp(left, -1e12, 1e12))) &&
        !FarAway(static_cast<int64_t>(std::clamp(top, -1e12, 1e12)))) {
        // Nothing to transform: the plain draw is exact and much cheaper.
        DrawLayer layer;
        SourceSetup src(*e, transparent);
        src.Describe(layer);
        layer.dx = -static_cast<int>(left);
        layer.dy = -static_cast<int>(top);
        layer.box = DrawRect{-layer.dx, -layer.dy, -layer.dx + e->width, -layer.dy + e->height};
        SetDirect(layer, *e, transparent);
        CompositeToTarget(layer);
        return 0;
    }
    double c = std::cos(angle), s = std::sin(angle);
    // Flipping negates the horizontal zoom, so the image is mirrored about centerX and that point
    // stays on x.
    double fx = flipX ? -zoomX : zoomX;
    // Forward map: image point (u, v) -> target (x, y) + R * Z * ((u, v) - centre).
    auto forward = [&](double u, double v, double& ox, double& oy) {
        double px = (u - centerX) * fx, py = (v - centerY) * zoomY;
        ox = x + c * px - s * py;
        oy = y + s * px + c * py;
    };
    // The first set holds the true corners and gives the box; the second, half a pixel larger,
    // narrows the strips inside it. Both go round the outline in order, as StripColumns joins each
    // corner to the next.
    double xs[4], ys[4], reachXs[4], reachYs[4];
    forward(0, 0, xs[0], ys[0]);
    forward(e->width, 0, xs[1], ys[1]);
    forward(e->width, e->height, xs[2], ys[2]);
    forward(0, e->height, xs[3], ys[3]);
    forward(-0.5, -0.5, reachXs[0], reachYs[0]);
    forward(e->width + 0.5, -0.5, reachXs[1], reachYs[1]);
    forward(e->width + 0.5, e->height + 0.5, reachXs[2], reachYs[2]);
    forward(-0.5, e->height + 0.5, reachXs[3], reachYs[3]);
    pixman_f_transform m;
    pixman_f_transform_init_identity(&m);
    // Inverse: (u, v) = centre + Z^-1 * R^-1 * ((X, Y) - (x, y)).
    m.m[0][0] = c / fx;
    m.m[0][1] = s / fx;
    m.m[1][0] = -s / zoomY;
    m.m[1][1] = c / zoomY;
    // Makes (x, y) map back to the centre. With zoom 2, angle 0, centerX = 32 and x = 100, the
    // scale is 0.5 and the offset 32 - 50 = -18, so target 100 reads 32.
    m.m[0][2] = centerX - m.m[0][0] * x - m.m[0][1] * y;
    m.m[1][2] = centerY - m.m[1][0] * x - m.m[1][1] * y;
    return DrawTransformed(*e, transparent, m, BoundingBox(xs, ys, 4), reachXs, reachYs);
}

int DrawImageRotated(double x, double y, double zoom, double angle, int image, bool transparent, bool flipX) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    // Divided by 2.0 to keep the half pixel: a 5 wide image turns about 2.5.
    return DrawImageRotatedAt(x, y, e->width / 2.0, e->height / 2.0, zoom, zoom, angle, image, transparent, flipX);
}

// Corners go round the image from its top left: top right, bottom right, bottom left. The halves
// meet on the diagonal from corner 1 to corner 3, and the picture can bend there, as this is not a
// perspective map.
int DrawImageQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4, int image,
                  bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    double w = e->width, h = e->height;
    // Two triangles, each with its own affine map; their shared edge covers every pixel once.
    const double tris[2][3][4] = {{{x1, y1, 0, 0}, {x2, y2, w, 0}, {x3, y3, w, h}},
                                  {{x1, y1, 0, 0}, {x3, y3, w, h}, {x4, y4, 0, h}}};
    for (const auto& t : tris) {
        double dx[3], dy[3], sx[3], sy[3];
        for (int i = 0; i < 3; ++i) dx[i] = t[i][0], dy[i] = t[i][1], sx[i] = t[i][2], sy[i] = t[i][3];
        pixman_f_transform m;
        // A flat triangle is skipped alone; the other half is still drawn.
        if (!TriangleMap(dx, dy, sx, sy, m)) continue;
        DrawRect box = BoundingBox(dx, dy, 3);
        DrawRect clip = TargetClip();
        // Clipped before the cover is made, so its size is bounded by the target and not by far
        // corners.
        box = DrawRect{std::max(box.x1, clip.x1), std::max(box.y1, clip.y1), std::min(box.x2, clip.x2),
                       std::min(box.y2, clip.y2)};
        if (box.Empty()) continue;
        pixman_image_t* cover = CreateCover(box);
        if (!cover) continue;
        // The cover starts out cleared and only pixels inside the triangle are set. Its origin is
        // the corner of `box`, so the layer must be given this same box.
        CoverTriangle(cover, box, dx, dy);
        SourceSetup src(*e, transparent);
        if (!src.Transform(m)) {
            pixman_image_unref(cover);
            continue;
        }
        DrawLayer layer;
        src.Describe(layer);
        layer.cover = cover;
        layer.box = box;
        CompositeToTarget(layer);
        // Each path that leaves this pass after the cover was made has to release it.
        pixman_image_unref(cover);
    }
    return 0;
}

int DrawImageTiled(int x1, int y1, int x2, int y2, int originX, int originY, int image, bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    for (int v : {x1, y1, x2, y2, originX, originY})
        if (FarAway(v)) return 0;
    SourceSetup src(*e, transparent);
    // There is no SetDirect here: direct reads would not wrap round, while pixman's repeat does.
    // With originX = 10 and a 64 wide image, target column 9 reads -1, which wraps to 63.
    src.Repeat();
    DrawLayer layer;
    src.Describe(layer);
    layer.dx = -originX;
    layer.dy = -originY;
    layer.box = DrawRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    CompositeToTarget(layer);
    return 0;
}

int DrawImageTiledTurned(int x1, int y1, int x2, int y2, int originX, int originY, double scale, double angle,
                         int image, bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    // A zero scale would divide by zero, and fmod by a zero size gives NaN.
    if (!std::isfinite(angle) || !std::isfinite(scale) || scale <= 0 || e->width < 1 || e->height < 1) return 0;
    const DrawRect clip = TargetClip();
    // Only the box is clipped. The turning centre below comes from the full rectangle, so the
    // pattern stays put when the draw area changes.
    const DrawRect box{std::max(std::min(x1, x2), clip.x1), std::max(std::min(y1, y2), clip.y1),
                       std::min(std::max(x1, x2), clip.x2), std::min(std::max(y1, y2), clip.y2)};
    if (box.Empty()) return 0;
    // Target -> image: turned back about the centre, moved by the origin, then folded into one
    // copy so that the fixed-point transform stays small however far the rectangle reaches.
    const double cx = (static_cast<double>(x1) + x2) / 2, cy = (static_cast<double>(y1) + y2) / 2;
    const double c = std::cos(angle), s = std::sin(angle);
    pixman_f_transform m;
    pixman_f_transform_init_identity(&m);
    m.m[0][0] = c / scale;
    m.m[0][1] = s / scale;
    m.m[1][0] = -s / scale;
    m.m[1][1] = c / scale;
    // Dropping whole copies changes nothing in a repeating pattern. At angle 0 and scale 1 the
    // offset is -originX: for 1000 and a width of 64 it becomes -40, and both -1000 and -40 wrap
    // to column 24.
    m.m[0][2] = std::fmod((cx - c * cx - s * cy - originX) / scale, static_cast<double>(e->width));
    m.m[1][2] = std::fmod((cy + s * cx - c * cy - originY) / scale, static_cast<double>(e->height));
    SourceSetup src(*e, transparent);
    if (!src.Transform(m)) return 0;
    src.Repeat();
    DrawLayer layer;
    src.Describe(layer);
    layer.box = box;
    CompositeToTarget(layer);
    return 0;
}

int DrawImageThroughWipe(int x, int y, int image, int wipeImage, int borderLevel, int range) {
    ImageEntry* e = FindImage(image);
    ImageEntry* wipe = FindImage(wipeImage);
    if (!e || !wipe) return -1;
    if (FarAway(x) || FarAway(y)) return 0;
    // At least 1, as the cover is divided by it.
    range = std::clamp(range, 1, 255);
    borderLevel = std::clamp(borderLevel, 0, 255);
    DrawRect clip = TargetClip();
    DrawRect box{std::max(x, clip.x1), std::max(y, clip.y1), std::min(x + e->width, clip.x2),
                 std::min(y + e->height, clip.y2)};
    if (box.Empty()) return 0;
    // The border moves from below the darkest wipe value (all shown) to above the brightest.
    const int shift = borderLevel * (255 + range) / 255;
    SourceSetup src(*e, true);
    DrawLayer layer;
    src.Describe(layer);
    layer.dx = -x;
    layer.dy = -y;
    layer.box = box;
    if (GpuFormOn()) {
        // The GPU works the cover from the wipe image itself.
        layer.wipe = wipe;
        layer.wipeShift = shift;
        layer.wipeRange = range;
        // If the GPU does not take the draw, the wipe fields must not stay set: CompositeToTarget
        // offers the layer to the GPU again, this time with a finished cover.
        if (GpuCompositeLayer(CurrentDrawSettings(), layer)) return 0;
        layer.wipe = nullptr;
    }
    // Comes before the loop below, which reads the wipe image's pixels in memory.
    GpuPixelsToCpu(*wipe->store);
    pixman_image_t* cover = CreateCover(box);
    if (!cover) return -1;
    uint8_t* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(cover));
    // In bytes, one per cover pixel, and possibly more than the box is wide because pixman pads
    // its rows.
    const int stride = pixman_image_get_stride(cover);
    for (int ty = box.y1; ty < box.y2; ++ty) {
        // Stretches the wipe image over the drawn one by nearest pixel: with heights 240 and 480,
        // row 479 reads wipe row 239. The box keeps ty - y from 0 to below the image's height, so
        // the result stays inside the wipe image. The product is taken in 64 bits.
        int wy = static_cast<int>(static_cast<int64_t>(ty - y) * wipe->height / e->height);
        const uint32_t* row = PixelAt(*wipe, 0, wy);
        for (int tx = box.x1; tx < box.x2; ++tx) {
            int wx = static_cast<int>(static_cast<int64_t>(tx - x) * wipe->width / e->width);
            uint32_t p = row[wx];
            // Weighted brightness; the weights add up to 256, so white gives exactly 255. The wipe
            // image's alpha is not used.
            int level = static_cast<int>((((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 150 + (p & 255) * 29) >> 8);
            // A ramp `range` levels wide. For range 64 and borderLevel 128, shift is 160: level 96
            // gives 0, level 128 gives 127 and level 160 gives 255. Border 0 shows every level in
            // full; border 255 makes shift 255 + range, and even level 255 gives 0.
            int a = (level + range - shift) * 255 / range;
            bits[(ty - box.y1) * stride + (tx - box.x1)] = static_cast<uint8_t>(std::clamp(a, 0, 255));
        }
    }
    // A layer with a cover is read through its source view, so SetDirect is not needed.
    layer.cover = cover;
    CompositeToTarget(layer);
    pixman_image_unref(cover);
    return 0;
}
