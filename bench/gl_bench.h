// What the GL benchmarks share: the GL functions they call directly (through EGL), an
// offscreen target of the frame's size, a program from two shader sources, and the one
// offscreen context of the process.
#pragma once

#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "platform/render/window.h"

namespace dg {

#define DG_BENCH_GL(X)                                                                       \
    X(PFNGLGENBUFFERSPROC, GenBuffers) X(PFNGLBINDBUFFERPROC, BindBuffer)                   \
    X(PFNGLBUFFERDATAPROC, BufferData) X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)         \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                            \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer) X(PFNGLCREATESHADERPROC, CreateShader) \
    X(PFNGLSHADERSOURCEPROC, ShaderSource) X(PFNGLCOMPILESHADERPROC, CompileShader)         \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram) X(PFNGLATTACHSHADERPROC, AttachShader)         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram) X(PFNGLUSEPROGRAMPROC, UseProgram)                 \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                      \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv) X(PFNGLUNIFORM1FPROC, Uniform1f)         \
    X(PFNGLDRAWARRAYSPROC, DrawArrays) X(PFNGLCLEARPROC, Clear)                             \
    X(PFNGLCLEARCOLORPROC, ClearColor) X(PFNGLENABLEPROC, Enable) X(PFNGLDISABLEPROC, Disable) \
    X(PFNGLBLENDFUNCPROC, BlendFunc) X(PFNGLDEPTHMASKPROC, DepthMask)                       \
    X(PFNGLVIEWPORTPROC, Viewport) X(PFNGLFINISHPROC, Finish)                               \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers) X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                          \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                          \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                    \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                            \
    X(PFNGLGENQUERIESPROC, GenQueries) X(PFNGLBEGINQUERYPROC, BeginQuery)                   \
    X(PFNGLENDQUERYPROC, EndQuery) X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)

/// The functions of the current context (make it current first).
struct BenchGl {
#define DG_BENCH_GL_MEMBER(t, n) t n = nullptr;
    DG_BENCH_GL(DG_BENCH_GL_MEMBER)
#undef DG_BENCH_GL_MEMBER
    BenchGl() {
#define DG_BENCH_GL_LOAD(t, n) n = reinterpret_cast<t>(eglGetProcAddress("gl" #n));
        DG_BENCH_GL(DG_BENCH_GL_LOAD)
#undef DG_BENCH_GL_LOAD
    }

    /// A framebuffer with RGBA8 colour and depth, as the renderer draws into.
    GLuint make_target(int width, int height) {
        GLuint fbo, rb[2];
        GenFramebuffers(1, &fbo);
        GenRenderbuffers(2, rb);
        BindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        BindRenderbuffer(GL_RENDERBUFFER, rb[1]);
        RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        BindFramebuffer(GL_FRAMEBUFFER, fbo);
        FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
        FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
        return fbo;
    }
    GLuint make_program(const char* vs, const char* fs) {
        GLuint prog = CreateProgram();
        for (auto [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
            GLuint s = CreateShader(GLenum(type));
            ShaderSource(s, 1, &src, nullptr);
            CompileShader(s);
            AttachShader(prog, s);
        }
        LinkProgram(prog);
        return prog;
    }
};

/// The offscreen context of this process, made on first use; nullptr (with the reason on
/// stderr) where none can be made.
inline OffscreenContext* bench_context() {
    static std::unique_ptr<OffscreenContext> ctx;
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string error;
        ctx = OffscreenContext::create(error);
        if (!ctx) std::fprintf(stderr, "%s\n", error.c_str());
    }
    return ctx.get();
}

}  // namespace dg
