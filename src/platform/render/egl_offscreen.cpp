// Offscreen OpenGL through EGL on Mesa's surfaceless platform: no display server needed.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "platform/render/gl_internal.h"
#include "platform/render/window.h"

namespace dg {

// Owns the context and the renderer made in it. create() fills it step by step and may drop it
// half built, so the destructor must cope with members not yet set.
struct OffscreenContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::unique_ptr<GlRendererBase> renderer;

    ~Impl() {
        // Without a context there is no renderer either, as create() makes the renderer last.
        if (context != EGL_NO_CONTEXT) {
            // The renderer must go while its own context is current, because GL calls act on
            // whichever context that is. The context is then unbound, since EGL puts off
            // destroying one that is still current.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
            renderer.reset();
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // The display is left initialised: Mesa shares it per process, and terminating it
        // would pull it from under any other context of this process.
    }
};

namespace {

// eglGetError() reports the thread's latest EGL call and resets the code, so call this right after
// the failure, before any other EGL call.
std::string egl_error(const char* what) {
    char buf[64];
    snprintf(buf, sizeof buf, " (EGL error 0x%04x)", unsigned(eglGetError()));
    return std::string("offscreen rendering unavailable: ") + what + buf;
}

}  // namespace

// Each early return destroys `impl`, which releases whatever was made up to then.
std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string& error) {
    auto impl = std::make_unique<Impl>();
    // Asked without a display, EGL lists its client extensions, or returns null where it does not
    // support that query.
    const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto get_platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The extension string is checked as well as the pointer, because eglGetProcAddress() may
    // return an address for a function that is not supported.
    if (get_platform_display && exts && std::string(exts).find("EGL_MESA_platform_surfaceless") != std::string::npos)
        impl->display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (impl->display == EGL_NO_DISPLAY) impl->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (impl->display == EGL_NO_DISPLAY) {
        error = egl_error("no EGL display");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(impl->display, &major, &minor)) {
        error = egl_error("eglInitialize failed");
        return nullptr;
    }
    // A thread's bound API starts as OpenGL ES, so without this eglCreateContext() would not make
    // a desktop context.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = egl_error("desktop OpenGL is not offered by EGL");
        return nullptr;
    }
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                     EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                     EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(impl->display, config_attribs, &config, 1, &count) || count < 1)
        config = nullptr;  // EGL_KHR_no_config_context: surfaceless contexts need none
    const EGLint ctx_attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    impl->context = eglCreateContext(impl->display, config, EGL_NO_CONTEXT, ctx_attribs);
    if (impl->context == EGL_NO_CONTEXT) {
        error = egl_error("cannot create an OpenGL 3.3 core context");
        return nullptr;
    }
    if (!eglMakeCurrent(impl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl->context)) {
        error = egl_error("cannot make the context current without a surface");
        return nullptr;
    }
    std::string gl_error;
    // The context must already be current, as the renderer's creation needs one. `present` is
    // false because there is no window framebuffer to copy the picture to.
    impl->renderer = create_gl_renderer(
        [](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }, false,
        gl_error);
    if (!impl->renderer) {
        error = "offscreen rendering unavailable: " + gl_error;
        return nullptr;
    }
    return std::unique_ptr<OffscreenContext>(new OffscreenContext(std::move(impl)));
}

OffscreenContext::OffscreenContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OffscreenContext::~OffscreenContext() = default;
// The pointer is set whenever create() returns an object; the reference lasts as long as this
// OffscreenContext.
RenderBackend& OffscreenContext::renderer() { return *impl_->renderer; }
// The current context is per thread: call this before drawing if another context has been made
// current since.
void OffscreenContext::make_current() {
    eglMakeCurrent(impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, impl_->context);
}

}  // namespace dg
