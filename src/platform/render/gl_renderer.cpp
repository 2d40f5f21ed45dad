// OpenGL 3.3 core backend of the renderer. Shaders keep to what GLSL ES 3.00 also accepts
// (explicit attribute locations, one colour output, no geometry shaders, no integer tricks),
// so the same sources port to GLES 3.0 / WebGL2 by swapping the version line.
//
// Per frame: for each camera by depth, the meshes whose bounding sphere meets the view
// (frustum culling), opaque ones in instanced batches keyed by (textured, mesh, level of
// detail, texture, lit, mirrored, rim) and near to far inside a batch (so the depth test
// spares what lies behind); for a colour-clearing camera at Medium and High the ground
// shadows and the sky (gl_look.h) where nothing was drawn; transparent meshes far to near
// merged where neighbours share a key, all trails in one call, all particles in one call
// (premultiplied alpha, so additive and covering particles share it); then the 2D list over
// the whole screen, batched by texture (a picture or a glyph atlas) and clip, where plain
// fills (and pictures without a texture) join whatever batch is open, so a HUD of plates
// and words goes out in a few calls (each costs a software rasteriser its set-up over every
// tile it touches, and the browser's a few tenths of a millisecond). A magnified picture
// with a clear middle (the hurt vignette) goes out as the band round that middle; a picture
// never drawn smaller than it is reads its full-size level only (no mipmap level worked out
// per pixel), and the glyph atlas is read texel for texel (nearest). A repeating detail
// texture that is a grey grain under one tint is held as that one channel. Round
// shapes take the coarsest level of detail whose outline stays within the quality's
// tolerance at their size on screen. Frames are drawn into an FBO of the frame's size, or
// straight into the window when it has that size and a depth buffer.
#include <GL/glcorearb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/render/gl_internal.h"
#include "platform/render/gl_look.h"
#include "platform/render/mesh_internal.h"
#include "platform/render/text.h"

namespace dg {

namespace {

// ---- function loader: the look passes' list (gl_look.h) and what only this file calls ----
#define DG_GL_FUNCTIONS(X)                                                                  \
    DG_GL_LOOK_FUNCTIONS(X)                                                                 \
    X(PFNGLGETSTRINGPROC, GetString)                                                        \
    X(PFNGLGETERRORPROC, GetError)                                                          \
    X(PFNGLCLEARPROC, Clear)                                                                \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                      \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                      \
    X(PFNGLVIEWPORTPROC, Viewport)                                                          \
    X(PFNGLSCISSORPROC, Scissor)                                                            \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                        \
    X(PFNGLCULLFACEPROC, CullFace)                                                          \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                        \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                      \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                    \
    X(PFNGLFINISHPROC, Finish)                                                              \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                    \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                        \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                        \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                    \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                    \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                      \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                \
    X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)                                              \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                              \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                            \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                            \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                            \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                              \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                      \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                          \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                          \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                    \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                    \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                            \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                                \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)

struct GlFunctions {
#define DG_GL_MEMBER(type, name) type name = nullptr;
    DG_GL_FUNCTIONS(DG_GL_MEMBER)
#undef DG_GL_MEMBER

    bool load(GlProcLoader get, std::string& error) {
        DG_GL_FUNCTIONS(DG_GL_LOAD_ENTRY)
        return true;
    }
};

// ---- shaders ----
// The same bodies serve both: GLSL 3.30 core on the desktop, GLSL ES 3.00 (WebGL2) on the web.
#ifdef __EMSCRIPTEN__
const char* kVersion = "#version 300 es\nprecision highp float;\nprecision highp sampler2D;\n";
#else
const char* kVersion = "#version 330 core\nprecision highp float;\n";
#endif

// Light and fog are worked out per vertex: every shape here is low-poly with flat or
// gently curved faces and the ground is a grid (mesh_gen.cpp), so that looks the same as
// per pixel, and a software rasteriser's cost is mostly per pixel. Fragment shaders only
// combine what the vertices carry.
const char* kFog = R"(
uniform vec3 u_cam_pos;
uniform vec3 u_fog_color;
uniform vec3 u_fog;  // start, end, enabled
float fog_keep(vec3 world) {
    if (u_fog.z < 0.5) return 1.0;
    float d = length(world - u_cam_pos);
    return clamp((u_fog.y - d) / max(u_fog.y - u_fog.x, 1e-4), 0.0, 1.0);
}
// A premultiplied colour seen through the fog: covering effects take on the fog's colour,
// additive ones (alpha 0) fade out.
vec4 fogged_premultiplied(vec4 c, vec3 world) {
    float k = fog_keep(world);
    return vec4(c.rgb * k + u_fog_color * (c.a * (1.0 - k)), c.a);
}
)";

// Instanced shapes take their matrix and colour from per-instance attributes, or (with
// INSTANCE_TEXTURE, the browser build) from five texels of the instance texture picked by
// the vertex's copy number: see MeshCopies below.
//
// Built twice: with TEXTURED defined for meshes that carry a texture, and without for the
// plain-coloured rest (most of the game). The plain variant folds the fog into its one
// colour per vertex and samples nothing: a software rasteriser pays per interpolated value
// per pixel, so it carries four values where the textured one carries seven (colour, uv and
// the fog's share).
const char* kMeshVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
#ifdef INSTANCE_TEXTURE
layout(location = 3) in float a_copy;
uniform highp sampler2D u_instances;
uniform int u_first;
vec4 i_m0, i_m1, i_m2, i_m3, i_color;
void load_instance() {
    int i = u_first + int(a_copy);
    ivec2 t = ivec2((i % 200) * 5, i / 200);
    i_m0 = texelFetch(u_instances, t, 0);
    i_m1 = texelFetch(u_instances, t + ivec2(1, 0), 0);
    i_m2 = texelFetch(u_instances, t + ivec2(2, 0), 0);
    i_m3 = texelFetch(u_instances, t + ivec2(3, 0), 0);
    i_color = texelFetch(u_instances, t + ivec2(4, 0), 0);
}
#else
layout(location = 3) in vec4 i_m0;
layout(location = 4) in vec4 i_m1;
layout(location = 5) in vec4 i_m2;
layout(location = 6) in vec4 i_m3;
layout(location = 7) in vec4 i_color;
void load_instance() {}
#endif
uniform mat4 u_viewproj;
uniform float u_lit;
uniform vec3 u_light_dir;  // towards the light, unit
uniform vec3 u_light_color;
uniform vec3 u_ambient;
uniform vec3 u_contact;  // ground height, band height, strength (0: off)
uniform float u_rim;     // strength of the edge light; 0: none
#ifdef TEXTURED
uniform float u_tile;    // scene units per texture repeat; 0: the mesh's own uv
uniform vec3 u_tint;     // the colour of a texture held as its grey grain; else white
out vec4 v_color;    // lit albedo, already scaled by the fog's keep factor
out float v_fog;     // how much of the fog's colour is added
out vec2 v_uv;
#else
out vec4 v_color;    // lit colour seen through the fog
#endif
void main() {
    load_instance();
    mat4 m = mat4(i_m0, i_m1, i_m2, i_m3);
    vec4 w = m * vec4(a_pos, 1.0);
    vec4 c = i_color;
    if (u_lit > 0.5) {
        // inverse-transpose of a TRS matrix: M * S^-2, with S^2 the squared column lengths
        vec3 s2 = vec3(dot(i_m0.xyz, i_m0.xyz), dot(i_m1.xyz, i_m1.xyz), dot(i_m2.xyz, i_m2.xyz));
        vec3 n = normalize(mat3(m) * (a_normal / max(s2, vec3(1e-12))));
        c.rgb *= u_ambient + u_light_color * max(dot(n, u_light_dir), 0.0);
        // contact shading: darker towards where the shape meets the ground
        c.rgb *= 1.0 - u_contact.z * (1.0 - clamp((w.y - u_contact.x) / u_contact.y, 0.0, 1.0));
        if (u_rim > 0.0) {
            float edge = 1.0 - max(dot(n, normalize(u_cam_pos - w.xyz)), 0.0);
            c.rgb += (u_ambient + u_light_color) * (u_rim * edge * edge * edge);
        }
    }
    float k = fog_keep(w.xyz);
#ifdef TEXTURED
    v_color = vec4(c.rgb * u_tint * k, c.a);
    v_fog = 1.0 - k;
    v_uv = a_uv;
    if (u_tile > 0.0) {
        // repeat the texture at a fixed size in the world, projected along the face's axis
        vec3 p = a_pos * sqrt(vec3(dot(i_m0.xyz, i_m0.xyz), dot(i_m1.xyz, i_m1.xyz), dot(i_m2.xyz, i_m2.xyz)));
        vec3 an = abs(a_normal);
        v_uv = (an.x > an.y && an.x > an.z ? p.zy : (an.y > an.z ? p.xz : p.xy)) / u_tile;
    }
#else
    v_color = vec4(c.rgb * k + u_fog_color * (1.0 - k), c.a);
#endif
    gl_Position = u_viewproj * w;
}
)";

const char* kMeshFS = R"(
#ifdef TEXTURED
uniform sampler2D u_tex;
uniform vec3 u_fog_color;
in vec4 v_color;
in float v_fog;
in vec2 v_uv;
#else
in vec4 v_color;
#endif
out vec4 o_color;
void main() {
#ifdef TEXTURED
    vec4 c = v_color * texture(u_tex, v_uv);
    o_color = vec4(c.rgb + u_fog_color * v_fog, c.a);
#else
    o_color = v_color;
#endif
}
)";
const char* kTexturedDefine = "#define TEXTURED 1\n";
#ifdef __EMSCRIPTEN__
const char* kMeshVSDefines = "#define INSTANCE_TEXTURE 1\n";
#else
const char* kMeshVSDefines = "";
#endif

const char* kParticleVS = R"(
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 i_pos_size;
layout(location = 2) in vec4 i_color;
uniform mat4 u_view;
uniform mat4 u_proj;
out vec2 v_corner;
out vec4 v_color;
void main() {
    vec4 p = u_view * vec4(i_pos_size.xyz, 1.0);
    p.xy += a_corner * i_pos_size.w;
    v_corner = a_corner;
    v_color = fogged_premultiplied(i_color, i_pos_size.xyz);
    gl_Position = u_proj * p;
}
)";

const char* kParticleFS = R"(
in vec2 v_corner;
in vec4 v_color;
out vec4 o_color;
void main() {
    float r = length(v_corner) * 2.0;
    float m = clamp(1.0 - r, 0.0, 1.0);
    m = m * m * (3.0 - 2.0 * m);
    o_color = v_color * m;  // premultiplied; alpha 0 adds
}
)";

const char* kTrailVS = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
uniform mat4 u_viewproj;
out vec4 v_color;
void main() {
    v_color = fogged_premultiplied(a_color, a_pos);
    gl_Position = u_viewproj * vec4(a_pos, 1.0);
}
)";

const char* kTrailFS = R"(
in vec4 v_color;
out vec4 o_color;
void main() { o_color = v_color; }
)";

const char* k2dVS = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_mode;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out float v_mode;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_mode = a_mode;
    gl_Position = vec4(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0, 0.0, 1.0);
}
)";

// Modes: 0 a picture, 1 a glyph (coverage in the red channel), 2 a plain fill, which
// ignores whatever texture its batch has bound. One texture read per pixel whatever the
// mode, and selects rather than branches: a software rasteriser runs both sides of a
// branch for every pixel, so a second sampler would double the HUD's texture reads.
const char* k2dFS = R"(
uniform sampler2D u_tex;
in vec2 v_uv;
in vec4 v_color;
in float v_mode;
out vec4 o_color;
void main() {
    vec4 t = texture(u_tex, v_uv);
    o_color = v_mode > 1.5 ? v_color : (v_mode > 0.5 ? vec4(v_color.rgb, v_color.a * t.r) : v_color * t);
}
)";
constexpr float kMode2dPicture = 0.0f, kMode2dGlyph = 1.0f, kMode2dFill = 2.0f;

struct Vertex2D {
    float x, y, u, v;
    float r, g, b, a;
    float mode;
};

struct TrailVertex {
    float x, y, z;
    float r, g, b, a;
};

struct MeshInstance {
    float m[16];
    float color[4];
};

struct ParticleInstance {
    float x, y, z, size;
    float r, g, b, a;
};

constexpr float kQuadCorners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};

struct ParticleCorner {  ///< the browser build: one corner of a particle's quad
    float cx, cy;
    ParticleInstance p;
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei index_count = 0;
    int vertex_count = 0;
    int copies = 1;  ///< copies of the shape in the buffers (MeshCopies)
};

// MeshCopies (the browser build). The browser's software rasteriser (SwiftShader) runs an
// instanced draw as one draw per instance, each with a fixed cost of a few tenths of a
// millisecond across its threads: a level's few hundred boxes and soldiers cost more than
// all their pixels. So there a shape's buffers hold several copies of it, each vertex
// numbered with its copy, and the instances' matrices and colours go into a float texture
// (instance i in row i / 200, texels (i % 200) * 5 ... + 4); a batch of n instances is then
// ceil(n / copies) plain draws, each starting at its first instance (u_first). The copies
// grow with the largest batch seen, up to what 16-bit indices reach.
constexpr int kInstancesPerRow = 200;
constexpr int kMaxCopies = 256;

struct TextureEntry {
    GLuint id = 0;
    int width = 0, height = 0;
    const uint8_t* data = nullptr;
    /// A clear middle (clear_core_uv), drawn over magnified as nothing; u0, v0, u1, v1.
    bool clear_core = false;
    float core[4] = {};
    /// Whether its minifying filter reads the mipmaps (texture_id() sets it so) or only the
    /// full-size picture (use_mipmaps).
    bool mipmapped = true;
    /// A repeating detail texture held as its one-channel grain, read as grey (texture_id());
    /// what it is drawn on takes `tint` into its colour.
    bool grain = false;
    float tint[3] = {1, 1, 1};
};

struct MeshKey {
    MeshKind mesh;
    uint8_t detail;
    const Texture* texture;
    bool lit;
    bool mirrored;
    bool rim;
    bool operator==(const MeshKey&) const = default;
    bool operator<(const MeshKey& o) const {
        if ((texture != nullptr) != (o.texture != nullptr)) return o.texture != nullptr;
        if (mesh != o.mesh) return mesh < o.mesh;
        if (detail != o.detail) return detail < o.detail;
        if (texture != o.texture) return std::less<const Texture*>()(texture, o.texture);
        if (lit != o.lit) return lit < o.lit;
        if (mirrored != o.mirrored) return mirrored < o.mirrored;
        return rim < o.rim;
    }
};

float det3(const Mat4& m) {
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[2][1] * m.m[1][2]) -
           m.m[1][0] * (m.m[0][1] * m.m[2][2] - m.m[2][1] * m.m[0][2]) +
           m.m[2][0] * (m.m[0][1] * m.m[1][2] - m.m[1][1] * m.m[0][2]);
}

float max_axis_scale(const Mat4& m) {
    float s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::max(s, m.m[c][0] * m.m[c][0] + m.m[c][1] * m.m[c][1] + m.m[c][2] * m.m[c][2]);
    return std::sqrt(s);
}

/// How far (pixels) a round shape's outline may stray from the true circle.
float lod_tolerance_pixels(RenderQuality q) {
    switch (q) {
        case RenderQuality::Low: return 3.0f;
        case RenderQuality::Medium: return 1.0f;
        case RenderQuality::High: break;
    }
    return 0.5f;
}

/// How bright the edge light of Material::rim gets, where a surface is seen edge-on.
constexpr float kRimStrength = 0.45f;

/// The texture a surface is drawn with: Low leaves out the detail textures that repeat over
/// the camp (Texture::tile), drawing those surfaces in their plain colour.
const Texture* surface_texture_at(const Material& m, RenderQuality q) {
    if (m.texture && m.texture->tile > 0 && q == RenderQuality::Low) return nullptr;
    return m.texture;
}

/// The minifying filter of a picture read through its mipmaps (texture_id() says why).
GLint mipmapped_min_filter(const Texture& tex) {
    return tex.tile > 0 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
}

/// The coarsest level of detail whose outline stays within `tolerance` pixels of the
/// shape's: a polygon of n sides strays r * (1 - cos(pi / n)) from a circle of radius r.
/// `radius` bounds the whole shape (scene units); the circles that the sides follow are the
/// shape's rings, of radius 0.5 in the unit shape (render_frame.h), and a sphere's or
/// capsule's curve from pole to pole. So a capsule or cylinder is judged by the width of its
/// rings, not by its length, and by its nearest ring: a capsule's widest rings lie up to 0.5,
/// a cylinder's ends 1 and a cone's base 0.5 along its axis from its centre.
uint8_t pick_detail(MeshKind kind, const Mat4& world, float radius, float dist2, float pixels_per_unit,
                    float tolerance) {
    if (mesh_detail_levels(kind) == 1) return 0;
    if (dist2 <= radius * radius) return 0;
    auto axis = [&](int c) {
        return std::sqrt(world.m[c][0] * world.m[c][0] + world.m[c][1] * world.m[c][1] + world.m[c][2] * world.m[c][2]);
    };
    const float sy = axis(1);
    float round = std::max(axis(0), axis(2));
    float offset = 0;  // how far the widest ring's centre may lie from the shape's
    switch (kind) {
        case MeshKind::Sphere: round = std::max(round, sy); break;
        case MeshKind::Capsule: round = std::max(round, sy), offset = 0.5f * sy; break;
        case MeshKind::Cylinder: offset = sy; break;
        default: offset = 0.5f * sy; break;  // a cone
    }
    float r_px = 0.5f * round * pixels_per_unit / std::max(std::sqrt(dist2) - offset, 1e-6f);
    if (r_px * 0.0762f <= tolerance) return 2;  // 8 sides
    if (r_px * 0.0341f <= tolerance) return 1;  // 12 sides
    return 0;                                    // 24 sides
}

/// The next smaller mipmap level of a `w` x `h` picture of `channels` bytes a texel (each
/// side halved, rounded down, at least 1): every texel the mean of the 2 x 2 (at an odd edge
/// 3-wide) block it covers, into `out`.
const uint8_t* half_size(const uint8_t* src, int w, int h, int channels, std::vector<uint8_t>& out) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    const size_t k = size_t(channels);
    out.resize(size_t(nw) * size_t(nh) * k);
    for (int y = 0; y < nh; ++y) {
        // an odd last row or column joins the block before it, so no texel is dropped
        int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + (y == nh - 1 && h % 2 ? 2 : 1), h - 1);
        for (int x = 0; x < nw; ++x) {
            int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + (x == nw - 1 && w % 2 ? 2 : 1), w - 1);
            for (size_t c = 0; c < k; ++c) {
                int sum = 0, n = 0;
                for (int yy = y0; yy <= y1; ++yy)
                    for (int xx = x0; xx <= x1; ++xx, ++n) sum += src[(size_t(yy) * w + xx) * k + c];
                out[(size_t(y) * nw + x) * k + c] = uint8_t((sum + n / 2) / n);
            }
        }
    }
    return out.data();
}

/// Whether an opaque RGBA picture of `texels` texels is one colour scaled texel by texel (a
/// grey grain under a tint, as most of the camp's detail textures are): every channel within
/// 2 of 255 of the brightest channel's value times the tint. Then the grain (that channel)
/// goes into `grain` and the tint, each channel over the brightest, into `tint`.
bool tinted_grain(const uint8_t* rgba, size_t texels, std::vector<uint8_t>& grain, float tint[3]) {
    uint64_t sum[3] = {};
    for (size_t i = 0; i < texels; ++i) {
        if (rgba[i * 4 + 3] != 255) return false;
        for (int c = 0; c < 3; ++c) sum[c] += rgba[i * 4 + c];
    }
    const int g = int(std::max_element(sum, sum + 3) - sum);
    if (sum[g] == 0) return false;
    float t[3];
    for (int c = 0; c < 3; ++c) t[c] = float(double(sum[c]) / double(sum[g]));
    for (size_t i = 0; i < texels; ++i)
        for (int c = 0; c < 3; ++c)
            if (std::fabs(float(rgba[i * 4 + c]) - float(rgba[i * 4 + g]) * t[c]) > 2.0f) return false;
    std::copy(t, t + 3, tint);
    grain.resize(texels);
    for (size_t i = 0; i < texels; ++i) grain[i] = rgba[i * 4 + g];
    return true;
}

class GlRenderer final : public GlRendererBase {
public:
    GlRenderer(bool present) : present_(present) {}
    TextSystem text_;
    ~GlRenderer() override { release(); }

    bool init(GlProcLoader load, std::string& error);
    void draw(const RenderFrame& frame) override;
    bool read_pixels(std::vector<uint8_t>& rgba, int& width, int& height) override;
    RenderStats stats() const override { return stats_; }
    void invalidate_texture(const Texture* tex) override;
    bool warm_up_step() override;
    void finish() override { gl_.Finish(); }
    std::string name() const override { return name_; }
    void set_quality(RenderQuality q) override { quality_ = q; }
    void set_window_has_depth(bool has_depth) override { window_depth_ = has_depth; }
    void set_present_size(int width, int height) override {
        present_w_ = width;
        present_h_ = height;
    }

private:
    struct Program {
        GLuint id = 0;
        GLint viewproj = -1, view = -1, proj = -1, tex = -1, lit = -1, light_dir = -1,
              light_color = -1, ambient = -1, cam_pos = -1, fog_color = -1, fog = -1, screen = -1,
              instances = -1, first = -1, contact = -1, tile = -1, rim = -1, tint = -1;
    };
    struct Batch2D {
        GLuint texture;  ///< a picture or a glyph atlas; 0 while only fills are in it
        bool clipped;
        int clip[4];
        int first, count;
        const Texture* picture = nullptr;  ///< when `texture` is a picture
        bool minified = false;             ///< the picture drawn smaller than it is somewhere
    };

    bool build_program(Program& p, const char* vs, const char* fs, bool fog, std::string& error,
                       const char* defines = "", const char* vs_defines = "");
    const Program* mesh_program(bool textured);
    void ensure_target(int w, int h);
    GLuint texture_id(const Texture* tex);
    void use_mipmaps(const Texture* tex, bool mipmaps);
    GLuint atlas_id(const GlyphAtlas* atlas);
    void draw_camera(const RenderFrame& f, const RenderCamera& cam);
    void draw_meshes(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj,
                     float pixels_per_unit);
    void draw_surroundings(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj);
    void draw_trails(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj);
    void draw_particles(const RenderFrame& f, const Mat4& view, const Mat4& proj);
    void draw_debug_lines(const RenderFrame& f, const Mat4& viewproj);
    void draw_2d(const RenderFrame& f);
    void set_fog_uniforms(const Program& p, const RenderFrame& f, const RenderCamera& cam);
    void release();
    void upload_mesh(GpuMesh& g, MeshKind kind, int detail, int copies);
    void upload_instances();
    void draw_instances(const Program& p, MeshKind kind, int detail, size_t first, size_t count);

    GlFunctions gl_;
    bool present_;
    std::string name_ = "gl";
    RenderStats stats_;
    GpuMesh meshes_[kMeshKindCount][kMeshDetailCount];
    int mesh_triangles_[kMeshKindCount][kMeshDetailCount] = {};
    RenderQuality quality_ = RenderQuality::High;
    GlSkyPass sky_;
    GlShadowPass shadow_;
    Program mesh_prog_, particle_prog_, trail_prog_, ui_prog_;
    Program mesh_tex_prog_;  ///< built when the first textured mesh comes
    bool mesh_tex_failed_ = false;
    GLuint instance_vbo_ = 0;
    GLuint instance_tex_ = 0;  ///< MeshCopies: the instances as float texels
    int instance_rows_ = 0;
    GLuint particle_vao_ = 0, particle_quad_vbo_ = 0, particle_vbo_ = 0;
    GLuint trail_vao_ = 0, trail_vbo_ = 0;
    GLuint ui_vao_ = 0, ui_vbo_ = 0;
    GLuint white_ = 0;
    GLuint fbo_ = 0, color_rb_ = 0, depth_rb_ = 0;
    int fbo_w_ = 0, fbo_h_ = 0;
    int present_w_ = 0, present_h_ = 0;
    bool drawn_ = false;
    int warm_piece_ = 0;  ///< the next piece of the warm-up
    bool window_depth_ = false;
    bool direct_ = false;         ///< the last frame went straight into the window
    int frame_w_ = 0, frame_h_ = 0;  ///< size of the last frame
    std::unordered_map<const Texture*, TextureEntry> textures_;
    std::unordered_map<uint64_t, GLuint> atlases_;

    // Reused per-frame buffers (no allocation in the steady state).
    struct Opaque {
        MeshKey key;
        float distance;  // squared, to the camera: near to far inside a batch
        uint32_t index;
    };
    std::vector<Opaque> opaque_;
    std::vector<MeshKey> transparent_keys_;
    std::vector<std::pair<float, uint32_t>> transparent_;
    std::vector<MeshInstance> instances_;
    std::vector<std::pair<float, uint32_t>> particle_order_;
    std::vector<ParticleInstance> particle_data_;
    std::vector<ParticleCorner> particle_corners_;  ///< the browser build
    std::vector<TrailVertex> trail_data_;
    std::vector<TrailVertex> line_data_;
    std::vector<Vertex2D> ui_data_;
    std::vector<Batch2D> ui_batches_;
    std::vector<GlyphQuad> glyphs_;
    std::vector<const RenderCamera*> cameras_;
    std::vector<uint8_t> mip_data_[2];  ///< the last two mipmap levels made
};

bool GlRenderer::build_program(Program& p, const char* vs, const char* fs, bool fog,
                               std::string& error, const char* defines, const char* vs_defines) {
    // `defines` go to both stages, `vs_defines` to the vertex shader only
    const char* vparts[] = {kVersion, defines, vs_defines, fog ? kFog : "", vs};
    const char* fparts[] = {kVersion, defines, fs};
    p.id = link_program(gl_, vparts, 5, fparts, 3, error);
    if (!p.id) return false;
    auto loc = [&](const char* n) { return gl_.GetUniformLocation(p.id, n); };
    p.viewproj = loc("u_viewproj");
    p.view = loc("u_view");
    p.proj = loc("u_proj");
    p.tex = loc("u_tex");
    p.lit = loc("u_lit");
    p.light_dir = loc("u_light_dir");
    p.light_color = loc("u_light_color");
    p.ambient = loc("u_ambient");
    p.cam_pos = loc("u_cam_pos");
    p.fog_color = loc("u_fog_color");
    p.fog = loc("u_fog");
    p.screen = loc("u_screen");
    p.instances = loc("u_instances");
    p.first = loc("u_first");
    p.contact = loc("u_contact");
    p.tile = loc("u_tile");
    p.rim = loc("u_rim");
    p.tint = loc("u_tint");
    gl_.UseProgram(p.id);
    if (p.tex >= 0) gl_.Uniform1i(p.tex, 0);
    if (p.instances >= 0) gl_.Uniform1i(p.instances, 1);
    return true;
}

const GlRenderer::Program* GlRenderer::mesh_program(bool textured) {
    if (!textured) return &mesh_prog_;
    if (!mesh_tex_prog_.id && !mesh_tex_failed_) {
        // The same sources built plain at start-up, so this cannot fail short of a broken
        // driver; then textured meshes are drawn in their plain colour.
        std::string error;
        mesh_tex_failed_ = !build_program(mesh_tex_prog_, kMeshVS, kMeshFS, true, error, kTexturedDefine,
                                          kMeshVSDefines);
    }
    return mesh_tex_failed_ ? &mesh_prog_ : &mesh_tex_prog_;
}

bool GlRenderer::init(GlProcLoader load, std::string& error) {
    // Menus without words are no menus: a missing UI font stops the start with its reason.
    if (!text_.ok()) {
        error = text_.error();
        return false;
    }
    if (!gl_.load(load, error)) return false;
    const char* renderer = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
    name_ = std::string("gl: ") + (renderer ? renderer : "?") + " (" + (version ? version : "?") + ")";

    if (!build_program(mesh_prog_, kMeshVS, kMeshFS, true, error, "", kMeshVSDefines) ||
        !build_program(particle_prog_, kParticleVS, kParticleFS, true, error) ||
        !build_program(trail_prog_, kTrailVS, kTrailFS, true, error) ||
        !build_program(ui_prog_, k2dVS, k2dFS, false, error))
        return false;

    gl_.GenBuffers(1, &instance_vbo_);
    for (int k = 0; k < kMeshKindCount; ++k)
        for (int detail = 0; detail < mesh_detail_levels(MeshKind(k)); ++detail)
            upload_mesh(meshes_[k][detail], MeshKind(k), detail, 1);
#ifdef __EMSCRIPTEN__
    gl_.GenTextures(1, &instance_tex_);
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, instance_tex_);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.ActiveTexture(GL_TEXTURE0);
#endif

    if (!sky_.init(load, error) || !shadow_.init(load, error)) return false;

    // particles: a unit quad as two triangles, instanced (in the browser build each
    // particle's six corners carry its data instead: see MeshCopies for why)
    gl_.GenVertexArrays(1, &particle_vao_);
    gl_.BindVertexArray(particle_vao_);
    gl_.GenBuffers(1, &particle_quad_vbo_);
    gl_.GenBuffers(1, &particle_vbo_);
#ifdef __EMSCRIPTEN__
    gl_.BindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    for (GLuint a = 0; a < 3; ++a) gl_.EnableVertexAttribArray(a);
    auto corner_stride = GLsizei(sizeof(ParticleCorner));
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, corner_stride, nullptr);
    gl_.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, corner_stride, reinterpret_cast<void*>(8));
    gl_.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, corner_stride, reinterpret_cast<void*>(24));
#else
    gl_.BindBuffer(GL_ARRAY_BUFFER, particle_quad_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, sizeof kQuadCorners, kQuadCorners, GL_STATIC_DRAW);
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl_.BindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
    gl_.VertexAttribDivisor(1, 1);
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(16));
    gl_.VertexAttribDivisor(2, 1);
#endif

    gl_.GenVertexArrays(1, &trail_vao_);
    gl_.BindVertexArray(trail_vao_);
    gl_.GenBuffers(1, &trail_vbo_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, trail_vbo_);
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), nullptr);
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), reinterpret_cast<void*>(12));

    gl_.GenVertexArrays(1, &ui_vao_);
    gl_.BindVertexArray(ui_vao_);
    gl_.GenBuffers(1, &ui_vbo_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    auto s2 = GLsizei(sizeof(Vertex2D));
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, s2, nullptr);
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s2, reinterpret_cast<void*>(8));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, s2, reinterpret_cast<void*>(16));
    gl_.EnableVertexAttribArray(3);
    gl_.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, s2, reinterpret_cast<void*>(32));
    gl_.BindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    gl_.GenTextures(1, &white_);
    gl_.BindTexture(GL_TEXTURE_2D, white_);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (GLenum e = gl_.GetError(); e != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    return true;
}

/// The shape's buffers and vertex layout; with MeshCopies (the browser build) `copies`
/// copies of it, else one, drawn instanced from the instance buffer.
void GlRenderer::upload_mesh(GpuMesh& g, MeshKind kind, int detail, int copies) {
    MeshData d = build_mesh(kind, detail);
    if (!g.vao) {
        gl_.GenVertexArrays(1, &g.vao);
        gl_.GenBuffers(1, &g.vbo);
        gl_.GenBuffers(1, &g.ibo);
    }
    gl_.BindVertexArray(g.vao);
    gl_.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    g.index_count = GLsizei(d.indices.size());
    g.vertex_count = int(d.vertices.size());
    g.copies = copies;
    mesh_triangles_[int(kind)][detail] = d.triangle_count();
    auto stride = GLsizei(sizeof(MeshVertex));
#ifdef __EMSCRIPTEN__
    // The copies one after another, then a copy number per vertex.
    size_t n = d.vertices.size();
    std::vector<uint8_t> vertices(n * size_t(copies) * (sizeof(MeshVertex) + sizeof(float)));
    std::vector<uint16_t> indices;
    indices.reserve(d.indices.size() * size_t(copies));
    auto* copy_of = reinterpret_cast<float*>(vertices.data() + n * size_t(copies) * sizeof(MeshVertex));
    for (int c = 0; c < copies; ++c) {
        std::memcpy(vertices.data() + n * size_t(c) * sizeof(MeshVertex), d.vertices.data(), n * sizeof(MeshVertex));
        std::fill(copy_of + n * size_t(c), copy_of + n * size_t(c + 1), float(c));
        for (uint16_t i : d.indices) indices.push_back(uint16_t(i + n * size_t(c)));
    }
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size()), vertices.data(), GL_STATIC_DRAW);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    gl_.EnableVertexAttribArray(3);
    gl_.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, 4,
                            reinterpret_cast<void*>(n * size_t(copies) * sizeof(MeshVertex)));
#else
    (void)copies;
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(d.vertices.size() * sizeof(MeshVertex)),
                   d.vertices.data(), GL_STATIC_DRAW);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * 2), d.indices.data(),
                   GL_STATIC_DRAW);
    for (int a = 3; a <= 7; ++a) {
        gl_.EnableVertexAttribArray(GLuint(a));
        gl_.VertexAttribDivisor(GLuint(a), 1);
    }
#endif
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    gl_.EnableVertexAttribArray(1);
    gl_.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    gl_.EnableVertexAttribArray(2);
    gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
}

/// The camera's instances (instances_) into the instance buffer, or with MeshCopies into
/// the instance texture (padded to whole rows).
void GlRenderer::upload_instances() {
#ifdef __EMSCRIPTEN__
    int rows = int((instances_.size() + kInstancesPerRow - 1) / kInstancesPerRow);
    instances_.resize(size_t(rows) * kInstancesPerRow);
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, instance_tex_);
    if (rows > instance_rows_) {
        instance_rows_ = std::max(rows, instance_rows_ * 2);
        gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kInstancesPerRow * 5, instance_rows_, 0, GL_RGBA,
                       GL_FLOAT, nullptr);
    }
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kInstancesPerRow * 5, rows, GL_RGBA, GL_FLOAT,
                      instances_.data());
    gl_.ActiveTexture(GL_TEXTURE0);
#else
    gl_.BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances_.size() * sizeof(MeshInstance)),
                   instances_.data(), GL_STREAM_DRAW);
#endif
}

/// Draws `count` instances of a shape from instance `first` on (its vertex array bound).
void GlRenderer::draw_instances(const Program& p, MeshKind kind, int detail, size_t first, size_t count) {
    GpuMesh& g = meshes_[int(kind)][detail];
#ifdef __EMSCRIPTEN__
    int most = std::max(1, std::min(kMaxCopies, 65536 / std::max(1, g.vertex_count)));
    if (g.copies < most && size_t(g.copies) < count)
        upload_mesh(g, kind, detail, std::min(most, std::max(int(count), g.copies * 2)));
    for (size_t done = 0; done < count; done += size_t(g.copies)) {
        size_t n = std::min(count - done, size_t(g.copies));
        gl_.Uniform1i(p.first, GLint(first + done));
        gl_.DrawElements(GL_TRIANGLES, g.index_count * GLsizei(n), GL_UNSIGNED_SHORT, nullptr);
        ++stats_.draw_calls;
    }
#else
    (void)p;
    auto base = reinterpret_cast<const char*>(first * sizeof(MeshInstance));
    auto stride = GLsizei(sizeof(MeshInstance));
    for (int c = 0; c < 4; ++c)
        gl_.VertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, stride, base + c * 16);
    gl_.VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, base + 64);
    gl_.DrawElementsInstanced(GL_TRIANGLES, g.index_count, GL_UNSIGNED_SHORT, nullptr, GLsizei(count));
    ++stats_.draw_calls;
#endif
}

void GlRenderer::release() {
    if (!gl_.DeleteBuffers) return;
    sky_.release();
    shadow_.release();
    for (auto& kind : meshes_)
        for (GpuMesh& g : kind) {
            if (!g.vao) continue;
            gl_.DeleteBuffers(1, &g.vbo);
            gl_.DeleteBuffers(1, &g.ibo);
            gl_.DeleteVertexArrays(1, &g.vao);
        }
    GLuint buffers[] = {instance_vbo_, particle_quad_vbo_, particle_vbo_, trail_vbo_, ui_vbo_};
    gl_.DeleteBuffers(5, buffers);
    GLuint vaos[] = {particle_vao_, trail_vao_, ui_vao_};
    gl_.DeleteVertexArrays(3, vaos);
    for (auto& [k, e] : textures_) gl_.DeleteTextures(1, &e.id);
    for (auto& [k, id] : atlases_) gl_.DeleteTextures(1, &id);
    gl_.DeleteTextures(1, &white_);
    if (instance_tex_) gl_.DeleteTextures(1, &instance_tex_);
    for (Program* p : {&mesh_prog_, &mesh_tex_prog_, &particle_prog_, &trail_prog_, &ui_prog_})
        if (p->id) gl_.DeleteProgram(p->id);
    if (fbo_) gl_.DeleteFramebuffers(1, &fbo_);
    GLuint rbs[] = {color_rb_, depth_rb_};
    gl_.DeleteRenderbuffers(2, rbs);
}

void GlRenderer::ensure_target(int w, int h) {
    if (fbo_ && w == fbo_w_ && h == fbo_h_) return;
    if (!fbo_) {
        gl_.GenFramebuffers(1, &fbo_);
        gl_.GenRenderbuffers(1, &color_rb_);
        gl_.GenRenderbuffers(1, &depth_rb_);
    }
    gl_.BindRenderbuffer(GL_RENDERBUFFER, color_rb_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, depth_rb_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_rb_);
    fbo_w_ = w;
    fbo_h_ = h;
}

GLuint GlRenderer::texture_id(const Texture* tex) {
    if (!tex || tex->width <= 0 || tex->height <= 0 ||
        tex->rgba.size() < size_t(tex->width) * size_t(tex->height) * 4)
        return white_;
    TextureEntry& e = textures_[tex];
    if (e.id && e.width == tex->width && e.height == tex->height && e.data == tex->rgba.data())
        return e.id;
    if (!e.id) gl_.GenTextures(1, &e.id);
    gl_.BindTexture(GL_TEXTURE_2D, e.id);
    const GLint wrap = tex->tile > 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A repeating detail texture that is a grey grain under one tint goes in as that grain
    // alone, read back as grey (the tint joins the colour of what it covers): a software
    // rasteriser reads a quarter of the bytes for the texels under most of the view, a few
    // percent of a level's frame, for the same colours within 2 of 255. WebGL 2 has no
    // swizzle, so the browser build holds the grain as a luminance texture, which reads as
    // (grain, grain, grain, 1) just the same.
    e.tint[0] = e.tint[1] = e.tint[2] = 1;
    e.grain = tex->tile > 0 && tinted_grain(tex->rgba.data(), size_t(tex->width) * size_t(tex->height),
                                            mip_data_[0], e.tint);
#ifdef __EMSCRIPTEN__
    constexpr GLenum kLuminance = 0x1909;  // GL_LUMINANCE, kept by GLES 3.0 and WebGL 2
    const GLint format = e.grain ? GLint(kLuminance) : GL_RGBA8;
    const GLenum layout = e.grain ? kLuminance : GL_RGBA;
#else
    const GLint format = e.grain ? GL_R8 : GL_RGBA8;
    const GLenum layout = e.grain ? GL_RED : GL_RGBA;
#endif
    const int channels = e.grain ? 1 : 4;
    // rows top to bottom go in as t = 0 at the top, which is how every uv here is written
    const uint8_t* level = e.grain ? mip_data_[0].data() : tex->rgba.data();
    gl_.TexImage2D(GL_TEXTURE_2D, 0, format, tex->width, tex->height, 0, layout, GL_UNSIGNED_BYTE, level);
    // The smaller levels are averaged here rather than by glGenerateMipmap: a software
    // driver does that by drawing, and compiles a shader for it on the first picture,
    // which costs the windowed start tens of milliseconds.
    int mw = tex->width, mh = tex->height;
    for (int l = 1; mw > 1 || mh > 1; ++l) {
        level = half_size(level, mw, mh, channels, mip_data_[l & 1]);
        mw = std::max(1, mw / 2);
        mh = std::max(1, mh / 2);
        gl_.TexImage2D(GL_TEXTURE_2D, l, format, mw, mh, 0, layout, GL_UNSIGNED_BYTE, level);
    }
#ifndef __EMSCRIPTEN__
    const GLint swizzle[4] = {GL_RED, e.grain ? GL_RED : GL_GREEN, e.grain ? GL_RED : GL_BLUE,
                              e.grain ? GL_ONE : GL_ALPHA};
    gl_.TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
    // The detail textures that repeat over the camp take the nearest mipmap level rather than
    // a blend of two: they are noise, so the step between levels does not show (a tenth of
    // a percent of a frame's pixels move by more than 3 %), and a software rasteriser then
    // reads four texels per pixel instead of eight (about a tenth of the level's frame).
    // (Their nearest texel was tried too, for another 2-4 % of the frame: the weave of the
    // canvas and the sandbags, one texel wide, then shows as moire on the tents.)
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped_min_filter(*tex));
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    e.width = tex->width;
    e.height = tex->height;
    e.data = tex->rgba.data();
    e.clear_core = tex->tile <= 0 && clear_core_uv(tex->rgba.data(), tex->width, tex->height, e.core);
    e.mipmapped = true;
    ++stats_.textures_uploaded;
    return e.id;
}

/// Sets the minifying filter of picture `tex` (uploaded by texture_id() and bound) to read its
/// mipmaps or only its full-size level, when that changes. A picture never drawn smaller than
/// it is (most of the HUD) reads the same texels either way: without mipmaps a software
/// rasteriser skips working out the level per pixel and the blend of two levels.
void GlRenderer::use_mipmaps(const Texture* tex, bool mipmaps) {
    TextureEntry& e = textures_[tex];
    if (e.mipmapped == mipmaps) return;
    e.mipmapped = mipmaps;
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      mipmaps ? mipmapped_min_filter(*tex) : GL_LINEAR);
}

GLuint GlRenderer::atlas_id(const GlyphAtlas* atlas) {
    auto it = atlases_.find(atlas->generation);
    if (it != atlases_.end()) return it->second;
    GLuint id = 0;
    gl_.GenTextures(1, &id);
    gl_.BindTexture(GL_TEXTURE_2D, id);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas->width, atlas->height, 0, GL_RED,
                   GL_UNSIGNED_BYTE, atlas->coverage.data());
    // Glyphs are laid out on whole pixels at their size in the atlas (text.h), so each pixel
    // centre meets a texel centre and the nearest texel is what a bilinear read gives there;
    // the plain fills that share the atlas's batches ignore what they read. A software
    // rasteriser reads one texel per pixel instead of four (2 % of a level's frame).
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlases_[atlas->generation] = id;
    ++stats_.textures_uploaded;
    return id;
}

void GlRenderer::invalidate_texture(const Texture* tex) {
    auto it = textures_.find(tex);
    if (it == textures_.end()) return;
    gl_.DeleteTextures(1, &it->second.id);
    textures_.erase(it);
}

void GlRenderer::set_fog_uniforms(const Program& p, const RenderFrame& f, const RenderCamera& cam) {
    gl_.Uniform3f(p.cam_pos, cam.position.x, cam.position.y, cam.position.z);
    gl_.Uniform3f(p.fog_color, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    gl_.Uniform3f(p.fog, f.fog.start, f.fog.end, f.fog.enabled ? 1.0f : 0.0f);
}

void GlRenderer::draw(const RenderFrame& f) {
    int64_t frames = stats_.frames + 1;
    stats_ = {};
    stats_.frames = frames;
    stats_.meshes = int(f.meshes.size());
    stats_.particles = int(f.particles.size());
    stats_.trails = int(f.trails.size());
    stats_.commands_2d = int(f.draw2d.size());

    int w = std::max(1, f.width), h = std::max(1, f.height);
    // A window whose drawable has the frame's size is drawn into directly: copying a whole
    // frame from our own target to the window costs a software rasteriser a full pass.
    direct_ = present_ && window_depth_ && present_w_ == w && present_h_ == h;
    GLuint target = 0;
    if (!direct_) {
        ensure_target(w, h);
        target = fbo_;
    }
    frame_w_ = w;
    frame_h_ = h;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, target);
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.Viewport(0, 0, w, h);
    gl_.DepthMask(GL_TRUE);
    gl_.ClearDepth(1.0);
    gl_.ActiveTexture(GL_TEXTURE0);

    cameras_.clear();
    for (const RenderCamera& c : f.cameras) cameras_.push_back(&c);
    std::stable_sort(cameras_.begin(), cameras_.end(),
                     [](const RenderCamera* a, const RenderCamera* b) { return a->depth < b->depth; });
    // A camera that clears colour over the whole screen hides every camera drawn before it
    // (a level's intro camera over the gun camera): drawing starts at the last such camera.
    // Black where no camera draws; no clear when that camera clears the whole screen anyway
    // (a clear is a full pass over the frame in a software rasteriser).
    auto covers_screen = [](const RenderCamera* c) {
        return c->clear == CameraClear::Color && c->viewport.x <= 0 && c->viewport.y <= 0 &&
               c->viewport.x + c->viewport.width >= 1 && c->viewport.y + c->viewport.height >= 1;
    };
    size_t first = cameras_.size();
    while (first > 0 && !covers_screen(cameras_[first - 1])) --first;
    bool covered = first > 0;
    if (covered) {
        --first;
    } else {
        gl_.ClearColor(0, 0, 0, 1);
        gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    for (size_t i = first; i < cameras_.size(); ++i) draw_camera(f, *cameras_[i]);

    draw_2d(f);

    if (!direct_ && present_ && present_w_ > 0 && present_h_ > 0) {
        gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        gl_.Disable(GL_SCISSOR_TEST);
        gl_.BlitFramebuffer(0, 0, w, h, 0, 0, present_w_, present_h_, GL_COLOR_BUFFER_BIT,
                            (present_w_ == w && present_h_ == h) ? GL_NEAREST : GL_LINEAR);
        gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    drawn_ = true;
}

void GlRenderer::draw_camera(const RenderFrame& f, const RenderCamera& cam) {
    int vx = int(std::lround(cam.viewport.x * float(frame_w_)));
    int vy = int(std::lround(cam.viewport.y * float(frame_h_)));
    int vw = int(std::lround(cam.viewport.width * float(frame_w_)));
    int vh = int(std::lround(cam.viewport.height * float(frame_h_)));
    if (vw <= 0 || vh <= 0) return;
    gl_.Viewport(vx, vy, vw, vh);
    if (cam.clear != CameraClear::Nothing) {
        gl_.Enable(GL_SCISSOR_TEST);
        gl_.Scissor(vx, vy, vw, vh);
        gl_.DepthMask(GL_TRUE);
        // the stencil marks shadowed ground (gl_shadow.cpp); it clears with depth for free
        if (cam.clear == CameraClear::Color) {
            // with a sky, what it leaves uncovered (none at Low) is its horizon
            const Color& c = f.sky.enabled ? f.sky.horizon : cam.clear_color;
            gl_.ClearColor(c.r, c.g, c.b, 1.0f);
            gl_.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        } else {
            gl_.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        gl_.Disable(GL_SCISSOR_TEST);
    }
    Mat4 view = Mat4::view(cam.position, cam.rotation);
    Mat4 proj = Mat4::perspective(cam.fov_y, float(vw) / float(vh), cam.near_clip, cam.far_clip);
    Mat4 viewproj = proj * view;

    gl_.Enable(GL_DEPTH_TEST);
    gl_.DepthFunc(GL_LEQUAL);
    // pixels per scene unit at distance 1 along the view, for the level of detail
    float pixels_per_unit = float(vh) * 0.5f / std::tan(cam.fov_y * 0.5f * kDeg2Rad);
    draw_meshes(f, cam, viewproj, pixels_per_unit);
    // effects: blended, depth-tested, no depth writes, premultiplied alpha
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl_.DepthMask(GL_FALSE);
    gl_.Disable(GL_CULL_FACE);
    draw_trails(f, cam, viewproj);
    draw_particles(f, view, proj);
    gl_.DepthMask(GL_TRUE);
    gl_.Disable(GL_BLEND);
    gl_.Disable(GL_DEPTH_TEST);
    draw_debug_lines(f, viewproj);
}

void GlRenderer::draw_meshes(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj,
                             float pixels_per_unit) {
    const Frustum frustum(viewproj);
    const float tolerance = lod_tolerance_pixels(quality_);
    opaque_.clear();
    transparent_.clear();
    for (uint32_t i = 0; i < f.meshes.size(); ++i) {
        const MeshDraw& d = f.meshes[i];
        if (!(cam.culling_mask & (1u << (d.layer & 31)))) continue;
        Vec3 centre{d.world.m[3][0], d.world.m[3][1], d.world.m[3][2]};
        float radius = kShapeBoundingRadius[int(d.mesh)] * max_axis_scale(d.world);
        if (frustum.outside(centre, radius)) continue;
        float dist2 = (centre - cam.position).length_squared();
        if (d.material.transparent) {
            transparent_.push_back({dist2, i});
            continue;
        }
        uint8_t detail = pick_detail(d.mesh, d.world, radius, dist2, pixels_per_unit, tolerance);
        opaque_.push_back({{d.mesh, detail, surface_texture_at(d.material, quality_), d.material.lit, det3(d.world) < 0,
                            d.material.rim && quality_ == RenderQuality::High},
                           dist2, i});
    }
    if (opaque_.empty() && transparent_.empty()) {
        draw_surroundings(f, cam, viewproj);
        return;
    }
    // by batch, then near to far inside it, so nearer shapes hide what lies behind them
    std::sort(opaque_.begin(), opaque_.end(), [](const Opaque& a, const Opaque& b) {
        if (!(a.key == b.key)) return a.key < b.key;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.index < b.index;
    });
    std::sort(transparent_.begin(), transparent_.end(),
              [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    transparent_keys_.clear();
    for (auto& t : transparent_) {
        const MeshDraw& d = f.meshes[t.second];
        float radius = kShapeBoundingRadius[int(d.mesh)] * max_axis_scale(d.world);
        uint8_t detail = pick_detail(d.mesh, d.world, radius, t.first, pixels_per_unit, tolerance);
        transparent_keys_.push_back({d.mesh, detail, surface_texture_at(d.material, quality_), d.material.lit,
                                     det3(d.world) < 0, d.material.rim && quality_ == RenderQuality::High});
    }

    // one instance buffer for the camera: opaque in key order, then transparent far to near
    instances_.clear();
    auto push = [&](uint32_t i) {
        const MeshDraw& d = f.meshes[i];
        MeshInstance inst;
        std::memcpy(inst.m, d.world.m, sizeof inst.m);
        inst.color[0] = d.material.color.r;
        inst.color[1] = d.material.color.g;
        inst.color[2] = d.material.color.b;
        inst.color[3] = d.material.color.a;
        instances_.push_back(inst);
    };
    for (auto& o : opaque_) push(o.index);
    for (auto& t : transparent_) push(t.second);
    upload_instances();

    gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(GL_BACK);

    int last_lit = -1, last_mirror = -1;
    float last_contact = -1, last_tile = -1, last_rim = -1;
    float last_tint[3] = {-1, -1, -1};
    GLuint last_tex = 0;
    const GpuMesh* last_mesh = nullptr;
    const Program* prog = nullptr;
    auto draw_batch = [&](const MeshKey& k, size_t first, size_t count) {
        if (const Program* want = mesh_program(k.texture != nullptr); want != prog) {
            prog = want;
            const Program& p = *prog;
            gl_.UseProgram(p.id);
            gl_.UniformMatrix4fv(p.viewproj, 1, GL_FALSE, &viewproj.m[0][0]);
            Vec3 ld = (-f.light.direction).normalized();
            gl_.Uniform3f(p.light_dir, ld.x, ld.y, ld.z);
            float li = f.light.intensity;
            gl_.Uniform3f(p.light_color, f.light.color.r * li, f.light.color.g * li, f.light.color.b * li);
            gl_.Uniform3f(p.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
            set_fog_uniforms(p, f, cam);
            last_lit = -1;
            last_contact = last_tile = last_rim = -1;
            last_tint[0] = -1;
        }
        const Program& p = *prog;
        const GpuMesh& g = meshes_[int(k.mesh)][k.detail];
        if (&g != last_mesh) {
            gl_.BindVertexArray(g.vao);
            last_mesh = &g;
        }
        if (int(k.lit) != last_lit) {
            gl_.Uniform1f(p.lit, k.lit ? 1.0f : 0.0f);
            last_lit = k.lit;
        }
        const bool flat = k.mesh == MeshKind::Plane || k.mesh == MeshKind::Quad;
        if (float contact = flat || quality_ == RenderQuality::Low ? 0.0f : f.contact_shade;
            contact != last_contact) {
            gl_.Uniform3f(p.contact, f.shadows.ground_y, f.contact_height, contact);
            last_contact = contact;
        }
        if (float rim = k.rim ? kRimStrength : 0.0f; rim != last_rim) {
            gl_.Uniform1f(p.rim, rim);
            last_rim = rim;
        }
        if (float tile = k.texture ? k.texture->tile : 0.0f; tile != last_tile) {
            gl_.Uniform1f(p.tile, tile);
            last_tile = tile;
        }
        if (int(k.mirrored) != last_mirror) {
            gl_.FrontFace(k.mirrored ? GL_CW : GL_CCW);
            last_mirror = k.mirrored;
        }
        GLuint tex = k.texture ? texture_id(k.texture) : white_;
        if (tex != last_tex) {
            gl_.BindTexture(GL_TEXTURE_2D, tex);
            last_tex = tex;
        }
        if (tex != white_) use_mipmaps(k.texture, true);  // a mesh's size on screen varies
        if (k.texture) {
            static const float kWhite[3] = {1, 1, 1};
            const float* tint = tex != white_ ? textures_[k.texture].tint : kWhite;
            if (!std::equal(tint, tint + 3, last_tint)) {
                gl_.Uniform3f(p.tint, tint[0], tint[1], tint[2]);
                std::copy(tint, tint + 3, last_tint);
            }
        }
        draw_instances(p, k.mesh, k.detail, first, count);
        ++stats_.mesh_batches;
        stats_.triangles += mesh_triangles_[int(k.mesh)][k.detail] * int(count);
    };

    for (size_t i = 0; i < opaque_.size();) {
        size_t j = i + 1;
        while (j < opaque_.size() && opaque_[j].key == opaque_[i].key) ++j;
        draw_batch(opaque_[i].key, i, j - i);
        i = j;
    }
    draw_surroundings(f, cam, viewproj);
    // the passes bound their own program, vertex array and buffer
    prog = nullptr;
    last_mesh = nullptr;
    last_mirror = -1;
    gl_.BindBuffer(GL_ARRAY_BUFFER, instance_vbo_);
    if (!transparent_.empty()) {
        gl_.Enable(GL_BLEND);
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        gl_.DepthMask(GL_FALSE);
        size_t base = opaque_.size();
        for (size_t i = 0; i < transparent_keys_.size();) {
            size_t j = i + 1;
            while (j < transparent_keys_.size() && transparent_keys_[j] == transparent_keys_[i]) ++j;
            draw_batch(transparent_keys_[i], base + i, j - i);
            i = j;
        }
        gl_.DepthMask(GL_TRUE);
        gl_.Disable(GL_BLEND);
    }
    gl_.FrontFace(GL_CCW);
    gl_.BindVertexArray(0);
}

void GlRenderer::draw_surroundings(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj) {
    // Overlay cameras show no ground and no sky; Low keeps to the plain clear.
    if (quality_ == RenderQuality::Low || cam.clear != CameraClear::Color) return;
    if (f.shadows.enabled) {
        ShadowPassStats s = shadow_.draw(f, cam, viewproj);
        stats_.shadows += s.casters;
        stats_.draw_calls += s.draw_calls;
        stats_.triangles += s.triangles;
    }
    if (f.sky.enabled) {
        if (int triangles = sky_.draw(f, cam, viewproj); triangles > 0) {
            ++stats_.draw_calls;
            stats_.triangles += triangles;
        }
    }
}

void GlRenderer::draw_trails(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj) {
    if (f.trails.empty()) return;
    trail_data_.clear();
    auto vert = [&](Vec3 p, Color c, bool additive) {
        trail_data_.push_back({p.x, p.y, p.z, c.r * c.a, c.g * c.a, c.b * c.a, additive ? 0.0f : c.a});
    };
    for (const TrailDraw& t : f.trails) {
        if (t.count < 2 || size_t(t.first) + t.count > f.trail_points.size()) continue;
        const TrailPoint* pts = f.trail_points.data() + t.first;
        Vec3 prev_l, prev_r;
        Color prev_c;
        for (uint32_t i = 0; i < t.count; ++i) {
            Vec3 p = pts[i].position;
            Vec3 tangent = pts[std::min(i + 1, t.count - 1)].position - pts[i > 0 ? i - 1 : 0].position;
            Vec3 side = cross(tangent, cam.position - p).normalized() * (pts[i].width * 0.5f);
            Vec3 l = p - side, r = p + side;
            if (i > 0) {
                vert(prev_l, prev_c, t.additive);
                vert(prev_r, prev_c, t.additive);
                vert(r, pts[i].color, t.additive);
                vert(prev_l, prev_c, t.additive);
                vert(r, pts[i].color, t.additive);
                vert(l, pts[i].color, t.additive);
            }
            prev_l = l;
            prev_r = r;
            prev_c = pts[i].color;
        }
    }
    if (trail_data_.empty()) return;
    const Program& p = trail_prog_;
    gl_.UseProgram(p.id);
    gl_.UniformMatrix4fv(p.viewproj, 1, GL_FALSE, &viewproj.m[0][0]);
    set_fog_uniforms(p, f, cam);
    gl_.BindVertexArray(trail_vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, trail_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(trail_data_.size() * sizeof(TrailVertex)),
                   trail_data_.data(), GL_STREAM_DRAW);
    gl_.DrawArrays(GL_TRIANGLES, 0, GLsizei(trail_data_.size()));
    ++stats_.draw_calls;
    stats_.triangles += int(trail_data_.size() / 3);
    gl_.BindVertexArray(0);
}

void GlRenderer::draw_particles(const RenderFrame& f, const Mat4& view, const Mat4& proj) {
    if (f.particles.empty()) return;
    particle_order_.clear();
    for (uint32_t i = 0; i < f.particles.size(); ++i) {
        float z = view.transform_point(f.particles[i].position).z;
        if (z > 0) particle_order_.push_back({z, i});
    }
    if (particle_order_.empty()) return;
    std::sort(particle_order_.begin(), particle_order_.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    particle_data_.clear();
    for (auto& [z, i] : particle_order_) {
        const Particle& q = f.particles[i];
        const Color& c = q.color;
        particle_data_.push_back({q.position.x, q.position.y, q.position.z, q.size, c.r * c.a,
                                  c.g * c.a, c.b * c.a, q.additive ? 0.0f : c.a});
    }
    const Program& p = particle_prog_;
    gl_.UseProgram(p.id);
    gl_.UniformMatrix4fv(p.view, 1, GL_FALSE, &view.m[0][0]);
    gl_.UniformMatrix4fv(p.proj, 1, GL_FALSE, &proj.m[0][0]);
    Vec3 cam_pos = view.inverse().transform_point({});
    gl_.Uniform3f(p.cam_pos, cam_pos.x, cam_pos.y, cam_pos.z);
    gl_.Uniform3f(p.fog_color, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    gl_.Uniform3f(p.fog, f.fog.start, f.fog.end, f.fog.enabled ? 1.0f : 0.0f);
    gl_.BindVertexArray(particle_vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, particle_vbo_);
#ifdef __EMSCRIPTEN__
    particle_corners_.clear();
    for (const ParticleInstance& q : particle_data_)
        for (int c = 0; c < 6; ++c) particle_corners_.push_back({kQuadCorners[c * 2], kQuadCorners[c * 2 + 1], q});
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(particle_corners_.size() * sizeof(ParticleCorner)),
                   particle_corners_.data(), GL_STREAM_DRAW);
    gl_.DrawArrays(GL_TRIANGLES, 0, GLsizei(particle_corners_.size()));
#else
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(particle_data_.size() * sizeof(ParticleInstance)),
                   particle_data_.data(), GL_STREAM_DRAW);
    gl_.DrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(particle_data_.size()));
#endif
    ++stats_.draw_calls;
    stats_.triangles += 2 * int(particle_data_.size());
    gl_.BindVertexArray(0);
}

void GlRenderer::draw_2d(const RenderFrame& f) {
    if (f.draw2d.empty()) return;
    ui_data_.clear();
    ui_batches_.clear();
    // The batch that draws next: the open one when its clip is the same and it has (or has
    // not yet needed) the same texture, else a new one. `tex` 0: a fill, which needs none.
    auto batch_for = [&](GLuint tex, const Rect& clip) {
        bool clipped = clip.width != 0;
        int c[4] = {0, 0, 0, 0};
        if (clipped) {
            Rect r = clip;
            if (r.width < 0) { r.x += r.width; r.width = -r.width; }
            if (r.height < 0) { r.y += r.height; r.height = -r.height; }
            // GL scissor is bottom-left; the 2D list is top-left
            c[0] = int(std::floor(r.x));
            c[1] = int(std::floor(float(frame_h_) - (r.y + r.height)));
            c[2] = int(std::ceil(r.width));
            c[3] = int(std::ceil(r.height));
        }
        if (!ui_batches_.empty()) {
            Batch2D& b = ui_batches_.back();
            if (b.clipped == clipped && (!clipped || std::equal(c, c + 4, b.clip)) &&
                (!tex || !b.texture || b.texture == tex)) {
                if (tex) b.texture = tex;
                return;
            }
        }
        Batch2D b{tex, clipped, {c[0], c[1], c[2], c[3]}, int(ui_data_.size()), 0};
        ui_batches_.push_back(b);
    };
    auto quad = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                    const Color& c, float mode) {
        Vertex2D a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, mode};
        Vertex2D b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, mode};
        Vertex2D d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, mode};
        Vertex2D e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, mode};
        ui_data_.insert(ui_data_.end(), {a, b, d, a, d, e});
        ui_batches_.back().count += 6;
    };

    for (const DrawCmd2D& cmd : f.draw2d) {
        if (cmd.kind == DrawCmd2D::Kind::Text) {
            if (cmd.text.empty() || cmd.color.a <= 0) continue;
            glyphs_.clear();
            const GlyphAtlas* atlas = text_.layout(cmd.text, cmd.font_size, cmd.rect,
                                                               cmd.alignment, cmd.word_wrap, glyphs_);
            if (!atlas || glyphs_.empty()) continue;
            batch_for(atlas_id(atlas), cmd.clip);
            for (const GlyphQuad& g : glyphs_)
                quad(g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, cmd.color, kMode2dGlyph);
            continue;
        }
        // Texture and Fill: (x, y) + (u, v) * (width, height); a negative size mirrors
        float fill = std::clamp(cmd.fill_amount, 0.0f, 1.0f);
        if (fill <= 0 || cmd.rect.width == 0 || cmd.rect.height == 0) continue;
        // A picture without one (or an empty one) draws white times its tint: a plain fill,
        // which joins whatever batch is open.
        const GLuint tex = cmd.kind == DrawCmd2D::Kind::Texture ? texture_id(cmd.texture) : 0;
        const bool picture = tex != 0 && tex != white_;
        batch_for(picture ? tex : 0, cmd.clip);
        const Rect& r = cmd.rect;
        if (picture) {
            Batch2D& b = ui_batches_.back();
            b.picture = cmd.texture;
            b.minified |= std::fabs(r.width) < float(cmd.texture->width) ||
                          std::fabs(r.height) < float(cmd.texture->height);
        }
        const float mode = picture ? kMode2dPicture : kMode2dFill;
        const TextureEntry* e = picture ? &textures_[cmd.texture] : nullptr;
        Color color = cmd.color;
        if (e && e->grain) color = {color.r * e->tint[0], color.g * e->tint[1], color.b * e->tint[2], color.a};
        if (!e || !e->clear_core || std::fabs(r.width) < float(e->width) || std::fabs(r.height) < float(e->height)) {
            quad(r.x, r.y, r.x + r.width * fill, r.y + r.height, 0, 0, fill, 1, color, mode);
            continue;
        }
        // A magnified picture with a clear middle (a vignette, a frame) goes out as the band
        // round that middle: the clear texels would leave the pixels under them as they are,
        // and a full-screen blend is a full pass over the frame for a software rasteriser.
        // Magnified, only the full-size level is read, two texels wide at most.
        auto part = [&](float u0, float v0, float u1, float v1) {
            u1 = std::min(u1, fill);
            if (u1 <= u0 || v1 <= v0) return;
            quad(r.x + r.width * u0, r.y + r.height * v0, r.x + r.width * u1, r.y + r.height * v1, u0, v0, u1,
                 v1, color, mode);
        };
        const float* c = e->core;  // u0, v0, u1, v1
        part(0, 0, fill, c[1]);
        part(0, c[3], fill, 1);
        part(0, c[1], c[0], c[3]);
        part(c[2], c[1], fill, c[3]);
    }
    if (ui_data_.empty()) return;

    gl_.Viewport(0, 0, frame_w_, frame_h_);
    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_CULL_FACE);
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl_.UseProgram(ui_prog_.id);
    gl_.Uniform2f(ui_prog_.screen, float(frame_w_), float(frame_h_));
    gl_.BindVertexArray(ui_vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, ui_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui_data_.size() * sizeof(Vertex2D)), ui_data_.data(),
                   GL_STREAM_DRAW);
    GLuint last_tex = 0;
    bool scissor = false;
    for (const Batch2D& b : ui_batches_) {
        if (b.count == 0) continue;
        if (b.clipped) {
            if (!scissor) gl_.Enable(GL_SCISSOR_TEST);
            scissor = true;
            gl_.Scissor(b.clip[0], b.clip[1], std::max(0, b.clip[2]), std::max(0, b.clip[3]));
        } else if (scissor) {
            gl_.Disable(GL_SCISSOR_TEST);
            scissor = false;
        }
        if (b.texture && b.texture != last_tex) {
            gl_.BindTexture(GL_TEXTURE_2D, b.texture);
            last_tex = b.texture;
        }
        if (b.picture) use_mipmaps(b.picture, b.minified);
        gl_.DrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats_.draw_calls;
        stats_.triangles += b.count / 3;
    }
    if (scissor) gl_.Disable(GL_SCISSOR_TEST);
    gl_.Disable(GL_BLEND);
    gl_.BindVertexArray(0);
}

bool GlRenderer::read_pixels(std::vector<uint8_t>& rgba, int& width, int& height) {
    if (!drawn_ || (!direct_ && !fbo_)) return false;
    width = frame_w_;
    height = frame_h_;
    rgba.resize(size_t(width) * size_t(height) * 4);
    // a direct frame is in the window's back buffer until the next present
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, direct_ ? 0 : fbo_);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl_.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom to top
    size_t row = size_t(width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + size_t(y) * row;
        uint8_t* b = rgba.data() + size_t(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

}  // namespace

bool clear_core_uv(const uint8_t* rgba, int w, int h, float core[4]) {
    if (!rgba || w < 3 || h < 3) return false;
    auto clear = [&](int x0, int y0, int x1, int y1) {  // texels [x0, x1] x [y0, y1]
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + 3] != 0) return false;
        return true;
    };
    int x0 = w / 2, x1 = x0, y0 = h / 2, y1 = y0;
    if (!clear(x0, y0, x1, y1)) return false;
    // one texel on each side in turn, so the middle grows evenly up to the first coloured one
    for (bool grew = true; grew;) {
        grew = false;
        if (x0 > 0 && clear(x0 - 1, y0, x0 - 1, y1)) --x0, grew = true;
        if (x1 < w - 1 && clear(x1 + 1, y0, x1 + 1, y1)) ++x1, grew = true;
        if (y0 > 0 && clear(x0, y0 - 1, x1, y0 - 1)) --y0, grew = true;
        if (y1 < h - 1 && clear(x0, y1 + 1, x1, y1 + 1)) ++y1, grew = true;
    }
    // A bilinear read at u * w touches texels floor(u * w - 0.5) and the one after: keeping
    // to [x0 + 1, x1] in texel units reads texels x0 .. x1 only.
    core[0] = float(x0 + 1) / float(w);
    core[1] = float(y0 + 1) / float(h);
    core[2] = float(x1) / float(w);
    core[3] = float(y1) / float(h);
    return core[2] > core[0] && core[3] > core[1];
}

bool GlRenderer::warm_up_step() {
    // One piece at a time, in the order a first frame most likely needs them: 2D fills,
    // pictures (drawn larger and smaller than they are: their filters differ) and words
    // (every scene has panels or a HUD); a lit mesh under fog with the sky and a ground
    // shadow; textured meshes (a picture, a repeating detail texture with its own filter,
    // held as its grain); a see-through mesh; a trail and a particle; a repeating detail
    // texture held as it is (the camouflage), a piece of its own so that no piece grows.
    // Each piece draws its passes with the textures and blending they use (the driver's
    // shader variants depend on them), in front of the camera, at the window's size.
    enum Piece { Panels, LitScene, Textured, SeeThrough, Effects, Coloured, Pieces };
    if (warm_piece_ >= Pieces) return false;
    RenderFrame f;
    f.width = present_w_ > 0 ? present_w_ : 64;
    f.height = present_h_ > 0 ? present_h_ : 64;
    Texture picture;
    picture.width = picture.height = 2;
    picture.rgba.assign(16, 255);
    Texture detail = picture;  // white: held as its grain
    detail.tile = 1;
    Texture coloured = detail;  // held as it is
    for (size_t i = 0; i < coloured.rgba.size(); i += 4) coloured.rgba[i + 1] = uint8_t(i * 40);
    Texture larger = picture;
    larger.width = larger.height = 16;
    larger.rgba.assign(16 * 16 * 4, 255);
    auto mesh = [&](const Texture* tex, bool transparent) {
        MeshDraw& m = f.meshes.emplace_back();
        m.world = Mat4::trs({0, 0, 5}, Quat{}, Vec3::one());
        m.material.texture = tex;
        m.material.transparent = transparent;
        m.material.color.a = transparent ? 0.5f : 1.0f;
    };
    const int piece = warm_piece_++;
    if (piece != Panels) {
        f.cameras.emplace_back();
        f.fog.enabled = true;
    }
    switch (piece) {
        case Panels: {
            DrawCmd2D fill;
            fill.rect = {0, 0, 8, 8};
            DrawCmd2D image = fill;
            image.kind = DrawCmd2D::Kind::Texture;
            image.texture = &picture;
            DrawCmd2D words = fill;
            words.kind = DrawCmd2D::Kind::Text;
            words.text = "0";
            // a picture drawn smaller than it is reads its mipmaps, one drawn larger does not
            DrawCmd2D shrunk = image;
            shrunk.rect = {0, 0, 4, 4};
            shrunk.texture = &larger;
            f.draw2d = {fill, image, words, shrunk};
            break;
        }
        case LitScene:
            f.sky.enabled = true;  // the sky and the ground shadows have their own programs
            f.shadows.enabled = true;
            mesh(nullptr, false);
            break;
        case Textured:
            mesh(&picture, false);
            mesh(&detail, false);
            break;
        case SeeThrough: mesh(nullptr, true); break;
        case Coloured: mesh(&coloured, false); break;
        default: {
            TrailPoint trail[2] = {{{0, 0, 4}}, {{0.5f, 0, 4}}};
            f.add_trail(trail, 2);
            f.particles.push_back({{0, 0, 4}});
            break;
        }
    }

    // What the last frame left for read_pixels() and stats() stays as it was.
    const RenderStats stats = stats_;
    const bool drawn = drawn_, direct = direct_;
    const int frame_w = frame_w_, frame_h = frame_h_;
    draw(f);
    gl_.Finish();
    invalidate_texture(&picture);
    invalidate_texture(&detail);
    invalidate_texture(&coloured);
    invalidate_texture(&larger);
    stats_ = stats;
    drawn_ = drawn;
    direct_ = direct;
    frame_w_ = frame_w;
    frame_h_ = frame_h;
    return warm_piece_ < Pieces;
}

std::unique_ptr<GlRendererBase> create_gl_renderer(GlProcLoader load, bool present,
                                                   std::string& error) {
    auto r = std::make_unique<GlRenderer>(present);
    if (!r->init(load, error)) return nullptr;
    return r;
}

// ---- debug lines ----
// Over the camera's finished scene (no depth test), in their plain colour: the trail
// program and vertex layout with fog turned off, as GL_LINES.
void GlRenderer::draw_debug_lines(const RenderFrame& f, const Mat4& viewproj) {
    if (f.debug_lines.empty()) return;
    line_data_.clear();
    for (const DebugLine& l : f.debug_lines) {
        const Color& c = l.color;
        line_data_.push_back({l.from.x, l.from.y, l.from.z, c.r, c.g, c.b, 1.0f});
        line_data_.push_back({l.to.x, l.to.y, l.to.z, c.r, c.g, c.b, 1.0f});
    }
    const Program& p = trail_prog_;
    gl_.UseProgram(p.id);
    gl_.UniformMatrix4fv(p.viewproj, 1, GL_FALSE, &viewproj.m[0][0]);
    gl_.Uniform3f(p.fog, 0.0f, 1.0f, 0.0f);
    gl_.BindVertexArray(trail_vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, trail_vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(line_data_.size() * sizeof(TrailVertex)),
                   line_data_.data(), GL_STREAM_DRAW);
    gl_.DrawArrays(GL_LINES, 0, GLsizei(line_data_.size()));
    ++stats_.draw_calls;
    gl_.BindVertexArray(0);
}

}  // namespace dg
