// The GPU form of the compositor: one layer a draw, the blend mode as the blend equation.
#include <algorithm>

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

bool BindSource(const DrawLayer& layer, GpuProgram& p) {
    gl.glUniform1i(p["uSolid"], layer.solid);
    gl.glActiveTexture(GL_TEXTURE0);
    // No texture stays bound that could be the target's own.
    gl.glBindTexture(GL_TEXTURE_2D, 0);
    if (layer.solid) return true;
    ImageEntry& e = *layer.entry;
    GpuStore* source = GpuTexture(e);
    if (!source) return false;
    gl.glBindTexture(GL_TEXTURE_2D, source->texture);
    gl.glUniform4i(p["uSourceRect"], e.x, e.y, e.width, e.height);
    gl.glUniform1i(p["uSourceNoAlpha"], !e.store->alpha);
    gl.glUniform1i(p["uOpaqueDraw"], !layer.transparent);
    gl.glUniform1i(p["uTransformed"], layer.transformed);
    // The software form samples through pixman's 16.16 fixed-point matrix: the same rounded
    // numbers put the sample points where it puts them, but for float rounding.
    pixman_transform_t fixed;
    pixman_f_transform rounded = layer.transform;
    if (layer.transformed && pixman_transform_from_pixman_f_transform(&fixed, &layer.transform))
        pixman_f_transform_from_pixman_transform(&rounded, &fixed);
    const auto& m = rounded.m;
    // Image points are taken relative to the entry, target pixels relative to the target entry.
    gl.glUniform3f(p["uRowX"], float(m[0][0]), float(m[0][1]), float(m[0][2]));
    gl.glUniform3f(p["uRowY"], float(m[1][0]), float(m[1][1]), float(m[1][2]));
    gl.glUniform2i(p["uOffset"], layer.dx, layer.dy);
    gl.glUniform1i(p["uRepeat"], layer.repeat);
    gl.glUniform1i(p["uSmooth"], layer.smooth);
    return true;
}

void BindMask(pixman_image_t* mask, GpuProgram& p) {
    gl.glUniform1i(p["uHasMask"], mask != nullptr);
    if (!mask) return;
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
    MakeGlContextCurrent();
    GpuProgram& p = g_Gpu.layer;
    gl.glUseProgram(p.id);
    // The target first: bringing its texture up to date binds it, and the source is bound after.
    GpuStore* target = GpuTarget(t);
    if (!target || !BindSource(layer, p)) return false;

    const bool brightFull = settings.brightR == 255 && settings.brightG == 255 && settings.brightB == 255;
    uint32_t rgb = layer.rgb;
    if (layer.solid && !brightFull) {
        auto scale = [](uint32_t v, int f) { uint32_t x = v * f + 128; return (x + (x >> 8)) >> 8; };
        rgb = scale((rgb >> 16) & 255, settings.brightR) << 16 | scale((rgb >> 8) & 255, settings.brightG) << 8 |
              scale(rgb & 255, settings.brightB);
    }
    gl.glUniform3ui(p["uRgb"], (rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
    gl.glUniform1i(p["uBrightFull"], brightFull);
    gl.glUniform3ui(p["uBright"], settings.brightR, settings.brightG, settings.brightB);
    gl.glUniform1i(p["uHasCover"], layer.cover != nullptr);
    if (layer.cover) {
        gl.glActiveTexture(GL_TEXTURE1);
        UploadA8(g_Gpu.coverTexture, layer.cover);
        gl.glUniform2i(p["uCoverOrigin"], layer.box.x1, layer.box.y1);
    }
    BindMask(settings.maskScreen, p);
    gl.glUniform1ui(p["uParam"], param);
    // The software form scales a solid, uncovered-by-mask layer by the parameter before its cover.
    gl.glUniform1i(p["uParamBeforeCover"], layer.solid && !OwnLoop(mode) && !settings.maskScreen);
    gl.glUniform1i(p["uShape"], mode == BlendMode::InvSrc ? 1 : (mode == BlendMode::Mul || mode == BlendMode::MulAlpha) ? 2 : 0);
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
