// The textures that mirror the pixel stores, kept in step with the CPU pixels both ways.
#include <algorithm>
#include <vector>

#include "platform/graphics_gl_state.h"

// Keeps one texture per pixel store in a map keyed by the store's address, and moves pixels
// whichever way they are stale. GpuTexture and GpuTarget both go through Mirror, which uploads
// when the CPU version has moved on, unless the GPU holds newer pixels. MarkGpuDrawn sets that
// newer flag, and GpuPixelsToCpu reads such textures back and clears it. Waiting layer draws are
// flushed before a texture is uploaded, read or deleted, since they refer to its pixels and its GL
// names.
GpuState g_Gpu;

namespace {
// Waiting batches hold these names as plain numbers, so they must be drawn before the objects go.
// Zeroed names make a second call delete nothing.
void DeleteObjects(GpuStore& s) {
    FlushGpuLayers();
    if (s.framebuffer) g_Gl.glDeleteFramebuffers(1, &s.framebuffer);
    if (s.texture) g_Gl.glDeleteTextures(1, &s.texture);
    s.framebuffer = s.texture = 0;
}

int g_TestTextureLimit = 0;

// The test limit can only lower the driver's: 512 against 16384 gives 512, while 0 leaves 16384.
bool Fits(const PixelStore& store) {
    const int limit = g_TestTextureLimit > 0 ? std::min<int>(g_TestTextureLimit, g_Gpu.maxTextureSide)
                                             : g_Gpu.maxTextureSide;
    return store.width <= limit && store.height <= limit;
}

void Upload(GpuStore& mirror, PixelStore& store) {
    // Pending draws read the texture's pixels as they were.
    FlushGpuLayers();
    g_Gl.glBindTexture(GL_TEXTURE_2D, mirror.texture);
    g_Gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    g_Gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    const uint32_t* pixels = store.pixels.data();
    std::vector<uint32_t> opaque;
    if (!store.alpha) {
        // The alpha byte of a store without alpha is not kept; the GPU reads it as opaque.
        opaque.resize(store.pixels.size());
        std::transform(store.pixels.begin(), store.pixels.end(), opaque.begin(),
                       [](uint32_t p) { return p | 0xFF000000u; });
        pixels = opaque.data();
    }
    if (mirror.width != store.width || mirror.height != store.height || !mirror.uploaded) {
        mirror.width = store.width;
        mirror.height = store.height;
        g_Gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, store.width, store.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    } else {
        g_Gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, store.width, store.height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }
    mirror.uploaded = true;
    mirror.version = store.version;
    // Batches sampling this texture carry its stamp, so a new one makes ChangedAreas see them as
    // different even when their vertices match.
    mirror.stamp = NextGpuStamp();
}

int g_ReadBacks = 0;
uint64_t g_Stamps = 0;

// Needs a framebuffer on the mirror and a texture of the store's size. The stamp stays, as reading
// leaves the texture's pixels alone.
void Download(GpuStore& mirror, PixelStore& store) {
    FlushGpuLayers();
    ++g_ReadBacks;
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, mirror.framebuffer);
    g_Gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    g_Gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    g_Gl.glReadPixels(0, 0, store.width, store.height, GL_BGRA, GL_UNSIGNED_BYTE, store.pixels.data());
    MarkWritten(store);
    // Copied after MarkWritten, so both versions agree and the next Mirror call does not upload
    // the same pixels again.
    mirror.version = store.version;
    mirror.gpuNewer = false;
}

GpuStore* Mirror(ImageEntry& entry) {
    PixelStore& store = *entry.store;
    if (!Fits(store)) return nullptr;
    // Stores of dropped images and of drawn-once pixels (scaled strings) leave mirrors behind.
    static size_t sweepAt = 64;
    // Sweeping comes before the lookup, as it may erase the entry at this very address. The next
    // threshold follows what survives: 50 left gives 100, 20 left gives 64.
    if (g_Gpu.stores.size() >= sweepAt) {
        SweepGpuStores();
        sweepAt = std::max<size_t>(64, 2 * g_Gpu.stores.size());
    }
    GpuStore& mirror = g_Gpu.stores[&store];
    // A fresh entry has an empty owner and so takes this path too, as does a dead store's address
    // used again.
    if (mirror.owner.lock() != entry.store) {
        DeleteObjects(mirror);
        mirror = GpuStore();
        mirror.owner = entry.store;
        mirror.stamp = NextGpuStamp();
    }
    if (!mirror.texture) {
        g_Gl.glGenTextures(1, &mirror.texture);
        g_Gl.glBindTexture(GL_TEXTURE_2D, mirror.texture);
        // There are no mipmaps, and GL's default minifying filter would make the texture
        // incomplete without them.
        g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    // A store that changed size on the CPU (an image reload) has no GPU pixels worth keeping.
    if (mirror.gpuNewer && (mirror.width != store.width || mirror.height != store.height)) mirror.gpuNewer = false;
    // While the GPU pixels are newer, an upload would overwrite them with older ones.
    if (!mirror.gpuNewer && (!mirror.uploaded || mirror.version != store.version)) Upload(mirror, store);
    return &mirror;
}
}  // namespace

// Compares pointers, not text, and keeps them: names must stay in place as long as the program, as
// string literals do.
GLint GpuProgram::operator[](const char* name) {
    for (const auto& [key, location] : uniforms)
        if (key == name) return location;
    // The same name at another address only adds an entry.
    const GLint location = g_Gl.glGetUniformLocation(id, name);
    uniforms.emplace_back(name, location);
    return location;
}

GpuStore* GpuTexture(ImageEntry& entry) { return Mirror(entry); }

uint64_t NextGpuStamp() { return ++g_Stamps; }

void MarkGpuDrawn(GpuStore& store) {
    store.gpuNewer = true;
    store.stamp = NextGpuStamp();
}

void SetGpuTextureLimitForTests(int side) { g_TestTextureLimit = std::max(side, 0); }

int CountGpuReadBacks() { return g_ReadBacks; }

// Mirror runs first, so drawing lands on the newest pixels. Binding and viewport are set on every
// call, because Download and other targets change the binding. Null also comes back when the
// framebuffer is incomplete.
GpuStore* GpuTarget(ImageEntry& entry) {
    GpuStore* mirror = Mirror(entry);
    if (!mirror) return nullptr;
    if (!mirror->framebuffer) {
        g_Gl.glGenFramebuffers(1, &mirror->framebuffer);
        g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, mirror->framebuffer);
        g_Gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mirror->texture, 0);
        if (g_Gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            g_Gl.glDeleteFramebuffers(1, &mirror->framebuffer);
            mirror->framebuffer = 0;
            return nullptr;
        }
    }
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, mirror->framebuffer);
    g_Gl.glViewport(0, 0, mirror->width, mirror->height);
    return mirror;
}

void GpuPixelsToCpu(PixelStore& store) {
    if (!g_Gpu.on) return;
    auto it = g_Gpu.stores.find(&store);
    if (it == g_Gpu.stores.end() || !it->second.gpuNewer) return;
    std::shared_ptr<PixelStore> owner = it->second.owner.lock();
    // A mirror left by an earlier store at this address must not write its pixels into the new
    // one.
    if (owner.get() != &store) return;
    MakeGlContextCurrent();
    if (GpuPixelsLost()) return;
    Download(it->second, store);
}

void GpuPixelsToCpu() {
    if (!g_Gpu.on) return;
    for (auto& [key, mirror] : g_Gpu.stores) {
        if (!mirror.gpuNewer) continue;
        // The lock keeps the store alive during the read; a store already gone has nowhere to put
        // its pixels.
        std::shared_ptr<PixelStore> owner = mirror.owner.lock();
        if (!owner) continue;
        MakeGlContextCurrent();
        // A reset empties the mirrors this loop walks.
        if (GpuPixelsLost()) return;
        Download(mirror, *owner);
    }
}

void SweepGpuStores() {
    for (auto it = g_Gpu.stores.begin(); it != g_Gpu.stores.end();) {
        if (it->second.owner.expired()) {
            DeleteObjects(it->second);
            it = g_Gpu.stores.erase(it);
        } else {
            ++it;
        }
    }
}

void DeleteGpuStores() {
    for (auto& [key, mirror] : g_Gpu.stores) DeleteObjects(mirror);
    g_Gpu.stores.clear();
}
