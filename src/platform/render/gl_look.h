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

/// The gradient sky with its sun, drawn where nothing else has drawn (depth still cleared).
class GlSkyPass {
public:
    bool init(GlProcLoader load, std::string& error);
    void release();
    /// Draws `f.sky` for a camera at `cam_pos` with `viewproj`; one draw call.
    void draw(const RenderFrame& f, const Vec3& cam_pos, const Mat4& viewproj);

private:
    GlLookGl gl_;
    GLuint prog_ = 0, vao_ = 0;
    GLint inv_viewproj_ = -1, cam_pos_ = -1, zenith_ = -1, horizon_ = -1, sun_color_ = -1,
          sun_dir_ = -1, sun_cos_ = -1;
};

/// What one shadow pass drew.
struct ShadowPassStats {
    int casters = 0;
    int draw_calls = 0;
    int triangles = 0;
};

/// Ground shadows: the casters (render_frame.h, GroundShadows) flattened onto the ground
/// plane along the light, all in one draw call, darkening each ground pixel once (stencil).
/// Frustum-culled by where the shadow falls.
class GlShadowPass {
public:
    bool init(GlProcLoader load, std::string& error);
    void release();
    ShadowPassStats draw(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj);

private:
    struct Shape {
        std::vector<Vec3> corners;      ///< distinct positions of the shape's coarsest level
        std::vector<uint32_t> indices;  ///< its triangles, into `corners`
    };
    GlLookGl gl_;
    GLuint prog_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
    GLint viewproj_ = -1, strength_ = -1, cam_pos_ = -1, fog_ = -1;
    Shape shapes_[kMeshKindCount];
    // reused per frame (no allocation in the steady state)
    std::vector<float> points_;     ///< x, z on the ground plane per vertex
    std::vector<uint32_t> indices_;
};

/// Whether `d` casts a ground shadow (opaque, lit, a solid shape no wider than
/// kMaxShadowCasterRadius); shared by the GL pass and tests.
bool casts_ground_shadow(const MeshDraw& d);

}  // namespace dg
