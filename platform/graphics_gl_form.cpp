// Choosing the GPU form: its context, programs and small textures, the present into the window,
// and the way back to software drawing.
#include <atomic>

#include <SDL.h>
#include <malloc.h>

#include "platform/graphics_gl_shaders.h"
#include "platform/graphics_gl_state.h"
#include "platform/log.h"
#include "platform/sdl_window.h"

namespace {
GLuint Compile(GLenum kind, const char* source, std::string& why) {
    GLuint shader = g_Gl.glCreateShader(kind);
    g_Gl.glShaderSource(shader, 1, &source, nullptr);
    g_Gl.glCompileShader(shader);
    GLint ok = 0;
    g_Gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        g_Gl.glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        why = std::string("the OpenGL driver refused a shader: ") + log;
        g_Gl.glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint MakeTexture() {
    GLuint texture = 0;
    g_Gl.glGenTextures(1, &texture);
    g_Gl.glBindTexture(GL_TEXTURE_2D, texture);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

// Set when the window may have lost what it showed (uncovered, resized, shown again): the next
// frame is drawn into it even if it is the same.
std::atomic<bool> g_WindowSpoilt{true};

// A driver may take a few megabytes for each frame's draws and free them at the top of the heap.
// The C library would give them back to the system at once and fault them in again on the next
// frame, which doubled the drawing thread's time on Mesa's software OpenGL: so much is kept.
constexpr int kKeptHeapTop = 8 << 20;
int SDLCALL WatchWindow(void*, SDL_Event* event) {
    if (event->type == SDL_WINDOWEVENT) g_WindowSpoilt = true;
    return 0;
}

void ReleaseObjects() {
    SDL_DelEventWatch(WatchWindow, nullptr);
    DeleteGpuStores();
    DeleteGpuScratch();
    DeleteGpuCovers();
    for (GpuProgram* p : {&g_Gpu.present, &g_Gpu.filters[0], &g_Gpu.filters[1], &g_Gpu.filters[2]})
        if (p->id) g_Gl.glDeleteProgram(p->id);
    for (auto& [key, p] : g_Gpu.layers)
        if (p.id) g_Gl.glDeleteProgram(p.id);
    if (g_Gpu.vertexArray) g_Gl.glDeleteVertexArrays(1, &g_Gpu.vertexArray);
    if (g_Gpu.linearSampler) g_Gl.glDeleteSamplers(1, &g_Gpu.linearSampler);
    if (g_Gpu.layerArray) g_Gl.glDeleteVertexArrays(1, &g_Gpu.layerArray);
    if (g_Gpu.layerBuffer) g_Gl.glDeleteBuffers(1, &g_Gpu.layerBuffer);
    for (GLuint t : {g_Gpu.coverTexture, g_Gpu.maskTexture})
        if (t) g_Gl.glDeleteTextures(1, &t);
    g_Gpu = GpuState();
}

GpuFault g_Fault = GpuFault::None;
// The back screen whose frame lost GPU draws to a reset: that frame is not shown.
std::weak_ptr<PixelStore> g_LostFrame;

// An injected reset leaves the textures as a real one may: holding pixels nobody drew.
void SpoilGpuPixels() {
    g_Gl.glClearColor(1, 0, 1, 1);
    for (auto& [key, mirror] : g_Gpu.stores) {
        if (!mirror.framebuffer) continue;
        g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, mirror.framebuffer);
        g_Gl.glClear(GL_COLOR_BUFFER_BIT);
    }
}

bool ContextWasReset() {
    if (g_Fault != GpuFault::ResetContext) return GlContextWasReset();
    SpoilGpuPixels();
    return true;
}

// After a reset the GPU's pixels cannot be trusted, so none is read back: each store keeps the
// pixels it had when last read back or written in software, and the back screen is whole again
// once the game draws its next frame.
void DropGpuForm() {
    WriteLog(
        "Drawing in software: the OpenGL context was reset; images keep the pixels they had when last read "
        "back from the GPU\n");
    if (const ImageEntry* back = FindImage(g_Graphics.backScreen)) {
        auto it = g_Gpu.stores.find(back->store.get());
        if (it != g_Gpu.stores.end() && it->second.gpuNewer && it->second.owner.lock() == back->store)
            g_LostFrame = back->store;
    }
    g_Gpu.pending = GpuPendingLayers();
    ReleaseObjects();
    CloseGlContext();
}

// True once for a back screen that lost GPU draws to a reset: the window keeps the last whole frame.
bool SkipLostFrame(const ImageEntry& back) {
    if (g_LostFrame.expired() || g_LostFrame.lock() != back.store) return false;
    g_LostFrame.reset();
    return true;
}
}  // namespace

bool GpuPixelsLost() {
    if (!g_Gpu.on || !ContextWasReset()) return false;
    DropGpuForm();
    return true;
}

bool BuildGpuProgram(GpuProgram& program, const char* fragment, std::string& why, const char* vertex) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex ? vertex : kGlRectVertexShader, why);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, why);
    if (!fs) {
        g_Gl.glDeleteShader(vs);
        return false;
    }
    program.id = g_Gl.glCreateProgram();
    g_Gl.glAttachShader(program.id, vs);
    g_Gl.glAttachShader(program.id, fs);
    g_Gl.glLinkProgram(program.id);
    g_Gl.glDeleteShader(vs);
    g_Gl.glDeleteShader(fs);
    GLint ok = 0;
    g_Gl.glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        g_Gl.glGetProgramInfoLog(program.id, sizeof log, nullptr, log);
        why = std::string("the OpenGL driver refused a shader program: ") + log;
        return false;
    }
    g_Gl.glUseProgram(program.id);
    g_Gl.glUniform1i(program["uSource"], 0);
    g_Gl.glUniform1i(program["uCover"], 1);
    g_Gl.glUniform1i(program["uMask"], 2);
    g_Gl.glUniform1i(program["uWipe"], 3);
    return true;
}

bool SetGpuDrawing(bool on, std::string* why) {
    std::string reason;
    if (!on) {
        GpuFormOff();
        return false;
    }
    if (g_Gpu.on) return true;
    if (IsHeadless()) reason = "the player runs headless";
    else if (!OpenGlContext(MainSdlWindow(), reason)) {
    } else {
        g_Gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g_Gpu.maxTextureSide);
        g_Gl.glGenVertexArrays(1, &g_Gpu.vertexArray);
        g_Gpu.coverTexture = MakeTexture();
        g_Gpu.maskTexture = MakeTexture();
        // The plain image draw's program tells early whether the driver takes these shaders.
        const std::string plain = g_Fault == GpuFault::RefusedShader ? "#version 330 core\nnot a shader"
                                                                     : GpuLayerShaderSource(0);
        GpuProgram probe;
        const bool taken = BuildGpuProgram(probe, plain.c_str(), reason, kGlLayerVertexShader);
        if (probe.id) g_Gl.glDeleteProgram(probe.id);
        bool built = taken && BuildGpuProgram(g_Gpu.present, kGlPresentFragmentShader, reason);
        for (int kind = 0; kind < 3 && built; ++kind)
            built = BuildGpuProgram(g_Gpu.filters[kind], GpuFilterShaderSource(kind).c_str(), reason);
        if (built) {
            FinishDrawBatch();
            const GLubyte* renderer = g_Gl.glGetString(GL_RENDERER);
            g_Gpu.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
            g_Gpu.on = true;
            mallopt(M_TRIM_THRESHOLD, kKeptHeapTop);
            SDL_AddEventWatch(WatchWindow, nullptr);
            return true;
        }
        ReleaseObjects();
        CloseGlContext();
    }
    if (why) *why = reason;
    return false;
}

bool IsGpuDrawing() { return g_Gpu.on; }

std::string GpuRendererName() { return g_Gpu.on ? g_Gpu.renderer : std::string(); }

void GpuFormOff() {
    if (!g_Gpu.on) return;
    MakeGlContextCurrent();
    FlushGpuLayers();
    GpuPixelsToCpu();
    if (!g_Gpu.on) return;
    MakeGlContextCurrent();
    ReleaseObjects();
    CloseGlContext();
}

void InjectGpuFaultForTests(GpuFault fault) { g_Fault = fault; }

namespace {
// The texture's pixels at `stamp`, placed in the window as it stands now.
GpuShown ShownNow(SDL_Window* window, uint64_t stamp) {
    GpuShown shown;
    shown.stamp = stamp;
    SDL_GL_GetDrawableSize(window, &shown.windowWidth, &shown.windowHeight);
    GetPresentationRect(shown.place[0], shown.place[1], shown.place[2], shown.place[3]);
    shown.filter = PlatformScreenSettings().smoothFullScreenScaling ? GL_LINEAR : GL_NEAREST;
    return shown;
}

// Draws `texture` into the window's back buffer as `shown` places it; the driver's error after it.
GLenum DrawIntoWindow(GLuint texture, const GpuShown& shown) {
    const auto [x, y, width, height] = shown.place;
    g_Gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_Gl.glViewport(0, 0, shown.windowWidth, shown.windowHeight);
    g_Gl.glDisable(GL_BLEND);
    g_Gl.glClearColor(0, 0, 0, 1);
    g_Gl.glClear(GL_COLOR_BUFFER_BIT);
    GpuProgram& p = g_Gpu.present;
    g_Gl.glUseProgram(p.id);
    g_Gl.glActiveTexture(GL_TEXTURE0);
    g_Gl.glBindTexture(GL_TEXTURE_2D, texture);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, shown.filter);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, shown.filter);
    // The back screen is the whole store; the rectangle is placed from the window's top.
    g_Gl.glUniform4f(p["uPlace"], float(x), float(y), float(width), float(height));
    g_Gl.glUniform2f(p["uWindowSize"], float(shown.windowWidth), float(shown.windowHeight));
    g_Gl.glUniform2f(p["uTargetSize"], float(shown.windowWidth), float(shown.windowHeight));
    g_Gl.glUniform1i(p["uFlipY"], 1);
    g_Gl.glUniform4f(p["uRect"], float(x), float(y), float(x + width), float(y + height));
    g_Gl.glBindVertexArray(g_Gpu.vertexArray);
    g_Gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    g_Gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return g_Gl.glGetError();
}
}  // namespace

bool GpuPresent(ImageEntry& back) {
    if (!g_Gpu.on) return SkipLostFrame(back);
    MakeGlContextCurrent();
    FlushGpuLayers();
    GpuStore* source = GpuTexture(back);
    SDL_Window* window = GlContextWindow();
    if (!source || !window) {
        // The software form shows this frame: the next GPU frame is drawn whole into the window.
        g_Gpu.shown = GpuShown();
        return false;
    }
    const GpuShown shown = ShownNow(window, source->stamp);
    // The window keeps showing a frame that did not change: drawing and sending it again costs a
    // software OpenGL a whole-window pass.
    const bool spoilt = g_WindowSpoilt.exchange(false);
    if (!spoilt && shown == g_Gpu.shown) return true;
    g_Gpu.shown = GpuShown();
    // A driver without robustness may still say that the context is lost.
    const GLenum error = DrawIntoWindow(source->texture, shown);
    if (error == GL_CONTEXT_LOST || ContextWasReset()) {
        DropGpuForm();
        return SkipLostFrame(back);
    }
    if (error == GL_OUT_OF_MEMORY || g_Fault == GpuFault::LostContext) {
        // The software form takes over with the pixels the GPU still gives back, and shows them.
        WriteLog("Drawing in software: the OpenGL context failed\n");
        GpuFormOff();
        return false;
    }
    SDL_GL_SwapWindow(window);
    g_Gpu.shown = shown;
    SweepGpuStores();
    return true;
}

bool GpuShowAgain() {
    SDL_Window* window = g_Gpu.on ? GlContextWindow() : nullptr;
    if (!window || g_Gpu.shown.stamp == 0) return false;
    // Only the very pixels shown last: a back screen drawn into since (a frame half made) waits
    // for its present.
    const ImageEntry* back = FindImage(g_Graphics.backScreen);
    const auto mirror = back ? g_Gpu.stores.find(back->store.get()) : g_Gpu.stores.end();
    if (mirror == g_Gpu.stores.end() || mirror->second.owner.lock() != back->store ||
        mirror->second.stamp != g_Gpu.shown.stamp)
        return true;
    MakeGlContextCurrent();
    const GpuShown shown = ShownNow(window, g_Gpu.shown.stamp);
    // A failing context is found by the next present.
    if (DrawIntoWindow(mirror->second.texture, shown) != GL_NO_ERROR) return true;
    SDL_GL_SwapWindow(window);
    g_Gpu.shown = shown;
    return true;
}
