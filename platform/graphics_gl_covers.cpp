// Coverage masks (text lines, glyphs, smoothed shapes) as textures, kept by their content: a text
// drawn again unchanged, as a shown message is every frame, draws from the texture it already has
// instead of uploading its mask again, which costs a software OpenGL more than the draw.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/graphics_gl_state.h"

namespace {
// Larger masks (screen-sized shapes) are uploaded at every draw: keeping them saves little.
constexpr size_t kKeptMaskBytes = size_t{256} << 10;
// Past this the kept textures start over.
constexpr size_t kKeptBytes = size_t{16} << 20;

struct KeptCover {
    GpuCover cover;
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;  // the mask's rows without their padding
};

struct Covers {
    std::unordered_multimap<uint64_t, KeptCover> byContent;
    size_t bytes = 0;
};
Covers g_Covers;
int g_CoverUploads = 0;

struct MaskRows {
    const uint8_t* data;
    int stride, width, height;

    explicit MaskRows(pixman_image_t* image)
        : data(reinterpret_cast<const uint8_t*>(pixman_image_get_data(image))),
          stride(pixman_image_get_stride(image)),
          width(pixman_image_get_width(image)),
          height(pixman_image_get_height(image)) {}
    const uint8_t* Row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
};

uint64_t HashOf(const MaskRows& mask) {
    uint64_t h = (static_cast<uint64_t>(mask.width) << 32 | static_cast<uint32_t>(mask.height)) * 0x9E3779B97F4A7C15u;
    auto mix = [&h](uint64_t v) {
        h = (h ^ v) * 0xFF51AFD7ED558CCDu;
        h ^= h >> 29;
    };
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* row = mask.Row(y);
        int x = 0;
        for (; x + 8 <= mask.width; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, sizeof word);
            mix(word);
        }
        uint64_t tail = 0;
        std::memcpy(&tail, row + x, static_cast<size_t>(mask.width - x));
        mix(tail);
    }
    return h;
}

bool SameMask(const KeptCover& kept, const MaskRows& mask) {
    if (kept.width != mask.width || kept.height != mask.height) return false;
    const size_t w = static_cast<size_t>(mask.width);
    for (int y = 0; y < mask.height; ++y)
        if (std::memcmp(kept.bytes.data() + y * w, mask.Row(y), w) != 0) return false;
    return true;
}

void ForgetKeptCovers() {
    // Draws waiting may read them.
    FlushGpuLayers();
    for (auto& [hash, kept] : g_Covers.byContent) g_Gl.glDeleteTextures(1, &kept.cover.texture);
    g_Covers = Covers();
}

GpuCover KeepCover(uint64_t hash, pixman_image_t* image, const MaskRows& mask) {
    const size_t size = static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height);
    if (g_Covers.bytes + size > kKeptBytes) ForgetKeptCovers();
    KeptCover kept;
    kept.width = mask.width, kept.height = mask.height;
    kept.bytes.resize(size);
    for (int y = 0; y < mask.height; ++y)
        std::memcpy(kept.bytes.data() + static_cast<size_t>(y) * mask.width, mask.Row(y),
                    static_cast<size_t>(mask.width));
    g_Gl.glGenTextures(1, &kept.cover.texture);
    kept.cover.serial = NextGpuStamp();
    UploadA8(kept.cover.texture, image);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    g_Covers.bytes += size;
    return g_Covers.byContent.emplace(hash, std::move(kept))->second.cover;
}
}  // namespace

void UploadA8(GLuint texture, pixman_image_t* image) {
    g_Gl.glBindTexture(GL_TEXTURE_2D, texture);
    g_Gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_Gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, pixman_image_get_stride(image));
    g_Gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pixman_image_get_width(image), pixman_image_get_height(image), 0, GL_RED,
                      GL_UNSIGNED_BYTE, pixman_image_get_data(image));
    g_Gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GpuCover GpuCoverTexture(pixman_image_t* cover) {
    const MaskRows mask(cover);
    if (static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height) > kKeptMaskBytes) {
        // Draws waiting may read the shared texture's last mask.
        FlushGpuLayers();
        ++g_CoverUploads;
        UploadA8(g_Gpu.coverTexture, cover);
        return GpuCover{g_Gpu.coverTexture, 0};
    }
    const uint64_t hash = HashOf(mask);
    auto [first, last] = g_Covers.byContent.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (SameMask(it->second, mask)) return it->second.cover;
    ++g_CoverUploads;
    return KeepCover(hash, cover, mask);
}

void DeleteGpuCovers() { ForgetKeptCovers(); }

int CountGpuCoverUploads() { return g_CoverUploads; }
