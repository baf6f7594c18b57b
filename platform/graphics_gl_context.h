#pragma once
// Inside the platform layer only: the OpenGL 3.3 core context the GPU form draws with, and the
// functions it calls, loaded through SDL (no GL library is linked).
#include <string>

#include <SDL_opengl.h>

struct SDL_Window;

// Every OpenGL function the GPU form calls, as name, then its pointer type.
#define ZANT_GL_FUNCTIONS(X)                                               \
    X(glGetIntegerv, decltype(&::glGetIntegerv))                           \
    X(glGetString, decltype(&::glGetString))                               \
    X(glGetError, decltype(&::glGetError))                                 \
    X(glGenTextures, decltype(&::glGenTextures))                           \
    X(glDeleteTextures, decltype(&::glDeleteTextures))                     \
    X(glBindTexture, decltype(&::glBindTexture))                           \
    X(glTexImage2D, decltype(&::glTexImage2D))                             \
    X(glTexSubImage2D, decltype(&::glTexSubImage2D))                       \
    X(glTexParameteri, decltype(&::glTexParameteri))                       \
    X(glPixelStorei, decltype(&::glPixelStorei))                           \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                             \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                         \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                   \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                         \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)               \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)           \
    X(glReadPixels, decltype(&::glReadPixels))                             \
    X(glViewport, decltype(&::glViewport))                                 \
    X(glEnable, decltype(&::glEnable))                                     \
    X(glDisable, decltype(&::glDisable))                                   \
    X(glScissor, decltype(&::glScissor))                                   \
    X(glClearColor, decltype(&::glClearColor))                             \
    X(glClear, decltype(&::glClear))                                       \
    X(glBlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)                     \
    X(glBlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC)             \
    X(glCreateShader, PFNGLCREATESHADERPROC)                               \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                               \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                             \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                 \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                       \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                               \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                             \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                               \
    X(glBindFragDataLocationIndexed, PFNGLBINDFRAGDATALOCATIONINDEXEDPROC) \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                 \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                               \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                     \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                             \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                   \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                   \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                     \
    X(glUniform2i, PFNGLUNIFORM2IPROC)                                     \
    X(glUniform4i, PFNGLUNIFORM4IPROC)                                     \
    X(glUniform1ui, PFNGLUNIFORM1UIPROC)                                   \
    X(glUniform3ui, PFNGLUNIFORM3UIPROC)                                   \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                                     \
    X(glUniform3f, PFNGLUNIFORM3FPROC)                                     \
    X(glUniform4f, PFNGLUNIFORM4FPROC)                                     \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                         \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                         \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                   \
    X(glDrawArrays, decltype(&::glDrawArrays))                             \
    X(glFinish, decltype(&::glFinish))                                     \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)                         \
    X(glUniform1uiv, PFNGLUNIFORM1UIVPROC)                                 \
    X(glUniform1fv, PFNGLUNIFORM1FVPROC)                                   \
    X(glUniform1f, PFNGLUNIFORM1FPROC)                                     \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                   \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                             \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                   \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                   \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)         \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                 \
    X(glVertexAttribIPointer, PFNGLVERTEXATTRIBIPOINTERPROC)               \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC)                                 \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC)                           \
    X(glBindSampler, PFNGLBINDSAMPLERPROC)                                 \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)

struct GlFunctions {
#define ZANT_GL_MEMBER(name, type) type name = nullptr;
    ZANT_GL_FUNCTIONS(ZANT_GL_MEMBER)
#undef ZANT_GL_MEMBER
};
// Valid while a context is open.
extern GlFunctions g_Gl;

// Opens an OpenGL 3.3 core context on `window` and loads the functions. False with the reason
// in `why` when the window or the driver cannot give one.
bool OpenGlContext(SDL_Window* window, std::string& why);
void CloseGlContext();
bool IsGlContextOpen();
// Makes the context current again when SDL's own renderer took the thread's current context.
void MakeGlContextCurrent();
// True when the driver reports a reset of the context since it was last asked (only drivers with
// robustness report one): the context then draws nothing and what it drew is gone.
bool GlContextWasReset();
// The game window the context draws in; nullptr for a hidden window of our own.
SDL_Window* GlContextWindow();
