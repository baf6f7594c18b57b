// The in-place filters on the GPU: each pass renders the image's rectangle into a scratch
// texture, which is then copied back over the rectangle.
#include <algorithm>
#include <string>

#include "platform/graphics_gl_shaders.h"
#include "platform/graphics_gl_state.h"

namespace {
// A render target kept for reuse: drawing into the framebuffer fills the texture. The size is the
// allocated one and may exceed the image, so a pass's result occupies only the corner that starts
// at 0, 0.
struct Scratch {
    GLuint texture = 0, framebuffer = 0;
    int width = 0, height = 0;
};
// Two are needed because the blur's second pass reads the first scratch while it draws into the
// other; OpenGL leaves reading a texture that is being drawn into undefined.
Scratch g_Scratch[2];

// Reuses the scratch while it is large enough in both directions, otherwise replaces it at the
// requested size, at least 256 a side. A 300x100 request allocates 300x256; a later 200x400 one is
// too tall for that and gets 256x400.
Scratch* ScratchOf(int index, int w, int h) {
    Scratch& s = g_Scratch[index];
    if (s.width < w || s.height < h || !s.texture) {
        if (s.framebuffer) g_Gl.glDeleteFramebuffers(1, &s.framebuffer);
        if (s.texture) g_Gl.glDeleteTextures(1, &s.texture);
        s = Scratch{};
        s.width = std::max(w, 256), s.height = std::max(h, 256);
        g_Gl.glGenTextures(1, &s.texture);
        g_Gl.glBindTexture(GL_TEXTURE_2D, s.texture);
        // OpenGL's default minifying filter expects mipmaps, which this texture lacks; without
        // this it would be incomplete and could not be sampled.
        g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        g_Gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        g_Gl.glGenFramebuffers(1, &s.framebuffer);
        g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
        g_Gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.texture, 0);
        if (g_Gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
    }
    return &s;
}

// The values index g_Gpu.filters and are also the FILTER numbers compiled into the shaders, so
// their order must stay in step with both.
enum FilterKind { kTable, kHsb, kBlur };

// What a pass reads: a rectangle of a texture.
struct PassSource {
    GLuint texture = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool noAlpha = false;
};

PassSource SourceOf(const GpuStore& store, const ImageEntry& e) {
    return PassSource{store.texture, e.x, e.y, e.width, e.height, !e.store->alpha};
}

// One pass of filter `kind` over `source` into scratch `index`; `setup` sets the filter's uniforms.
template <typename Setup>
Scratch* Pass(int index, FilterKind kind, const PassSource& source, Setup setup) {
    const int w = source.w, h = source.h;
    Scratch* out = ScratchOf(index, w, h);
    if (!out) return nullptr;
    GpuProgram& p = g_Gpu.filters[kind];
    g_Gl.glUseProgram(p.id);
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, out->framebuffer);
    // The viewport spans the whole scratch, not just w by h, to agree with uTargetSize; uRect then
    // limits the draw to the image's size.
    g_Gl.glViewport(0, 0, out->width, out->height);
    g_Gl.glDisable(GL_BLEND);
    g_Gl.glActiveTexture(GL_TEXTURE0);
    g_Gl.glBindTexture(GL_TEXTURE_2D, source.texture);
    g_Gl.glUniform4i(p["uSourceRect"], source.x, source.y, w, h);
    g_Gl.glUniform1i(p["uSourceNoAlpha"], source.noAlpha);
    g_Gl.glUniform2f(p["uTargetSize"], float(out->width), float(out->height));
    g_Gl.glUniform1i(p["uFlipY"], 0);
    g_Gl.glUniform4f(p["uRect"], 0, 0, float(w), float(h));
    // Runs after glUseProgram, since glUniform calls act on the program in use.
    setup(p);
    g_Gl.glBindVertexArray(g_Gpu.vertexArray);
    g_Gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return out;
}

// The filtered rectangle back into the image.
void CopyBack(const Scratch& from, GpuStore& store, const ImageEntry& e) {
    // Both rectangles have the same size, so the blit moves pixels one to one, from the scratch's
    // corner to the image's place in its store.
    g_Gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
    g_Gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, store.framebuffer);
    g_Gl.glBlitFramebuffer(0, 0, e.width, e.height, e.x, e.y, e.x + e.width, e.y + e.height, GL_COLOR_BUFFER_BIT,
                           GL_NEAREST);
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    MarkGpuDrawn(store);
}

// The image's store ready to be read and written on the GPU; nullptr: filter in software.
GpuStore* FilterTarget(int image, ImageEntry*& e) {
    if (!g_Gpu.on) return nullptr;
    e = FindImage(image);
    if (!e || !g_Gpu.filters[kTable].id) return nullptr;
    MakeGlContextCurrent();
    // Draws still waiting must land before the filter reads the image, and they need the context
    // made current first.
    FlushGpuLayers();
    return GpuTarget(*e);
}
}  // namespace

bool GpuApplyTable(int image, const uint8_t table[256]) {
    ImageEntry* e = nullptr;
    GpuStore* store = FilterTarget(image, e);
    if (!store) return false;
    GLuint values[256];
    for (int i = 0; i < 256; ++i) values[i] = table[i];
    Scratch* out =
        Pass(0, kTable, SourceOf(*store, *e), [&](GpuProgram& p) { g_Gl.glUniform1uiv(p["uTable"], 256, values); });
    // Nothing has been copied back yet, so the image's pixels are still unfiltered when false is
    // returned.
    if (!out) return false;
    CopyBack(*out, *store, *e);
    return true;
}

bool GpuApplyHsb(int image, bool absoluteHue, int hue, double saturation, double brightness) {
    ImageEntry* e = nullptr;
    GpuStore* store = FilterTarget(image, e);
    if (!store) return false;
    Scratch* out = Pass(0, kHsb, SourceOf(*store, *e), [&](GpuProgram& p) {
        g_Gl.glUniform1i(p["uAbsoluteHue"], absoluteHue);
        g_Gl.glUniform1f(p["uHue"], float(hue));
        g_Gl.glUniform1f(p["uSaturation"], float(saturation));
        g_Gl.glUniform1f(p["uBrightness"], float(brightness));
    });
    if (!out) return false;
    CopyBack(*out, *store, *e);
    return true;
}

bool GpuApplyBlur(int image, const std::vector<float>& weights) {
    // The radius is one less than the count: one weight gives radius 0, and the most accepted, 17,
    // gives 16.
    if (weights.empty() || weights.size() > 17) return false;
    ImageEntry* e = nullptr;
    GpuStore* store = FilterTarget(image, e);
    if (!store) return false;
    const int radius = static_cast<int>(weights.size()) - 1;
    const bool noAlpha = !e->store->alpha;
    auto blur = [&](bool down) {
        // The direction is captured by value because the outer lambda's parameter is gone by the
        // time Pass calls this one.
        return [&, down](GpuProgram& p) {
            g_Gl.glUniform1i(p["uDown"], down);
            g_Gl.glUniform1i(p["uRadius"], radius);
            g_Gl.glUniform1fv(p["uWeights"], static_cast<GLsizei>(weights.size()), weights.data());
        };
    };
    Scratch* across = Pass(0, kBlur, SourceOf(*store, *e), blur(false));
    if (!across) return false;
    // Reads the first pass's result from 0, 0 rather than the image's place in its store. The
    // scratch has an alpha channel of its own, so the store's lack of one is passed along.
    Scratch* down = Pass(1, kBlur, PassSource{across->texture, 0, 0, e->width, e->height, noAlpha}, blur(true));
    if (!down) return false;
    CopyBack(*down, *store, *e);
    return true;
}

std::string GpuFilterShaderSource(int kind) {
    // GLSL wants the version line ahead of everything else, so the define goes between it and the
    // shared body; kind 2 yields FILTER 2, the blur.
    return "#version 330 core\n#define FILTER " + std::to_string(kind) + "\n" + kGlFilterFragmentShader;
}

void DeleteGpuScratch() {
    for (Scratch& s : g_Scratch) {
        if (s.framebuffer) g_Gl.glDeleteFramebuffers(1, &s.framebuffer);
        if (s.texture) g_Gl.glDeleteTextures(1, &s.texture);
        // Zeroed names make ScratchOf allocate anew if the GPU form is opened again with another
        // context.
        s = Scratch{};
    }
}
