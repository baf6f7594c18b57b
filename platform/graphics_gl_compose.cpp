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

// Whether a layer can join the last waiting draw: everything but its vertices is the same.
bool JoinsPending(const GpuBatch& next) {
    if (g_Gpu.pending.batches.empty()) return false;
    const GpuBatch& p = g_Gpu.pending.batches.back();
    return !p.lone && !next.lone && p.program == next.program && p.source == next.source &&
           p.sourceStamp == next.sourceStamp && p.maskVersion == next.maskVersion &&
           p.framebuffer == next.framebuffer && p.originX == next.originX && p.originY == next.originY &&
           p.mode == next.mode && p.filtered == next.filtered && p.mask == next.mask;
}

void BindLoneParts(GpuProgram& program, const GpuBatch& b) {
    if (b.cover.texture) {
        g_Gl.glActiveTexture(GL_TEXTURE1);
        g_Gl.glBindTexture(GL_TEXTURE_2D, b.cover.texture);
        g_Gl.glUniform2i(program["uCoverOrigin"], b.coverX, b.coverY);
    }
    if (b.wipe) {
        g_Gl.glActiveTexture(GL_TEXTURE3);
        g_Gl.glBindTexture(GL_TEXTURE_2D, b.wipe);
        g_Gl.glUniform4i(program["uWipeRect"], b.wipeRect[0], b.wipeRect[1], b.wipeRect[2], b.wipeRect[3]);
        g_Gl.glUniform2i(program["uWipeLevel"], b.wipeShift, b.wipeRange);
    }
}

// Draws `count` of the batch's vertices from `first`.
void DrawBatch(const GpuBatch& b, size_t first, size_t count) {
    GpuProgram& program = *b.program;
    g_Gl.glUseProgram(program.id);
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
    g_Gl.glViewport(0, 0, b.targetWidth, b.targetHeight);
    g_Gl.glActiveTexture(GL_TEXTURE0);
    // No texture stays bound for a solid layer that could be the target's own.
    g_Gl.glBindTexture(GL_TEXTURE_2D, b.source);
    if (b.filtered) g_Gl.glBindSampler(0, LinearSampler());
    BindLoneParts(program, b);
    if (b.mask) BindMask(b.mask);
    g_Gl.glUniform2f(program["uTargetOrigin"], float(b.originX), float(b.originY));
    g_Gl.glUniform2f(program["uTargetSize"], float(b.targetWidth), float(b.targetHeight));
    g_Gl.glEnable(GL_BLEND);
    SetBlend(b.mode);
    g_Gl.glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    // Other draws on this unit filter by the texture's own settings.
    if (b.filtered) g_Gl.glBindSampler(0, 0);
}

// Clears the bound framebuffer (inside the scissor, when on) to an x8r8g8b8 colour.
void ClearTo(uint32_t color) {
    g_Gl.glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f, 1.0f);
    g_Gl.glClear(GL_COLOR_BUFFER_BIT);
}

void ClearStore(const PixelStore* store, uint32_t color) {
    auto it = g_Gpu.stores.find(store);
    if (it == g_Gpu.stores.end() || !it->second.framebuffer) return;
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, it->second.framebuffer);
    ClearTo(color);
}

// Whether the list clears a whole store and draws into that store alone: a frame of it.
bool IsWholeFrame(const GpuPendingLayers& p) {
    return p.cleared &&
           std::all_of(p.batches.begin(), p.batches.end(), [&](const GpuBatch& b) { return b.target == p.cleared; });
}

// Whether the waiting frame can be drawn only where it differs from the last frame: it clears a
// whole store, draws into that store alone, and nothing changed the store since the last frame.
bool KeepsLastFrame(const GpuPendingLayers& p) {
    const GpuPendingLayers& last = g_Gpu.lastFrame;
    if (!IsWholeFrame(p) || last.cleared != p.cleared || last.clearColor != p.clearColor) return false;
    return p.stampBefore == g_Gpu.lastFrameStamp;
}

// Draws the waiting list, all of it, or inside `areas` only.
void DrawPendingIn(const std::vector<DrawRect>* areas) {
    GpuPendingLayers& p = g_Gpu.pending;
    if (!p.vertices.empty()) {
        g_Gl.glBindVertexArray(LayerArray());
        g_Gl.glBindBuffer(GL_ARRAY_BUFFER, g_Gpu.layerBuffer);
        g_Gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.vertices.size() * sizeof(GpuLayerVertex)),
                          p.vertices.data(), GL_STREAM_DRAW);
    }
    if (!areas) {
        if (p.cleared) ClearStore(p.cleared, p.clearColor);
        for (const GpuBatch& b : p.batches) DrawBatch(b, b.first, b.count);
        return;
    }
    g_Gl.glEnable(GL_SCISSOR_TEST);
    for (const DrawRect& area : *areas) {
        g_Gl.glScissor(area.x1, area.y1, area.x2 - area.x1, area.y2 - area.y1);
        ClearStore(p.cleared, p.clearColor);
        // Of a batch across the screen (a map's tiles), only the triangles about the area.
        size_t first = 0, count = 0;
        for (const GpuBatch& b : p.batches)
            if (VerticesReaching(b, p.vertices, area, first, count)) DrawBatch(b, first, count);
    }
    g_Gl.glDisable(GL_SCISSOR_TEST);
}
}  // namespace

void FlushGpuLayers() {
    GpuPendingLayers& p = g_Gpu.pending;
    if (!g_Gpu.on || (p.batches.empty() && !p.cleared)) return;
    MakeGlContextCurrent();
    if (KeepsLastFrame(p)) {
        const std::vector<DrawRect> areas = ChangedAreas(p, g_Gpu.lastFrame);
        DrawPendingIn(&areas);
        // Nothing drawn: the store holds the pixels it held after the last frame.
        if (areas.empty()) g_Gpu.stores.at(p.cleared).stamp = g_Gpu.lastFrameStamp;
    } else {
        DrawPendingIn(nullptr);
    }
    if (IsWholeFrame(p)) {
        g_Gpu.lastFrameStamp = g_Gpu.stores.at(p.cleared).stamp;
        std::swap(g_Gpu.lastFrame, p);
    }
    // The emptied lists keep their memory for the next frame.
    p.cleared = nullptr;
    p.batches.clear();
    p.vertices.clear();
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
    GpuBatch next;
    next.program = LayerProgram(LayerKey(settings, layer, param, brightFull));
    if (!next.program) return false;
    GpuStore* target = GpuTarget(t);
    GpuStore* source = layer.solid ? nullptr : GpuTexture(*layer.entry);
    if (!target || (!layer.solid && !source)) return false;
    GpuStore* wipe = layer.wipe ? GpuTexture(*layer.wipe) : nullptr;
    if (layer.wipe && (!wipe || layer.wipe->store == t.store)) return false;
    if (source) next.source = source->texture, next.sourceStamp = source->stamp;
    next.target = t.store.get();
    next.framebuffer = target->framebuffer;
    next.targetWidth = target->width, next.targetHeight = target->height;
    next.originX = t.x, next.originY = t.y;
    next.mode = mode;
    next.filtered = !layer.solid && SamplerFilters(layer);
    next.mask = settings.maskScreen;
    next.maskVersion = settings.maskScreen ? MaskScreenVersion() : 0;
    // A cover or a wipe image is a texture of its own: such a layer goes alone.
    next.lone = layer.cover || layer.wipe;
    if (layer.cover) {
        next.cover = GpuCoverTexture(layer.cover);
        next.coverX = layer.box.x1, next.coverY = layer.box.y1;
    }
    if (wipe) {
        const ImageEntry& w = *layer.wipe;
        next.wipe = wipe->texture, next.wipeStamp = wipe->stamp;
        next.wipeRect[0] = w.x, next.wipeRect[1] = w.y, next.wipeRect[2] = w.width, next.wipeRect[3] = w.height;
        next.wipeShift = layer.wipeShift, next.wipeRange = layer.wipeRange;
    }
    GpuPendingLayers& p = g_Gpu.pending;
    if (!JoinsPending(next)) {
        next.first = p.vertices.size();
        p.batches.push_back(next);
    }
    AppendLayerVertices(GpuLayerDraw{settings, layer, c, param, brightFull}, p.vertices);
    p.batches.back().count = p.vertices.size() - p.batches.back().first;
    MarkGpuDrawn(*target);
    return true;
}

bool GpuClearTarget(ImageEntry& t, uint32_t color) {
    if (!g_Gpu.on) return false;
    MakeGlContextCurrent();
    FlushGpuLayers();
    GpuStore* target = GpuTarget(t);
    if (!target) return false;
    if (t.x == 0 && t.y == 0 && t.width == target->width && t.height == target->height) {
        // The whole store: a frame starts, drawn at the next flush.
        g_Gpu.pending.cleared = t.store.get();
        g_Gpu.pending.clearColor = color;
        g_Gpu.pending.stampBefore = target->stamp;
        MarkGpuDrawn(*target);
        return true;
    }
    g_Gl.glEnable(GL_SCISSOR_TEST);
    g_Gl.glScissor(t.x, t.y, t.width, t.height);
    ClearTo(color);
    g_Gl.glDisable(GL_SCISSOR_TEST);
    MarkGpuDrawn(*target);
    return true;
}
