// The GL passes that set the scene in its surroundings, beside the mesh passes of
// gl_renderer.cpp: the sky behind everything and the shadows shapes cast on the ground
// (render_frame.h: Sky, GroundShadows). Both run between a camera's opaque and transparent
// meshes and leave the GL state as they found it, except the bound program, vertex array
// and array buffer, which the caller binds again.
//
// They load their own few GL functions through the context's loader and keep their own
// buffers, so they need nothing of the mesh renderer.
#pragma once

#include <GL/glcorearb.h>

#include <string>
#include <vector>

#include "platform/render/gl_internal.h"

namespace dg {

#define DG_GL_LOOK_FUNCTIONS(X)                                                             \
    X(PFNGLENABLEPROC, Enable)                                                              \
    X(PFNGLDISABLEPROC, Disable)                                                            \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                        \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                        \
    X(PFNGLSTENCILFUNCPROC, StencilFunc)                                                    \
    X(PFNGLSTENCILOPPROC, StencilOp)                                                        \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                      \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                      \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                      \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                            \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                            \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                      \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                    \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                  \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                  \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                    \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                          \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                  \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                  \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                    \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                  \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                        \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                      \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                      \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                        \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                                      \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                        \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                        \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                          \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                      \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)

/// One entry of a function list, loaded into the member of its name inside a
/// `bool load(GlProcLoader get, std::string& error)`: a missing function sets `error` and
/// makes load() return false.
#define DG_GL_LOAD_ENTRY(type, name)                                                        \
    name = reinterpret_cast<type>(get("gl" #name));                                         \
    if (!name) {                                                                            \
        error = "OpenGL function gl" #name " is missing";                                   \
        return false;                                                                       \
    }

/// Compiles a vertex and a fragment shader, each from `vn` / `fn` source parts, and links
/// them; the program, or 0 with `error` set to the failing stage's or the link's log. `Gl` is
/// any function table that holds the look functions (GlLookGl, the renderer's own).
template <class Gl>
GLuint link_program(const Gl& gl, const char* const* vs, int vn, const char* const* fs, int fn,
                    std::string& error) {
    auto stage = [&](GLenum type, const char* const* parts, int n) -> GLuint {
        GLuint s = gl.CreateShader(type);
        gl.ShaderSource(s, n, parts, nullptr);
        gl.CompileShader(s);
        GLint ok = 0;
        gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (ok) return s;
        char log[2048] = {};
        gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        gl.DeleteShader(s);
        return 0;
    };
    GLuint v = stage(GL_VERTEX_SHADER, vs, vn);
    if (!v) return 0;
    GLuint f = stage(GL_FRAGMENT_SHADER, fs, fn);
    if (!f) {
        gl.DeleteShader(v);
        return 0;
    }
    GLuint p = gl.CreateProgram();
    gl.AttachShader(p, v);
    gl.AttachShader(p, f);
    gl.LinkProgram(p);
    gl.DeleteShader(v);
    gl.DeleteShader(f);
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok) return p;
    char log[2048] = {};
    gl.GetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link failed: ") + log;
    gl.DeleteProgram(p);
    return 0;
}

/// The GL functions the passes call, and a program builder.
struct GlLookGl {
#define DG_GL_LOOK_MEMBER(type, name) type name = nullptr;
    DG_GL_LOOK_FUNCTIONS(DG_GL_LOOK_MEMBER)
#undef DG_GL_LOOK_MEMBER

    bool load(GlProcLoader get, std::string& error);
    /// Links `vs` and `fs` (each after the version line of this platform's GLSL); 0 with
    /// `error` set when a stage does not compile or the program does not link.
    GLuint program(const char* vs, const char* fs, std::string& error);
};

/// The part of the viewport where the sky can show: the viewport (normalised device
/// coordinates) clipped to where the view at the far plane (`far_clip` away) lies above a
/// line a tenth of `far_clip` below the eye at height `cam_y`. Writes its corners (x, y
/// pairs, at most five, in order round the outline) to `corners` and returns how many;
/// 0 when the whole view lies below that line.
int sky_outline(const Mat4& inv_viewproj, float cam_y, float far_clip, float* corners);

/// The gradient sky with its sun, drawn where nothing else has drawn (depth still cleared),
/// over sky_outline() only.
class GlSkyPass {
public:
    bool init(GlProcLoader load, std::string& error);
    void release();
    /// Draws `f.sky` for `cam` with `viewproj` in one draw call; returns the triangles
    /// drawn (0, and no call, when the view shows no sky).
    int draw(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj);

private:
    GlLookGl gl_;
    GLuint prog_ = 0, vao_ = 0;
    GLint inv_viewproj_ = -1, cam_pos_ = -1, zenith_ = -1, horizon_ = -1, sun_color_ = -1,
          sun_dir_ = -1, sun_cos_ = -1, corners_ = -1;
};

/// What one shadow pass drew.
struct ShadowPassStats {
    int casters = 0;
    int draw_calls = 0;
    int triangles = 0;
};

/// Ground shadows: the casters (render_frame.h, GroundShadows) flattened onto the ground
/// plane along the light, each as the convex outline of its flattened corners, all in one
/// draw call, darkening each ground pixel once (stencil). Frustum-culled by where the
/// shadow falls.
class GlShadowPass {
public:
    bool init(GlProcLoader load, std::string& error);
    void release();
    ShadowPassStats draw(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj);

private:
    GlLookGl gl_;
    GLuint prog_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint viewproj_ = -1, strength_ = -1, cam_pos_ = -1, fog_ = -1;
    /// Per shape kind, the distinct positions of its coarsest level of detail.
    std::vector<Vec3> corners_[kMeshKindCount];
    /// What a caster's outline was made from: compared bytewise, so all of 4-byte fields.
    struct OutlineKey {
        uint32_t mesh;
        float m[12];  ///< the world matrix's first three columns and its translation
        float slide_x, slide_z, ground_y;
    };
    struct Outline {
        bool valid = false;
        OutlineKey key{};
        std::vector<float> xz;  ///< the hull's corners, x, z pairs; fewer than 3: none
    };
    /// The last outline made for each place in the frame's mesh list.
    std::vector<Outline> outlines_;
    // reused per frame (no allocation in the steady state)
    std::vector<float> points_;     ///< x, z on the ground plane per vertex
    std::vector<uint32_t> indices_;
};

/// Most corners a shadow caster's outline is made from (every built-in shape has fewer).
inline constexpr size_t kMaxHullPoints = 64;

/// Puts the convex hull of the `n` points (x, z pairs) in `xz` at its front, counter-clockwise
/// from the lowest x (then z), without collinear points, and returns how many it has. Fewer
/// than three distinct points come back sorted, as they are. At most kMaxHullPoints points
/// are taken.
size_t convex_hull_2d(float* xz, size_t n);

/// Whether `d` casts a ground shadow (opaque, lit, a solid shape no wider than
/// kMaxShadowCasterRadius); shared by the GL pass and tests.
bool casts_ground_shadow(const MeshDraw& d);

}  // namespace dg
