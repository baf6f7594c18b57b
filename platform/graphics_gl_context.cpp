// The OpenGL context of the GPU form and its functions, loaded through SDL.
#include "platform/graphics_gl_context.h"

#include <SDL.h>

GlFunctions g_Gl;

namespace {
struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool ownWindow = false;                     // a hidden window of our own, for drawing without the game window
    GLenum(APIENTRY* resetStatus)() = nullptr;  // glGetGraphicsResetStatus, where the driver has it
};
GlContext g_Context;

bool LoadFunctions(std::string& why) {
#define ZANT_GL_LOAD(name, type)                                      \
    g_Gl.name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
    if (!g_Gl.name) {                                                 \
        why = "the OpenGL driver lacks " #name;                       \
        return false;                                                 \
    }
    ZANT_GL_FUNCTIONS(ZANT_GL_LOAD)
#undef ZANT_GL_LOAD
    return true;
}

// KHR_robustness names it without a suffix in desktop OpenGL; ARB_robustness with one. A name
// alone proves nothing: SDL gives an address for any name under GLX.
void LoadResetStatus() {
    const char* name = SDL_GL_ExtensionSupported("GL_KHR_robustness")   ? "glGetGraphicsResetStatus"
                       : SDL_GL_ExtensionSupported("GL_ARB_robustness") ? "glGetGraphicsResetStatusARB"
                                                                        : nullptr;
    if (name) g_Context.resetStatus = reinterpret_cast<GLenum(APIENTRY*)()>(SDL_GL_GetProcAddress(name));
}

// A context that hears of GPU resets, as robust drivers give one; else a plain one.
SDL_GLContext CreateContext(SDL_Window* window) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context) return context;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    return SDL_GL_CreateContext(window);
}
}  // namespace

bool OpenGlContext(SDL_Window* window, std::string& why) {
    if (g_Context.context) return true;
    bool ownWindow = false;
    if (!window) {
        // Off-screen drawing (tools, tests) still needs a window to hold the context.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 ||
            !(window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN))) {
            why = std::string("no window for OpenGL: ") + SDL_GetError();
            return false;
        }
        ownWindow = true;
    }
    if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) {
        why = "the window was not made for OpenGL";
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GLContext context = CreateContext(window);
    // Later contexts (SDL's renderer) get SDL's defaults again.
    SDL_GL_ResetAttributes();
    if (!context) {
        why = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        if (ownWindow) SDL_DestroyWindow(window);
        return false;
    }
    g_Context.window = window;
    g_Context.context = context;
    g_Context.ownWindow = ownWindow;
    if (!LoadFunctions(why)) {
        CloseGlContext();
        return false;
    }
    LoadResetStatus();
    // Frames are paced by the game itself.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void CloseGlContext() {
    if (g_Context.context) SDL_GL_DeleteContext(g_Context.context);
    if (g_Context.ownWindow) {
        SDL_DestroyWindow(g_Context.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    g_Context = GlContext();
    g_Gl = GlFunctions();
}

bool IsGlContextOpen() { return g_Context.context != nullptr; }

void MakeGlContextCurrent() {
    if (g_Context.context && SDL_GL_GetCurrentContext() != g_Context.context)
        SDL_GL_MakeCurrent(g_Context.window, g_Context.context);
}

SDL_Window* GlContextWindow() { return g_Context.ownWindow ? nullptr : g_Context.window; }

bool GlContextWasReset() { return g_Context.resetStatus && g_Context.resetStatus() != GL_NO_ERROR; }
