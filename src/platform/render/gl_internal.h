// Between the GL renderer and the contexts that make it (window, offscreen). No GL types.
#pragma once

#include <memory>
#include <string>

#include "platform/render/renderer.h"

namespace dg {

/// Looks up a GL function by name in the current context (SDL_GL_GetProcAddress,
/// eglGetProcAddress); nullptr when unknown.
using GlProcLoader = void* (*)(const char* name);

/// The GL backend. It always draws into its own framebuffer object of the frame's size;
/// with `present` it then copies that picture (scaled) to the default framebuffer of size
/// set_present_size(), ready for the window's swap.
class GlRendererBase : public RenderBackend {
public:
    virtual void set_present_size(int width, int height) = 0;
};

/// Needs a current OpenGL 3.3 core (or later) context. nullptr with `error` set on failure
/// (missing functions, shader errors).
std::unique_ptr<GlRendererBase> create_gl_renderer(GlProcLoader load, bool present,
                                                   std::string& error);

}  // namespace dg
