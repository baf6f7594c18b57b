// The GPU form of the compositor: layers become triangles carrying their own numbers, and layers of
// one source into one target with the same program and blend go to the GPU in one draw; the blend
// mode is the blend equation.
#include <algorithm>
#include <string>
#include <utility>

#include "platform/graphics_gl_shaders.h"
#include "platform/graphics_gl_state.h"

namespace {
void SetBlend(BlendMode mode) {
    switch (mode) {
        case BlendMode::Add:
            g_Gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            g_Gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
            break;
        case BlendMode::Sub:
            // The target's alpha stays.
            g_Gl.glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
            g_Gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            break;
        case BlendMode::Mul:
        case BlendMode::MulAlpha:
            // s x (1 - da) + d x (s + 1 - sa): the second factor comes from the shader's second output.
            g_Gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            g_Gl.glBlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_SRC1_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        default:
            // Over, also for the inverted source (the shader inverts it).
            g_Gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            g_Gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

// What a layer draw needs of the shader: one program per combination, made on first use.
constexpr uint32_t kSolid = 1, kTransformed = 2, kSmooth = 4, kRepeat = 8, kNoAlpha = 16, kOpaqueDraw = 32,
                   kBright = 64, kCover = 128, kMask = 256, kParam = 512, kParamFirst = 1024, kFiltered = 2048,
                   kWipe = 4096, kShapeShift = 13;

// A smooth turned draw of a whole store as it is kept can use the sampler's filter: no neighbour
// texel of another image, and no colour to straighten first.
bool SamplerFilters(const DrawLayer& layer) {
    const ImageEntry& e = *layer.entry;
    return layer.transformed && layer.smooth && !layer.repeat && layer.transparent && e.x == 0 && e.y == 0 &&
           e.width == e.store->width && e.height == e.store->height;
}

uint32_t LayerKey(const DrawSettings& settings, const DrawLayer& layer, uint32_t param, bool brightFull) {
    const BlendMode mode = settings.mode;
    uint32_t key = 0;
    if (layer.solid) {
        key |= kSolid;
    } else {
        if (layer.transformed) key |= kTransformed | (layer.smooth ? kSmooth : 0u);
        if (SamplerFilters(layer)) key |= kFiltered;
        if (layer.repeat) key |= kRepeat;
        if (!layer.entry->store->alpha) key |= kNoAlpha;
        if (!layer.transparent) key |= kOpaqueDraw;
        if (!brightFull) key |= kBright;
    }
    if (layer.cover) key |= kCover;
    if (layer.wipe) key |= kWipe;
    if (settings.maskScreen) key |= kMask;
    if (param < 255) key |= kParam;
    // The software form scales a solid layer drawn without mask by the parameter before its cover.
    if (layer.solid && !OwnLoop(mode) && !settings.maskScreen) key |= kParamFirst;
    const uint32_t shape = mode == BlendMode::InvSrc                                 ? 1
                           : (mode == BlendMode::Mul || mode == BlendMode::MulAlpha) ? 2
                                                                                     : 0;
    return key | shape << kShapeShift;
}

}  // namespace

std::string GpuLayerShaderSource(uint32_t key) {
    std::string text = "#version 330 core\n";
    const std::pair<const char*, uint32_t> parts[] = {{"SOLID", kSolid},      {"TRANSFORMED", kTransformed},
                                                      {"SMOOTH", kSmooth},    {"REPEAT", kRepeat},
                                                      {"NO_ALPHA", kNoAlpha}, {"OPAQUE_DRAW", kOpaqueDraw},
                                                      {"BRIGHT", kBright},    {"COVER", kCover},
                                                      {"WIPE", kWipe},        {"MASK", kMask},
                                                      {"PARAM", kParam},      {"PARAM_FIRST", kParamFirst},
                                                      {"FILTERED", kFiltered}};
    for (const auto& [name, bit] : parts) text += std::string("#define ") + name + ((key & bit) ? " 1\n" : " 0\n");
    text += "#define SHAPE " + std::to_string(key >> kShapeShift) + "\n";
    return text + kGlLayerFragmentShader;
}

namespace {

// nullptr when the driver refused the program (the software form draws instead).
GpuProgram* LayerProgram(uint32_t key) {
    auto it = g_Gpu.layers.find(key);
    if (it == g_Gpu.layers.end()) {
        GpuProgram program;
        std::string why;
        if (!BuildGpuProgram(program, GpuLayerShaderSource(key).c_str(), why, kGlLayerVertexShader)) program.id = 0;
        it = g_Gpu.layers.emplace(key, std::move(program)).first;
    }
    return it->second.id ? &it->second : nullptr;
}

// Linear filtering with a clear border, for the draws SamplerFilters allows.
GLuint LinearSampler() {
    if (!g_Gpu.linearSampler) {
        g_Gl.glGenSamplers(1, &g_Gpu.linearSampler);
        g_Gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g_Gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The border colour starts as clear black: samples past the image fade out, as in software.
        g_Gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        g_Gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    }
    return g_Gpu.linearSampler;
}

// The vertex array of the layer vertices, made on first use.
GLuint LayerArray() {
    if (g_Gpu.layerArray) return g_Gpu.layerArray;
    g_Gl.glGenVertexArrays(1, &g_Gpu.layerArray);
    g_Gl.glGenBuffers(1, &g_Gpu.layerBuffer);
    g_Gl.glBindVertexArray(g_Gpu.layerArray);
    g_Gl.glBindBuffer(GL_ARRAY_BUFFER, g_Gpu.layerBuffer);
    constexpr GLsizei size = sizeof(GpuLayerVertex);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    for (GLuint i = 0; i < 8; ++i) g_Gl.glEnableVertexAttribArray(i);
    g_Gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, x)));
    g_Gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, rowX)));
    g_Gl.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, rowY)));
    g_Gl.glVertexAttribIPointer(3, 4, GL_INT, size, at(offsetof(GpuLayerVertex, sourceRect)));
    g_Gl.glVertexAttribIPointer(4, 2, GL_INT, size, at(offsetof(GpuLayerVertex, offset)));
    g_Gl.glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, color)));
    g_Gl.glVertexAttribIPointer(6, 4, GL_INT, size, at(offsetof(GpuLayerVertex, fixedRow)));
    g_Gl.glVertexAttribIPointer(7, 4, GL_INT, size, at(offsetof(GpuLayerVertex, fixedBase)));
    return g_Gpu.layerArray;
}

void BindMask(pixman_image_t* mask) {
    g_Gl.glActiveTexture(GL_TEXTURE2);
    if (mask != g_Gpu.maskScreen || MaskScreenVersion() != g_Gpu.maskVersion) {
        UploadA8(g_Gpu.maskTexture, mask);
        g_Gpu.maskScreen = mask;
        g_Gpu.maskVersion = MaskScreenVersion();
    }
    g_Gl.glBindTexture(GL_TEXTURE_2D, g_Gpu.maskTexture);
}

// Whether a layer can join the pending draws: everything but its vertices is the same.
bool JoinsPending(const GpuPendingLayers& next) {
    const GpuPendingLayers& p = g_Gpu.pending;
    return !p.vertices.empty() && p.program == next.program && p.source == next.source &&
           p.framebuffer == next.framebuffer && p.originX == next.originX && p.originY == next.originY &&
           p.mode == next.mode && p.filtered == next.filtered && p.mask == next.mask;
}

// What a layer that goes alone brings: its cover, or the wipe image it is drawn through.
struct LoneParts {
    pixman_image_t* cover = nullptr;
    int coverX = 0, coverY = 0;
    GpuStore* wipe = nullptr;
    const ImageEntry* wipeEntry = nullptr;
    int wipeShift = 0, wipeRange = 1;
};

void BindLoneParts(GpuProgram& program, const LoneParts& lone) {
    if (lone.cover) {
        g_Gl.glActiveTexture(GL_TEXTURE1);
        BindGpuCover(lone.cover);
        g_Gl.glUniform2i(program["uCoverOrigin"], lone.coverX, lone.coverY);
    }
    if (lone.wipe) {
        const ImageEntry& w = *lone.wipeEntry;
        g_Gl.glActiveTexture(GL_TEXTURE3);
        g_Gl.glBindTexture(GL_TEXTURE_2D, lone.wipe->texture);
        g_Gl.glUniform4i(program["uWipeRect"], w.x, w.y, w.width, w.height);
        g_Gl.glUniform2i(program["uWipeLevel"], lone.wipeShift, lone.wipeRange);
    }
}

// Draws the pending layers, with the lone parts of the last of them if it has any.
void DrawPending(const LoneParts& lone = LoneParts()) {
    GpuPendingLayers& p = g_Gpu.pending;
    if (p.vertices.empty()) return;
    GpuProgram& program = *p.program;
    g_Gl.glUseProgram(program.id);
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    g_Gl.glViewport(0, 0, p.targetWidth, p.targetHeight);
    g_Gl.glActiveTexture(GL_TEXTURE0);
    // No texture stays bound for a solid layer that could be the target's own.
    g_Gl.glBindTexture(GL_TEXTURE_2D, p.source);
    if (p.filtered) g_Gl.glBindSampler(0, LinearSampler());
    BindLoneParts(program, lone);
    if (p.mask) BindMask(p.mask);
    g_Gl.glUniform2f(program["uTargetOrigin"], float(p.originX), float(p.originY));
    g_Gl.glUniform2f(program["uTargetSize"], float(p.targetWidth), float(p.targetHeight));
    g_Gl.glEnable(GL_BLEND);
    SetBlend(p.mode);
    g_Gl.glBindVertexArray(LayerArray());
    g_Gl.glBindBuffer(GL_ARRAY_BUFFER, g_Gpu.layerBuffer);
    g_Gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.vertices.size() * sizeof(GpuLayerVertex)),
                      p.vertices.data(), GL_STREAM_DRAW);
    g_Gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(p.vertices.size()));
    // Other draws on this unit filter by the texture's own settings.
    if (p.filtered) g_Gl.glBindSampler(0, 0);
    p.vertices.clear();
}
}  // namespace

void FlushGpuLayers() {
    if (!g_Gpu.on || g_Gpu.pending.vertices.empty()) return;
    MakeGlContextCurrent();
    DrawPending();
}

bool GpuFormOn() { return g_Gpu.on; }

bool GpuCompositeLayer(const DrawSettings& settings, const DrawLayer& layer) {
    if (!g_Gpu.on || !settings.target) return false;
    if (!layer.solid && (!layer.entry || layer.entry->store == settings.target->store)) return false;
    ImageEntry& t = *settings.target;
    const DrawRect& clip = settings.clip;
    const DrawRect c{std::max(layer.box.x1, clip.x1), std::max(layer.box.y1, clip.y1), std::min(layer.box.x2, clip.x2),
                     std::min(layer.box.y2, clip.y2)};
    if (c.Empty()) return true;
    const BlendMode mode = settings.mode;
    const uint32_t param = UsesParam(mode) ? static_cast<uint32_t>(settings.param) : 255u;
    if (param == 0) return true;
    const bool brightFull = settings.brightR == 255 && settings.brightG == 255 && settings.brightB == 255;
    MakeGlContextCurrent();
    GpuPendingLayers next;
    next.program = LayerProgram(LayerKey(settings, layer, param, brightFull));
    if (!next.program) return false;
    GpuStore* target = GpuTarget(t);
    GpuStore* source = layer.solid ? nullptr : GpuTexture(*layer.entry);
    if (!target || (!layer.solid && !source)) return false;
    next.source = source ? source->texture : 0;
    next.framebuffer = target->framebuffer;
    next.targetWidth = target->width, next.targetHeight = target->height;
    next.originX = t.x, next.originY = t.y;
    next.mode = mode;
    next.filtered = !layer.solid && SamplerFilters(layer);
    next.mask = settings.maskScreen;
    GpuStore* wipe = layer.wipe ? GpuTexture(*layer.wipe) : nullptr;
    if (layer.wipe && (!wipe || layer.wipe->store == t.store)) return false;
    // A cover or a wipe image is a texture of its own: such a layer goes alone.
    if (layer.cover || layer.wipe || !JoinsPending(next)) {
        DrawPending();
        next.vertices.swap(g_Gpu.pending.vertices);
        g_Gpu.pending = std::move(next);
    }
    AppendLayerVertices(GpuLayerDraw{settings, layer, c, param, brightFull}, g_Gpu.pending.vertices);
    if (layer.cover || layer.wipe) {
        LoneParts lone;
        lone.cover = layer.cover, lone.coverX = layer.box.x1, lone.coverY = layer.box.y1;
        lone.wipe = wipe, lone.wipeEntry = layer.wipe;
        lone.wipeShift = layer.wipeShift, lone.wipeRange = layer.wipeRange;
        DrawPending(lone);
    }
    target->gpuNewer = true;
    return true;
}

bool GpuClearTarget(ImageEntry& t, uint32_t color) {
    if (!g_Gpu.on) return false;
    MakeGlContextCurrent();
    FlushGpuLayers();
    GpuStore* target = GpuTarget(t);
    if (!target) return false;
    g_Gl.glEnable(GL_SCISSOR_TEST);
    g_Gl.glScissor(t.x, t.y, t.width, t.height);
    g_Gl.glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f, 1.0f);
    g_Gl.glClear(GL_COLOR_BUFFER_BIT);
    g_Gl.glDisable(GL_SCISSOR_TEST);
    target->gpuNewer = true;
    return true;
}
