// The GPU form of the compositor: one layer a draw, the blend mode as the blend equation.
#include <algorithm>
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
                   kBright = 64, kCover = 128, kMask = 256, kParam = 512, kParamFirst = 1024, kShapeShift = 11;

uint32_t LayerKey(const DrawSettings& settings, const DrawLayer& layer, uint32_t param, bool brightFull) {
    const BlendMode mode = settings.mode;
    uint32_t key = 0;
    if (layer.solid) {
        key |= kSolid;
    } else {
        if (layer.transformed) key |= kTransformed | (layer.smooth ? kSmooth : 0u);
        if (layer.repeat) key |= kRepeat;
        if (!layer.entry->store->alpha) key |= kNoAlpha;
        if (!layer.transparent) key |= kOpaqueDraw;
        if (!brightFull) key |= kBright;
    }
    if (layer.cover) key |= kCover;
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
        {"NO_ALPHA", kNoAlpha}, {"OPAQUE_DRAW", kOpaqueDraw}, {"BRIGHT", kBright}, {"COVER", kCover},
        {"MASK", kMask}, {"PARAM", kParam}, {"PARAM_FIRST", kParamFirst}};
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
        if (!BuildGpuProgram(program, GpuLayerShaderSource(key).c_str(), why)) program.id = 0;
        it = g_Gpu.layers.emplace(key, std::move(program)).first;
    }
    return it->second.id ? &it->second : nullptr;
}

void BindSource(const DrawLayer& layer, GpuStore& source, GpuProgram& p) {
    const ImageEntry& e = *layer.entry;
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, source.texture);
    gl.glUniform4i(p["uSourceRect"], e.x, e.y, e.width, e.height);
    if (layer.transformed) {
        // The software form samples through pixman's 16.16 fixed-point matrix: the same rounded
        // numbers put the sample points where it puts them, but for float rounding.
        pixman_transform_t fixed;
        pixman_f_transform rounded = layer.transform;
        if (pixman_transform_from_pixman_f_transform(&fixed, &layer.transform))
            pixman_f_transform_from_pixman_transform(&rounded, &fixed);
        // Image points are taken relative to the entry, target pixels relative to the target entry.
        const auto& m = rounded.m;
        gl.glUniform3f(p["uRowX"], float(m[0][0]), float(m[0][1]), float(m[0][2]));
        gl.glUniform3f(p["uRowY"], float(m[1][0]), float(m[1][1]), float(m[1][2]));
    } else {
        gl.glUniform2i(p["uOffset"], layer.dx, layer.dy);
    }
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
}  // namespace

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
    GpuProgram* program = LayerProgram(LayerKey(settings, layer, param, brightFull));
    if (!program) return false;
    GpuProgram& p = *program;
    // The target first: bringing its texture up to date binds it; the source is bound after.
    GpuStore* target = GpuTarget(t);
    GpuStore* source = layer.solid ? nullptr : GpuTexture(*layer.entry);
    if (!target || (!layer.solid && !source)) return false;
    gl.glUseProgram(p.id);
    if (source) {
        BindSource(layer, *source, p);
    } else {
        // No texture stays bound that could be the target's own.
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (layer.solid) {
        uint32_t rgb = layer.rgb;
        if (!brightFull) {
            auto scale = [](uint32_t v, int f) { uint32_t x = v * f + 128; return (x + (x >> 8)) >> 8; };
            rgb = scale((rgb >> 16) & 255, settings.brightR) << 16 | scale((rgb >> 8) & 255, settings.brightG) << 8 |
                  scale(rgb & 255, settings.brightB);
        }
        gl.glUniform3f(p["uRgb"], float((rgb >> 16) & 255), float((rgb >> 8) & 255), float(rgb & 255));
    } else if (!brightFull) {
        gl.glUniform3f(p["uBright"], float(settings.brightR), float(settings.brightG), float(settings.brightB));
    }
    if (layer.cover) {
        gl.glActiveTexture(GL_TEXTURE1);
        UploadA8(g_Gpu.coverTexture, layer.cover);
        gl.glUniform2i(p["uCoverOrigin"], layer.box.x1, layer.box.y1);
    }
    if (settings.maskScreen) BindMask(settings.maskScreen);
    gl.glUniform1f(p["uParam"], float(param));
    gl.glUniform2f(p["uTargetOrigin"], float(t.x), float(t.y));
    gl.glUniform2f(p["uTargetSize"], float(target->width), float(target->height));
    gl.glUniform1i(p["uFlipY"], 0);
    gl.glUniform4f(p["uRect"], float(t.x + c.x1), float(t.y + c.y1), float(t.x + c.x2), float(t.y + c.y2));
    gl.glEnable(GL_BLEND);
    SetBlend(mode);
    gl.glBindVertexArray(g_Gpu.vertexArray);
    gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    target->gpuNewer = true;
    return true;
}

bool GpuClearTarget(ImageEntry& t, uint32_t color) {
    if (!g_Gpu.on) return false;
    MakeGlContextCurrent();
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
