// Fades kept for the next frames: an opaque image faded over one colour (a panorama in the
// software form is drawn at 254 over the cleared screen every frame) gives the same pixels while
// the image, the fade and the colour are the same, wherever it is drawn.
#include <algorithm>
#include <cstring>

#include "platform/graphics_internal.h"

namespace {

// Everything a kept fade's pixels depend on: which pixels of which source, read how, the fade
// and what lay under them.
struct FadeKey {
    const PixelStore* source = nullptr;
    uint32_t sourceVersion = 0;
    int x = 0, y = 0, width = 0, height = 0;  // the source handle's rectangle within its store
    bool viaCopy = false;                     // read from the handle's opaque copy, not from the store
    int param = 0;
    uint32_t under = 0;  // the cleared target's pixel
    bool operator==(const FadeKey&) const = default;
};

struct KeptFade {
    std::weak_ptr<PixelStore> source;  // tells a store from a later one at the same address
    FadeKey key;
    std::vector<uint32_t> pixels;  // the whole handle faded; empty: seen once, not made yet
    uint64_t used = 0;
};

// The target known to hold one pixel everywhere since its clear, but where fades were drawn.
struct ClearedTarget {
    std::weak_ptr<PixelStore> store;
    uint32_t version = 0;
    uint32_t pixel = 0;
    std::vector<DrawRect> faded;  // in the store's coordinates
};

constexpr size_t kSlots = 4;
// A source larger than this (16 MB) is faded where it is drawn, never kept.
constexpr size_t kMaxKeptPixels = size_t{1} << 22;

struct KeptFades {
    ClearedTarget cleared;
    std::vector<KeptFade> slots;
    uint64_t uses = 0;
    int copies = 0;
} g_KeptFades;

DrawRect InStore(const ImageEntry& e, const DrawRect& r) { return {r.x1 + e.x, r.y1 + e.y, r.x2 + e.x, r.y2 + e.y}; }

bool Overlaps(const DrawRect& a, const DrawRect& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

bool HoldsClearedPixel(const ImageEntry& target, const DrawRect& box) {
    const ClearedTarget& c = g_KeptFades.cleared;
    if (c.store.lock() != target.store || target.store->version != c.version) return false;
    const DrawRect r = InStore(target, box);
    return std::none_of(c.faded.begin(), c.faded.end(), [&r](const DrawRect& f) { return Overlaps(f, r); });
}

// The slot of `key`, or a new one in place of the least recently used.
KeptFade& FindSlot(const FadeKey& key, const std::shared_ptr<PixelStore>& source, int& index) {
    std::vector<KeptFade>& slots = g_KeptFades.slots;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].key == key && slots[i].source.lock() == source) {
            index = static_cast<int>(i);
            return slots[i];
        }
    }
    if (slots.size() < kSlots) {
        slots.emplace_back();
    } else {
        auto oldest = std::min_element(slots.begin(), slots.end(),
                                       [](const KeptFade& a, const KeptFade& b) { return a.used < b.used; });
        std::swap(*oldest, slots.back());
        slots.back() = KeptFade();
    }
    slots.back().source = source;
    slots.back().key = key;
    index = static_cast<int>(slots.size() - 1);
    return slots.back();
}

// The whole source faded over the colour, as the compositor fades it.
void MakeFaded(KeptFade& kept, const uint32_t* source, int stride) {
    const FadeKey& k = kept.key;
    kept.pixels.assign(static_cast<size_t>(k.width) * k.height, k.under);
    uint32_t* out = kept.pixels.data();
    RunInBands(
        0, k.height, int64_t{k.width} * k.height,
        [&](int from, int to) {
            for (int y = from; y < to; ++y)
                FadeRow(source + static_cast<ptrdiff_t>(y) * stride, out + static_cast<size_t>(y) * k.width, k.width,
                        static_cast<uint32_t>(k.param));
        },
        kBandsPerThread);
}

}  // namespace

void NoteTargetCleared(ImageEntry& target) {
    const PixelStore& s = *target.store;
    if (target.x != 0 || target.y != 0 || target.width != s.width || target.height != s.height || s.pixels.empty())
        return;
    ClearedTarget& c = g_KeptFades.cleared;
    c.store = target.store;
    c.version = s.version;
    c.pixel = s.pixels[0];
    c.faded.clear();
}

KeptFadeDraw::KeptFadeDraw(const DrawSettings& settings, const DrawLayer& layer) {
    if (!IsOpaqueFade(settings, layer)) return;
    ImageEntry& t = *settings.target;
    const DrawRect& clip = settings.clip;
    const DrawRect box{std::max(layer.box.x1, clip.x1), std::max(layer.box.y1, clip.y1),
                       std::min(layer.box.x2, clip.x2), std::min(layer.box.y2, clip.y2)};
    const ImageEntry& source = *layer.entry;
    const int readX = box.x1 + layer.dx, readY = box.y1 + layer.dy;
    if (box.Empty() || readX < 0 || readY < 0 || readX + (box.x2 - box.x1) > source.width ||
        readY + (box.y2 - box.y1) > source.height ||
        static_cast<size_t>(source.width) * source.height > kMaxKeptPixels || !HoldsClearedPixel(t, box))
        return;
    FadeKey key;
    key.source = source.store.get();
    key.sourceVersion = source.store->version;
    key.x = source.x, key.y = source.y, key.width = source.width, key.height = source.height;
    const uint32_t* storeFirst = source.store->pixels.data() + static_cast<size_t>(source.y) * source.store->width;
    key.viaCopy = layer.direct != storeFirst + source.x;
    key.param = settings.param;
    key.under = g_KeptFades.cleared.pixel;
    KeptFade& kept = FindSlot(key, source.store, slot_);
    const bool seen = kept.used != 0;
    kept.used = ++g_KeptFades.uses;
    target_ = &t;
    box_ = box;
    readX_ = readX, readY_ = readY;
    // A fade seen once is drawn as it comes: one whose level changes every frame (a cross-fade)
    // would pay for a whole faded copy each time.
    if (seen && kept.pixels.empty()) MakeFaded(kept, layer.direct, layer.directStride);
}

bool KeptFadeDraw::Copy() {
    if (!target_) return false;
    const KeptFade& kept = g_KeptFades.slots[static_cast<size_t>(slot_)];
    if (kept.pixels.empty()) return false;
    const int w = box_.x2 - box_.x1, stride = kept.key.width;
    const uint32_t* from = kept.pixels.data() + static_cast<size_t>(readY_) * stride + readX_;
    RunInBands(
        box_.y1, box_.y2, int64_t{w} * (box_.y2 - box_.y1),
        [&](int rowFrom, int rowTo) {
            for (int y = rowFrom; y < rowTo; ++y)
                std::memcpy(PixelAt(*target_, box_.x1, y), from + static_cast<size_t>(y - box_.y1) * stride,
                            static_cast<size_t>(w) * 4);
        },
        kBandsPerThread);
    ++g_KeptFades.copies;
    Drawn();
    return true;
}

void KeptFadeDraw::Drawn() {
    if (!target_) return;
    ClearedTarget& c = g_KeptFades.cleared;
    c.version = target_->store->version;
    c.faded.push_back(InStore(*target_, box_));
}

int CountKeptFadeCopies() { return g_KeptFades.copies; }
