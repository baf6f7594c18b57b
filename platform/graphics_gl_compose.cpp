// The GPU form of the compositor: layers become triangles carrying their own numbers, and layers of
// one source into one target with the same program and blend go to the GPU in one draw; the blend
// mode is the blend equation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/graphics_gl_shaders.h"
#include "platform/graphics_gl_state.h"

namespace {
bool UsesParam(BlendMode mode) { return mode != BlendMode::None && mode != BlendMode::Mul; }

bool OwnLoop(BlendMode mode) {
    return mode == BlendMode::Sub || mode == BlendMode::InvSrc || mode == BlendMode::Mul ||
           mode == BlendMode::MulAlpha;
}

void SetBlend(BlendMode mode) {
    switch (mode) {
    case BlendMode::Add:
        gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
        break;
    case BlendMode::Sub:
        // The target's alpha stays.
        gl.glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
        gl.glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
        break;
    case BlendMode::Mul:
    case BlendMode::MulAlpha:
        // s x (1 - da) + d x (s + 1 - sa): the second factor comes from the shader's second output.
        gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.glBlendFuncSeparate(GL_ONE_MINUS_DST_ALPHA, GL_SRC1_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        // Over, also for the inverted source (the shader inverts it).
        gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
        gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    }
}

// An a8 pixman image into a one-channel texture on `unit`.
void UploadA8(GLuint texture, pixman_image_t* image) {
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, pixman_image_get_stride(image));
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, pixman_image_get_width(image), pixman_image_get_height(image), 0, GL_RED,
                    GL_UNSIGNED_BYTE, pixman_image_get_data(image));
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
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
    const uint32_t shape = mode == BlendMode::InvSrc ? 1 : (mode == BlendMode::Mul || mode == BlendMode::MulAlpha) ? 2 : 0;
    return key | shape << kShapeShift;
}

}  // namespace

std::string GpuLayerShaderSource(uint32_t key) {
    std::string text = "#version 330 core\n";
    const std::pair<const char*, uint32_t> parts[] = {
        {"SOLID", kSolid}, {"TRANSFORMED", kTransformed}, {"SMOOTH", kSmooth}, {"REPEAT", kRepeat},
        {"NO_ALPHA", kNoAlpha}, {"OPAQUE_DRAW", kOpaqueDraw}, {"BRIGHT", kBright}, {"COVER", kCover}, {"WIPE", kWipe},
        {"MASK", kMask}, {"PARAM", kParam}, {"PARAM_FIRST", kParamFirst}, {"FILTERED", kFiltered}};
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
        gl.glGenSamplers(1, &g_Gpu.linearSampler);
        gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The border colour starts as clear black: samples past the image fade out, as in software.
        gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        gl.glSamplerParameteri(g_Gpu.linearSampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    }
    return g_Gpu.linearSampler;
}

// The vertex array of the layer vertices, made on first use.
GLuint LayerArray() {
    if (g_Gpu.layerArray) return g_Gpu.layerArray;
    gl.glGenVertexArrays(1, &g_Gpu.layerArray);
    gl.glGenBuffers(1, &g_Gpu.layerBuffer);
    gl.glBindVertexArray(g_Gpu.layerArray);
    gl.glBindBuffer(GL_ARRAY_BUFFER, g_Gpu.layerBuffer);
    constexpr GLsizei size = sizeof(GpuLayerVertex);
    auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    for (GLuint i = 0; i < 8; ++i) gl.glEnableVertexAttribArray(i);
    gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, x)));
    gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, rowX)));
    gl.glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, rowY)));
    gl.glVertexAttribIPointer(3, 4, GL_INT, size, at(offsetof(GpuLayerVertex, sourceRect)));
    gl.glVertexAttribIPointer(4, 2, GL_INT, size, at(offsetof(GpuLayerVertex, offset)));
    gl.glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, size, at(offsetof(GpuLayerVertex, color)));
    gl.glVertexAttribIPointer(6, 4, GL_INT, size, at(offsetof(GpuLayerVertex, fixedRow)));
    gl.glVertexAttribIPointer(7, 4, GL_INT, size, at(offsetof(GpuLayerVertex, fixedBase)));
    return g_Gpu.layerArray;
}

void BindMask(pixman_image_t* mask) {
    gl.glActiveTexture(GL_TEXTURE2);
    if (mask != g_Gpu.maskScreen || MaskScreenVersion() != g_Gpu.maskVersion) {
        UploadA8(g_Gpu.maskTexture, mask);
        g_Gpu.maskScreen = mask;
        g_Gpu.maskVersion = MaskScreenVersion();
    }
    gl.glBindTexture(GL_TEXTURE_2D, g_Gpu.maskTexture);
}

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
            auto scale = [](uint32_t c, int f) { uint32_t x = c * f + 128; return (x + (x >> 8)) >> 8; };
            rgb = scale((rgb >> 16) & 255, settings.brightR) << 16 | scale((rgb >> 8) & 255, settings.brightG) << 8 |
                  scale(rgb & 255, settings.brightB);
        }
        v.color[0] = float((rgb >> 16) & 255), v.color[1] = float((rgb >> 8) & 255), v.color[2] = float(rgb & 255);
    } else {
        v.color[0] = float(settings.brightR), v.color[1] = float(settings.brightG), v.color[2] = float(settings.brightB);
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
    const double grow = 0.5 + 0.25 * std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[1][0] * m[1][0] + m[1][1] * m[1][1]);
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
    CutPolygon(polygon, [x1](const auto& p) { return p.first >= x1; }, atX(x1));
    CutPolygon(polygon, [x2](const auto& p) { return p.first <= x2; }, atX(x2));
    CutPolygon(polygon, [y1](const auto& p) { return p.second >= y1; }, atY(y1));
    CutPolygon(polygon, [y2](const auto& p) { return p.second <= y2; }, atY(y2));
    return polygon;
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
        gl.glActiveTexture(GL_TEXTURE1);
        UploadA8(g_Gpu.coverTexture, lone.cover);
        gl.glUniform2i(program["uCoverOrigin"], lone.coverX, lone.coverY);
    }
    if (lone.wipe) {
        const ImageEntry& w = *lone.wipeEntry;
        gl.glActiveTexture(GL_TEXTURE3);
        gl.glBindTexture(GL_TEXTURE_2D, lone.wipe->texture);
        gl.glUniform4i(program["uWipeRect"], w.x, w.y, w.width, w.height);
        gl.glUniform2i(program["uWipeLevel"], lone.wipeShift, lone.wipeRange);
    }
}

// Draws the pending layers, with the lone parts of the last of them if it has any.
void DrawPending(const LoneParts& lone = LoneParts()) {
    GpuPendingLayers& p = g_Gpu.pending;
    if (p.vertices.empty()) return;
    GpuProgram& program = *p.program;
    gl.glUseProgram(program.id);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, p.framebuffer);
    gl.glViewport(0, 0, p.targetWidth, p.targetHeight);
    gl.glActiveTexture(GL_TEXTURE0);
    // No texture stays bound for a solid layer that could be the target's own.
    gl.glBindTexture(GL_TEXTURE_2D, p.source);
    if (p.filtered) gl.glBindSampler(0, LinearSampler());
    BindLoneParts(program, lone);
    if (p.mask) BindMask(p.mask);
    gl.glUniform2f(program["uTargetOrigin"], float(p.originX), float(p.originY));
    gl.glUniform2f(program["uTargetSize"], float(p.targetWidth), float(p.targetHeight));
    gl.glEnable(GL_BLEND);
    SetBlend(p.mode);
    gl.glBindVertexArray(LayerArray());
    gl.glBindBuffer(GL_ARRAY_BUFFER, g_Gpu.layerBuffer);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(p.vertices.size() * sizeof(GpuLayerVertex)),
                    p.vertices.data(), GL_STREAM_DRAW);
    gl.glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(p.vertices.size()));
    // Other draws on this unit filter by the texture's own settings.
    if (p.filtered) gl.glBindSampler(0, 0);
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
    const GpuLayerVertex numbers = LayerNumbers(settings, layer, param, brightFull);
    const auto polygon = Coverage(layer, t, c);
    for (size_t i = 2; i < polygon.size(); ++i) {
        for (size_t corner : {size_t{0}, i - 1, i}) {
            GpuLayerVertex v = numbers;
            v.x = static_cast<GLfloat>(polygon[corner].first);
            v.y = static_cast<GLfloat>(polygon[corner].second);
            g_Gpu.pending.vertices.push_back(v);
        }
    }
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
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(t.x, t.y, t.width, t.height);
    gl.glClearColor(((color >> 16) & 255) / 255.0f, ((color >> 8) & 255) / 255.0f, (color & 255) / 255.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    gl.glDisable(GL_SCISSOR_TEST);
    target->gpuNewer = true;
    return true;
}
