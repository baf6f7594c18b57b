// The mask screen: while mask use is on, drawing reaches only the pixels whose mask value is 0.
#include <algorithm>
#include <map>

#include "platform/decoded_memory.h"
#include "platform/graphics_internal.h"

namespace {
struct MaskImage {
    int width = 0, height = 0;
    std::vector<uint8_t> values;  // 0 or 1
    DecodedCharge charge;         // the values' bytes, given back with them
};

// Kept as a8 coverage: 255 where drawing passes (value 0), 0 where it is blocked (value 1).
struct MaskState {
    pixman_image_t* screen = nullptr;
    std::map<int, MaskImage> images;
    // Counts up from 1 and is not wound back when images are deleted, so a stale handle finds
    // nothing until ResetMaskState starts the count again.
    int nextHandle = 1;
};
MaskState g_Mask;
// Raised whenever the screen's values are written. It lies outside MaskState, so a reset does not
// bring old numbers back.
uint32_t g_MaskVersion = 0;
}  // namespace

uint32_t MaskScreenVersion() { return g_MaskVersion; }

pixman_image_t* ActiveMaskScreen() { return g_Graphics.maskUse ? g_Mask.screen : nullptr; }

void ResetMaskState() {
    // Must come before the assignment below, which would overwrite the raw screen pointer without
    // releasing its reference.
    DeleteMaskScreen();
    g_Mask = MaskState();
}

// Takes the back screen's size at this moment. Without a back screen the old mask stays; if the
// allocation fails, there is none.
int CreateMaskScreen() {
    ImageEntry* back = FindImage(GetBackScreen());
    if (!back) return -1;
    DeleteMaskScreen();
    g_Mask.screen = pixman_image_create_bits(PIXMAN_a8, back->width, back->height, nullptr, 0);
    if (!g_Mask.screen) return -1;
    FillMaskScreen(0);
    return 0;
}

// Draws still pending (the GPU form's) are drawn through the mask as it stands before it changes.
void DeleteMaskScreen() {
    ComposeDrawBatch();
    if (g_Mask.screen) pixman_image_unref(g_Mask.screen);
    g_Mask.screen = nullptr;
}

bool IsMaskScreenCreated() { return g_Mask.screen != nullptr; }

void FillMaskScreen(int value) {
    if (!g_Mask.screen) return;
    ComposeDrawBatch();
    ++g_MaskVersion;
    auto* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(g_Mask.screen));
    // The stride is in bytes and may exceed the width, so row padding is filled too.
    size_t bytes = static_cast<size_t>(pixman_image_get_stride(g_Mask.screen)) * pixman_image_get_height(g_Mask.screen);
    std::fill(bits, bits + bytes, value ? 0 : 255);
}

int AddMaskImage(const DecodedImage& d) {
    MaskImage m;
    m.width = d.width;
    m.height = d.height;
    m.values.resize(d.pixels.size());
    for (size_t i = 0; i < d.pixels.size(); ++i) {
        // Premultiplied channels would make a half-transparent white look grey, so the level is
        // taken from the colour itself.
        uint32_t p = UnpremultiplyPixel(d.pixels[i]);
        // The weights add up to 256, so white gives 255. Pure green gives 255 * 150 >> 8 = 149 and
        // blocks, pure red gives 76 and lets drawing pass.
        uint32_t level = (((p >> 16) & 255) * 77 + ((p >> 8) & 255) * 150 + (p & 255) * 29) >> 8;
        m.values[i] = (p >> 24) >= 128 && level >= 128;
    }
    m.charge.Set(m.values.size());
    int handle = g_Mask.nextHandle++;
    g_Mask.images[handle] = std::move(m);
    return handle;
}

int GetMaskImageSize(int mask, int& width, int& height) {
    auto it = g_Mask.images.find(mask);
    if (it == g_Mask.images.end()) return -1;
    width = it->second.width;
    height = it->second.height;
    return 0;
}

// Mode 0 only adds blocked pixels, leaving the screen as it was where the image holds 0; mode 1
// overwrites both ways.
int DrawMaskImage(int x, int y, int mask, int mode) {
    auto it = g_Mask.images.find(mask);
    if (it == g_Mask.images.end() || !g_Mask.screen || (mode != 0 && mode != 1)) return -1;
    const MaskImage& m = it->second;
    ComposeDrawBatch();
    ++g_MaskVersion;
    auto* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(g_Mask.screen));
    const int stride = pixman_image_get_stride(g_Mask.screen);
    const int sw = pixman_image_get_width(g_Mask.screen), sh = pixman_image_get_height(g_Mask.screen);
    // Starts at the first row and column on the screen: with y = -10, at image row 10.
    for (int my = std::max(0, -y); my < m.height && y + my < sh; ++my)
        for (int mx = std::max(0, -x); mx < m.width && x + mx < sw; ++mx) {
            uint8_t v = m.values[static_cast<size_t>(my) * m.width + mx];
            if (mode == 0 && !v) continue;
            bits[(y + my) * stride + (x + mx)] = v ? 0 : 255;
        }
    return 0;
}

// What the image has already drawn stays on the mask screen, and an unknown handle is ignored.
void DeleteMaskImage(int mask) { g_Mask.images.erase(mask); }

void DeleteAllMaskImages() { g_Mask.images.clear(); }

void SetMaskUse(bool on) { g_Graphics.maskUse = on; }
