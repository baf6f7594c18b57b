// A layer draw as the GPU gets it: triangles over the pixels the layer covers, each vertex
// carrying the layer's own numbers (its sample map, source rectangle, colour and parameter).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/graphics_gl_state.h"

namespace {

// The software form samples through pixman's 16.16 fixed-point matrix: the same rounded numbers
// put the sample points where it puts them, but for float rounding.
pixman_f_transform RoundedTransform(const DrawLayer& layer) {
    pixman_transform_t fixed;
    pixman_f_transform rounded = layer.transform;
    if (pixman_transform_from_pixman_f_transform(&fixed, &layer.transform))
        pixman_f_transform_from_pixman_transform(&rounded, &fixed);
    return rounded;
}

// The target pixel nearest the image's centre: image points near it stay far inside 16.16 range.
void CentrePixel(const DrawLayer& layer, int& x, int& y) {
    pixman_f_transform forward;
    double px = 0, py = 0;
    if (pixman_f_transform_invert(&forward, &layer.transform)) {
        const auto& f = forward.m;
        const double u = layer.entry->width / 2.0, v = layer.entry->height / 2.0;
        px = f[0][0] * u + f[0][1] * v + f[0][2], py = f[1][0] * u + f[1][1] * v + f[1][2];
    }
    x = static_cast<int>(std::clamp(std::floor(px), -32767.0, 32767.0));
    y = static_cast<int>(std::clamp(std::floor(py), -32767.0, 32767.0));
}

// The fixed-point sampling of a turned draw, as pixman works it: the point of one pixel centre
// rounded from the 16.16 matrix, from which the shader steps by whole pixels exactly.
void SetFixedPoint(const DrawLayer& layer, GpuLayerVertex& v) {
    pixman_transform_t m;
    if (!pixman_transform_from_pixman_f_transform(&m, &layer.transform)) return;
    int x = 0, y = 0;
    CentrePixel(layer, x, y);
    const pixman_fixed_t centre[3] = {pixman_int_to_fixed(x) + pixman_fixed_1 / 2,
                                      pixman_int_to_fixed(y) + pixman_fixed_1 / 2, pixman_fixed_1};
    for (int row = 0; row < 2; ++row) {
        __int128 sum = 0x8000;
        for (int i = 0; i < 3; ++i) sum += static_cast<__int128>(m.matrix[row][i]) * centre[i];
        v.fixedBase[row] = static_cast<GLint>(std::clamp<__int128>(sum >> 16, INT32_MIN, INT32_MAX));
    }
    v.fixedBase[2] = x, v.fixedBase[3] = y;
    v.fixedRow[0] = m.matrix[0][0], v.fixedRow[1] = m.matrix[0][1];
    v.fixedRow[2] = m.matrix[1][0], v.fixedRow[3] = m.matrix[1][1];
}

// The layer's numbers every one of its vertices carries.
GpuLayerVertex LayerNumbers(const DrawSettings& settings, const DrawLayer& layer, uint32_t param, bool brightFull) {
    GpuLayerVertex v;
    if (layer.solid) {
        uint32_t rgb = layer.rgb;
        if (!brightFull) {
            auto scale = [](uint32_t c, int f) {
                uint32_t x = c * f + 128;
                return (x + (x >> 8)) >> 8;
            };
            rgb = scale((rgb >> 16) & 255, settings.brightR) << 16 | scale((rgb >> 8) & 255, settings.brightG) << 8 |
                  scale(rgb & 255, settings.brightB);
        }
        v.color[0] = float((rgb >> 16) & 255), v.color[1] = float((rgb >> 8) & 255), v.color[2] = float(rgb & 255);
    } else {
        v.color[0] = float(settings.brightR), v.color[1] = float(settings.brightG),
        v.color[2] = float(settings.brightB);
        const ImageEntry& e = *layer.entry;
        v.sourceRect[0] = e.x, v.sourceRect[1] = e.y, v.sourceRect[2] = e.width, v.sourceRect[3] = e.height;
        v.offset[0] = layer.dx, v.offset[1] = layer.dy;
    }
    v.color[3] = float(param);
    if (layer.transformed) {
        // Image points are taken relative to the entry, target pixels relative to the target entry.
        const pixman_f_transform rounded = RoundedTransform(layer);
        for (int i = 0; i < 3; ++i) v.rowX[i] = float(rounded.m[0][i]), v.rowY[i] = float(rounded.m[1][i]);
        SetFixedPoint(layer, v);
    }
    return v;
}

// A turned image's outline on the target store: the pixels whose centres sample it (smooth
// sampling reaches half a texel out), grown by a quarter pixel against float rounding. False for a
// map that is not a plain turn and zoom, or that reaches too far for float corners.
bool TurnedOutline(const DrawLayer& layer, const ImageEntry& t, std::vector<std::pair<double, double>>& outline) {
    const pixman_f_transform rounded = RoundedTransform(layer);
    const auto& m = rounded.m;
    pixman_f_transform forward;
    if (m[2][0] != 0 || m[2][1] != 0 || m[2][2] != 1 || !pixman_f_transform_invert(&forward, &rounded)) return false;
    // A target step of a quarter pixel moves the sample point at most this far through the image.
    const double grow =
        0.5 + 0.25 * std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[1][0] * m[1][0] + m[1][1] * m[1][1]);
    const double w = layer.entry->width, h = layer.entry->height;
    const double us[4] = {-grow, w + grow, w + grow, -grow}, vs[4] = {-grow, -grow, h + grow, h + grow};
    const auto& f = forward.m;
    outline.clear();
    for (int i = 0; i < 4; ++i) {
        const double x = t.x + f[0][0] * us[i] + f[0][1] * vs[i] + f[0][2];
        const double y = t.y + f[1][0] * us[i] + f[1][1] * vs[i] + f[1][2];
        if (!(std::fabs(x) < 1e7 && std::fabs(y) < 1e7)) return false;
        outline.emplace_back(x, y);
    }
    return true;
}

// The convex polygon cut to the side of one rectangle edge where `inside` holds.
template <typename Inside, typename Cross>
void CutPolygon(std::vector<std::pair<double, double>>& polygon, Inside inside, Cross cross) {
    std::vector<std::pair<double, double>> kept;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const auto& a = polygon[i];
        const auto& b = polygon[(i + 1) % polygon.size()];
        if (inside(a)) kept.push_back(a);
        if (inside(a) != inside(b)) kept.push_back(cross(a, b));
    }
    polygon.swap(kept);
}

// The pixels a layer covers as a polygon on the target store: the rectangle `c`, or, for a turned
// image, only the part of it the image reaches (its bounding box is half empty).
std::vector<std::pair<double, double>> Coverage(const DrawLayer& layer, const ImageEntry& t, const DrawRect& c) {
    const double x1 = t.x + c.x1, y1 = t.y + c.y1, x2 = t.x + c.x2, y2 = t.y + c.y2;
    std::vector<std::pair<double, double>> polygon;
    if (!layer.transformed || layer.repeat || !TurnedOutline(layer, t, polygon))
        return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    auto atX = [](double x) {
        return [x](const auto& a, const auto& b) {
            return std::pair<double, double>{x, a.second + (x - a.first) * (b.second - a.second) / (b.first - a.first)};
        };
    };
    auto atY = [](double y) {
        return [y](const auto& a, const auto& b) {
            return std::pair<double, double>{a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second), y};
        };
    };
    CutPolygon(
        polygon, [x1](const auto& p) { return p.first >= x1; }, atX(x1));
    CutPolygon(
        polygon, [x2](const auto& p) { return p.first <= x2; }, atX(x2));
    CutPolygon(
        polygon, [y1](const auto& p) { return p.second >= y1; }, atY(y1));
    CutPolygon(
        polygon, [y2](const auto& p) { return p.second <= y2; }, atY(y2));
    return polygon;
}

}  // namespace

void AppendLayerVertices(const GpuLayerDraw& draw, std::vector<GpuLayerVertex>& out) {
    const GpuLayerVertex numbers = LayerNumbers(draw.settings, draw.layer, draw.param, draw.brightFull);
    const auto polygon = Coverage(draw.layer, *draw.settings.target, draw.clip);
    for (size_t i = 2; i < polygon.size(); ++i) {
        for (size_t corner : {size_t{0}, i - 1, i}) {
            GpuLayerVertex v = numbers;
            v.x = static_cast<GLfloat>(polygon[corner].first);
            v.y = static_cast<GLfloat>(polygon[corner].second);
            out.push_back(v);
        }
    }
}
