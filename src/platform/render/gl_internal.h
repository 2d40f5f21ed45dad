// Between the GL renderer and the contexts that make it (window, offscreen). No GL types.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/renderer.h"

namespace dg {

/// Looks up a GL function by name in the current context (SDL_GL_GetProcAddress,
/// eglGetProcAddress); nullptr when unknown.
using GlProcLoader = void* (*)(const char* name);

/// The GL backend. It draws into its own framebuffer object of the frame's size; with
/// `present` it then copies that picture (scaled) to the default framebuffer of size
/// set_present_size(), ready for the window's swap. When the window's drawable has the
/// frame's size and a depth buffer, it draws straight into the window's back buffer.
class GlRendererBase : public RenderBackend {
public:
    virtual void set_present_size(int width, int height) = 0;
    /// Whether the window's default framebuffer has a depth buffer (default false).
    virtual void set_window_has_depth(bool has_depth) = 0;
    /// Draws (without showing) the next of a few small frames that between them take every
    /// pass and GL state a game frame takes, so that a driver that compiles its shaders on
    /// their first draw (Mesa's llvmpipe) does so now rather than in a later frame. Returns
    /// true while pieces are left; each costs a few milliseconds when it compiles. The
    /// frame count and stats stay as they were; the target's pixels do not, so call it
    /// before a frame is drawn or after one is shown (the next frame draws them all anew),
    /// never between drawing a frame and reading its pixels. Needs the context current.
    virtual bool warm_up_step() = 0;
    /// Every piece left of the warm-up at once.
    void warm_up() {
        while (warm_up_step()) {
        }
    }
};

/// The clear middle of a `w` x `h` RGBA picture (rows top to bottom): grown from the centre
/// texel while whole rows and columns of fully clear texels (alpha 0) border it, then one
/// texel taken off each side, so that a bilinear read anywhere inside it meets clear texels
/// only. Writes u0, v0, u1, v1 (0..1, v down) to `core` and returns true when something is
/// left; false for a picture whose centre is not clear.
bool clear_core_uv(const uint8_t* rgba, int w, int h, float core[4]);

/// Needs a current OpenGL 3.3 core (or later) context. nullptr with `error` set on failure
/// (missing functions, shader errors).
std::unique_ptr<GlRendererBase> create_gl_renderer(GlProcLoader load, bool present,
                                                   std::string& error);

}  // namespace dg
