// Comparing a frame with the last one drawn into the same store: a pixel that no differing draw
// touches is covered by the same draws in the same order in both, so it keeps its pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graphics_gl_state.h"

namespace {
// Past this many separate areas they become one.
constexpr size_t kMostAreas = 8;

// Everything but the vertices.
bool SameSettings(const GpuBatch& a, const GpuBatch& b) {
    // A large cover's texture holds another mask at every draw.
    if (a.cover.texture && !a.cover.serial) return false;
    return a.program == b.program && a.source == b.source && a.sourceStamp == b.sourceStamp && a.target == b.target &&
           a.framebuffer == b.framebuffer && a.targetWidth == b.targetWidth && a.targetHeight == b.targetHeight &&
           a.originX == b.originX && a.originY == b.originY && a.mode == b.mode && a.filtered == b.filtered &&
           a.mask == b.mask && a.maskVersion == b.maskVersion && a.cover.texture == b.cover.texture &&
           a.cover.serial == b.cover.serial && a.coverX == b.coverX && a.coverY == b.coverY && a.wipe == b.wipe &&
           a.wipeStamp == b.wipeStamp && std::equal(a.wipeRect, a.wipeRect + 4, b.wipeRect) &&
           a.wipeShift == b.wipeShift && a.wipeRange == b.wipeRange && a.count == b.count;
}

bool SameVertices(const GpuLayerVertex* a, const GpuLayerVertex* b, size_t count) {
    return std::memcmp(a, b, count * sizeof(GpuLayerVertex)) == 0;
}

bool SameBatch(const GpuBatch& a, const std::vector<GpuLayerVertex>& av, const GpuBatch& b,
               const std::vector<GpuLayerVertex>& bv) {
    return SameSettings(a, b) && SameVertices(av.data() + a.first, bv.data() + b.first, a.count);
}

bool Touch(const DrawRect& a, const DrawRect& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

DrawRect Union(const DrawRect& a, const DrawRect& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Adds `r` to the areas, joining those it touches.
void AddArea(std::vector<DrawRect>& areas, DrawRect r) {
    if (r.Empty()) return;
    for (size_t i = 0; i < areas.size();) {
        if (Touch(areas[i], r)) {
            r = Union(areas[i], r);
            areas.erase(areas.begin() + static_cast<ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    areas.push_back(r);
    if (areas.size() > kMostAreas) {
        DrawRect all = areas.front();
        for (const DrawRect& a : areas) all = Union(all, a);
        areas.assign(1, all);
    }
}

// The rectangle holding every pixel that vertices [first, first + count) can touch on the target.
DrawRect VertexBounds(const GpuBatch& batch, const std::vector<GpuLayerVertex>& vertices, size_t first, size_t count) {
    if (count == 0) return {};
    float x1 = vertices[first].x, x2 = x1, y1 = vertices[first].y, y2 = y1;
    for (size_t i = first; i < first + count; ++i) {
        x1 = std::min(x1, vertices[i].x), x2 = std::max(x2, vertices[i].x);
        y1 = std::min(y1, vertices[i].y), y2 = std::max(y2, vertices[i].y);
    }
    // A pixel is drawn when its centre is inside: one more on each side keeps the rounding safe.
    auto low = [](float v, int limit) {
        return static_cast<int>(std::clamp(std::floor(v) - 1.0f, 0.0f, float(limit)));
    };
    auto high = [](float v, int limit) {
        return static_cast<int>(std::clamp(std::ceil(v) + 1.0f, 0.0f, float(limit)));
    };
    return {low(x1, batch.targetWidth), low(y1, batch.targetHeight), high(x2, batch.targetWidth),
            high(y2, batch.targetHeight)};
}

// The rectangle holding every pixel the batch's triangles can touch.
DrawRect BatchBounds(const GpuBatch& batch, const std::vector<GpuLayerVertex>& vertices) {
    return VertexBounds(batch, vertices, batch.first, batch.count);
}

// Two draws in the same place of their lists: where they may differ. The triangles of a draw go
// on in order, so of two draws alike but for some triangles only those triangles count (a
// character that moved among the others, a tile that turned).
void AddDifferences(std::vector<DrawRect>& areas, const GpuBatch& a, const std::vector<GpuLayerVertex>& av,
                    const GpuBatch& b, const std::vector<GpuLayerVertex>& bv) {
    if (!SameSettings(a, b)) {
        AddArea(areas, BatchBounds(a, av));
        AddArea(areas, BatchBounds(b, bv));
        return;
    }
    for (size_t i = 0; i < a.count; i += 3) {
        const size_t n = std::min<size_t>(3, a.count - i);
        if (SameVertices(av.data() + a.first + i, bv.data() + b.first + i, n)) continue;
        AddArea(areas, VertexBounds(a, av, a.first + i, n));
        AddArea(areas, VertexBounds(b, bv, b.first + i, n));
    }
}
}  // namespace

bool VerticesReaching(const GpuBatch& batch, const std::vector<GpuLayerVertex>& vertices, const DrawRect& area,
                      size_t& first, size_t& count) {
    size_t from = batch.count, to = 0;
    for (size_t i = 0; i < batch.count; i += 3) {
        const size_t n = std::min<size_t>(3, batch.count - i);
        const DrawRect r = VertexBounds(batch, vertices, batch.first + i, n);
        if (r.x1 < area.x2 && area.x1 < r.x2 && r.y1 < area.y2 && area.y1 < r.y2) {
            from = std::min(from, i);
            to = i + n;
        }
    }
    if (from >= to) return false;
    first = batch.first + from, count = to - from;
    return true;
}

std::vector<DrawRect> ChangedAreas(const GpuPendingLayers& now, const GpuPendingLayers& last) {
    const auto& a = now.batches;
    const auto& b = last.batches;
    size_t head = 0;
    while (head < a.size() && head < b.size() && SameBatch(a[head], now.vertices, b[head], last.vertices)) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           SameBatch(a[a.size() - 1 - tail], now.vertices, b[b.size() - 1 - tail], last.vertices))
        ++tail;
    std::vector<DrawRect> areas;
    const size_t aEnd = a.size() - tail, bEnd = b.size() - tail;
    // Draws in the same places of both lists that are the same leave their pixels alone.
    const bool paired = aEnd - head == bEnd - head;
    for (size_t i = head; i < aEnd; ++i) {
        if (paired) AddDifferences(areas, a[i], now.vertices, b[i], last.vertices);
        else AddArea(areas, BatchBounds(a[i], now.vertices));
    }
    if (!paired)
        for (size_t i = head; i < bEnd; ++i) AddArea(areas, BatchBounds(b[i], last.vertices));
    return areas;
}
