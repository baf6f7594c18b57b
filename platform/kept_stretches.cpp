#include "platform/kept_stretches.h"

#include <array>
#include <map>
#include <numeric>
#include <unordered_map>

#include "platform/graphics_gl.h"

namespace {

// Kept pixels beyond this are all dropped before more are kept (64 MB).
constexpr int64_t kMaxKeptPixels = 16 << 20;
// Larger stretches are drawn directly: keeping them would soon hit the bound.
constexpr int64_t kMaxStretchPixels = 1 << 18;

struct KeptKey {
    const PixelStore* store;
    int x, y, width, height;
    uint32_t version;
    int columns, rows;  // sample map ids
    bool operator==(const KeptKey&) const = default;
};

struct KeptKeyHash {
    size_t operator()(const KeptKey& k) const {
        size_t h = std::hash<const void*>()(k.store);
        for (int64_t v : {int64_t{k.x}, int64_t{k.y}, int64_t{k.width}, int64_t{k.height}, int64_t{k.version},
                          int64_t{k.columns}, int64_t{k.rows}})
            h = h * 1000003u ^ std::hash<int64_t>()(v);
        return h;
    }
};

struct Kept {
    std::shared_ptr<PixelStore> source;  // held so that its address is not reused by another store
    ImageEntry* copy = nullptr;
};

struct KeptStretches {
    // (image length, a1, a2, lo, hi, rows) -> index into `maps`
    std::map<std::array<int, 6>, int> mapIds;
    std::vector<std::vector<int>> maps;
    std::unordered_map<KeptKey, Kept, KeptKeyHash> kept;
    int64_t pixels = 0;
};
KeptStretches g_Kept;

// What a nearest-sampled stretch of an image `length` pixels long onto target pixels a1..a2-1
// reads, found by stretching a probe whose pixel k holds k with the transform the stretched draw
// makes, over the same target pixels lo..hi-1 (the part the draw area leaves): source index per
// target pixel, -1 outside lo..hi or outside the image. False when the transform does not fit.
bool ProbeSamples(int length, int a1, int a2, int lo, int hi, bool rows, std::vector<int>& out) {
    std::vector<uint32_t> probe(static_cast<size_t>(length));
    std::iota(probe.begin(), probe.end(), 0xFF000000u);
    const int n = hi - lo;
    std::vector<uint32_t> shown(static_cast<size_t>(n), 0);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, rows ? 1 : length, rows ? length : 1, probe.data(),
                                                   (rows ? 1 : length) * 4);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, rows ? 1 : n, rows ? n : 1, shown.data(), (rows ? 1 : n) * 4);
    pixman_f_transform m;
    pixman_f_transform_init_identity(&m);
    const int axis = rows ? 1 : 0;
    m.m[axis][axis] = length / static_cast<double>(a2 - a1);
    m.m[axis][2] = -a1 * m.m[axis][axis];
    pixman_transform_t t;
    const bool fits = src && dst && pixman_transform_from_pixman_f_transform(&t, &m);
    if (fits) {
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, rows ? 0 : lo, rows ? lo : 0, 0, 0, 0, 0,
                                 rows ? 1 : n, rows ? n : 1);
    }
    if (src) pixman_image_unref(src);
    if (dst) pixman_image_unref(dst);
    if (!fits) return false;
    out.assign(static_cast<size_t>(a2 - a1), -1);
    for (int i = 0; i < n; ++i)
        if (shown[static_cast<size_t>(i)] >> 24)
            out[static_cast<size_t>(lo - a1) + static_cast<size_t>(i)] = shown[static_cast<size_t>(i)] & 0xFFFFFF;
    return true;
}

// The id of the sample map of one axis, -1 when the stretch cannot be drawn through a transform.
int SampleMapId(int length, int a1, int a2, int lo, int hi, bool rows) {
    const std::array<int, 6> key{length, a1, a2, lo, hi, rows ? 1 : 0};
    auto it = g_Kept.mapIds.find(key);
    if (it != g_Kept.mapIds.end()) return it->second;
    std::vector<int> samples;
    if (!ProbeSamples(length, a1, a2, lo, hi, rows, samples)) return -1;
    g_Kept.maps.push_back(std::move(samples));
    const int id = static_cast<int>(g_Kept.maps.size() - 1);
    g_Kept.mapIds.emplace(key, id);
    return id;
}

ImageEntry* MakeCopy(ImageEntry& e, const std::vector<int>& columns, const std::vector<int>& rows) {
    const int w = static_cast<int>(columns.size()), h = static_cast<int>(rows.size());
    std::shared_ptr<PixelStore> store = MakeStore(w, h, e.store->alpha, 0);
    if (!store) return nullptr;
    for (int j = 0; j < h; ++j) {
        if (rows[static_cast<size_t>(j)] < 0) continue;
        const uint32_t* line = PixelAt(e, 0, rows[static_cast<size_t>(j)]);
        uint32_t* out = store->pixels.data() + static_cast<size_t>(j) * w;
        for (int i = 0; i < w; ++i)
            if (columns[static_cast<size_t>(i)] >= 0) out[i] = line[columns[static_cast<size_t>(i)]];
    }
    return NewEntry(std::move(store), 0, 0, w, h);
}

}  // namespace

int DrawImageStretchedKept(int x1, int y1, int x2, int y2, int image, bool transparent) {
    ImageEntry* e = FindImage(image);
    if (!e) return -1;
    const int64_t w = int64_t{x2} - x1, h = int64_t{y2} - y1;
    // The GPU stretches as cheaply as it draws plainly.
    if (g_Graphics.sampling != 0 || w <= 0 || h <= 0 || w * h > kMaxStretchPixels || DrawBatchOpen() || FarAway(x1) ||
        FarAway(y1) || GpuFormOn())
        return DrawImageStretched(x1, y1, x2, y2, image, transparent);
    if (w == e->width && h == e->height) return DrawImage(x1, y1, image, transparent);
    const DrawRect clip = TargetClip();
    const int xlo = std::max(x1, clip.x1), xhi = std::min(x2, clip.x2);
    const int ylo = std::max(y1, clip.y1), yhi = std::min(y2, clip.y2);
    if (xlo >= xhi || ylo >= yhi) return 0;
    if (g_Kept.pixels > kMaxKeptPixels || g_Kept.maps.size() > 1u << 16) DropKeptStretches();
    const int columns = SampleMapId(e->width, x1, x2, xlo, xhi, false);
    const int rows = SampleMapId(e->height, y1, y2, ylo, yhi, true);
    if (columns < 0 || rows < 0) return DrawImageStretched(x1, y1, x2, y2, image, transparent);
    const KeptKey key{e->store.get(), e->x, e->y, e->width, e->height, e->store->version, columns, rows};
    auto it = g_Kept.kept.find(key);
    if (it == g_Kept.kept.end()) {
        ImageEntry* copy =
            MakeCopy(*e, g_Kept.maps[static_cast<size_t>(columns)], g_Kept.maps[static_cast<size_t>(rows)]);
        if (!copy) return DrawImageStretched(x1, y1, x2, y2, image, transparent);
        it = g_Kept.kept.emplace(key, Kept{e->store, copy}).first;
        g_Kept.pixels += w * h;
    }
    return DrawEntryRotatedAt(*it->second.copy, x1, y1, 0, 0, 1, 1, 0, transparent, false);
}

void DropKeptStretches() {
    for (auto& [key, kept] : g_Kept.kept) FreeEntry(kept.copy);
    g_Kept = KeptStretches{};
}

int CountKeptStretches() { return static_cast<int>(g_Kept.kept.size()); }
