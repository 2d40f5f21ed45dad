// Ground shadows as planar projections: each caster's corners are slid along the light onto
// the plane y = ground_y on the CPU and all shadows go out in one plain draw, in a translucent
// black that takes away GroundShadows::strength of what lies there. (One draw rather than
// instancing: the browser's software rasteriser runs every instance as a draw of its own.)
// The stencil buffer, cleared with depth by the camera, lets each pixel be darkened once,
// so overlapping shadows do not stack; the depth test hides a shadow behind whatever stands
// in front of it. Round shapes use their coarsest level of detail, with each position once
// (a shadow has no normals). Fog fades shadows as it fades the ground.
#include <algorithm>
#include <cmath>

#include "platform/render/gl_look.h"
#include "platform/render/mesh_internal.h"

namespace dg {

namespace {

const char* kShadowVS = R"(
layout(location = 0) in vec2 a_ground;  // x, z on the ground plane
uniform mat4 u_viewproj;
uniform vec3 u_cam_pos;
uniform vec4 u_fog;  // start, end, enabled, ground height
out float v_keep;
void main() {
    vec3 p = vec3(a_ground.x, u_fog.w, a_ground.y);
    float d = length(p - u_cam_pos);
    v_keep = u_fog.z < 0.5 ? 1.0 : clamp((u_fog.y - d) / max(u_fog.y - u_fog.x, 1e-4), 0.0, 1.0);
    gl_Position = u_viewproj * vec4(p, 1.0);
}
)";

const char* kShadowFS = R"(
uniform float u_strength;
in float v_keep;
out vec4 o_color;
void main() { o_color = vec4(0.0, 0.0, 0.0, u_strength * v_keep); }
)";

// Radius of the sphere around the origin that holds each built-in shape (render_frame.h).
constexpr float kShapeRadius[kMeshKindCount] = {0.8661f, 0.5001f, 1.0001f, 1.1181f,
                                                0.7072f, 7.0711f, 0.7072f};

float shape_radius(const MeshDraw& d) {
    float s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::max(s, d.world.m[c][0] * d.world.m[c][0] + d.world.m[c][1] * d.world.m[c][1] +
                            d.world.m[c][2] * d.world.m[c][2]);
    return kShapeRadius[int(d.mesh)] * std::sqrt(s);
}

/// Below this the sun is too low for a shadow to stay on the ground in view.
constexpr float kMinSunHeight = 0.08f;

}  // namespace

bool casts_ground_shadow(const MeshDraw& d) {
    if (d.material.transparent || !d.material.lit) return false;
    if (d.mesh == MeshKind::Plane || d.mesh == MeshKind::Quad) return false;
    return shape_radius(d) <= kMaxShadowCasterRadius;
}

bool GlShadowPass::init(GlProcLoader load, std::string& error) {
    if (!gl_.load(load, error)) return false;
    prog_ = gl_.program(kShadowVS, kShadowFS, error);
    if (!prog_) return false;
    viewproj_ = gl_.GetUniformLocation(prog_, "u_viewproj");
    strength_ = gl_.GetUniformLocation(prog_, "u_strength");
    cam_pos_ = gl_.GetUniformLocation(prog_, "u_cam_pos");
    fog_ = gl_.GetUniformLocation(prog_, "u_fog");
    for (int k = 0; k < kMeshKindCount; ++k) {
        MeshData m = build_mesh(MeshKind(k), mesh_detail_levels(MeshKind(k)) - 1);
        Shape& s = shapes_[k];
        // the mesh repeats a corner once per face it bounds: keep each position once
        std::vector<uint32_t> remap(m.vertices.size());
        for (size_t v = 0; v < m.vertices.size(); ++v) {
            const Vec3& p = m.vertices[v].position;
            auto same = std::find_if(s.corners.begin(), s.corners.end(),
                                     [&](const Vec3& q) { return (q - p).length_squared() < 1e-10f; });
            remap[v] = uint32_t(same - s.corners.begin());
            if (same == s.corners.end()) s.corners.push_back(p);
        }
        for (uint16_t i : m.indices) s.indices.push_back(remap[i]);
    }
    gl_.GenVertexArrays(1, &vao_);
    gl_.BindVertexArray(vao_);
    gl_.GenBuffers(1, &vbo_);
    gl_.GenBuffers(1, &ibo_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    gl_.BindVertexArray(0);
    return true;
}

void GlShadowPass::release() {
    if (!gl_.DeleteProgram) return;
    if (prog_) gl_.DeleteProgram(prog_);
    GLuint buffers[] = {vbo_, ibo_};
    gl_.DeleteBuffers(2, buffers);
    if (vao_) gl_.DeleteVertexArrays(1, &vao_);
    prog_ = vao_ = vbo_ = ibo_ = 0;
}

ShadowPassStats GlShadowPass::draw(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj) {
    ShadowPassStats out;
    const GroundShadows& gs = f.shadows;
    Vec3 light = f.light.direction.normalized();
    if (!gs.enabled || gs.strength <= 0 || f.light.intensity <= 0 || light.y > -kMinSunHeight) return out;

    const Frustum frustum(viewproj);
    // A point at height h lands h * slide further along the ground; a sphere of radius r
    // flattened along the light covers an ellipse within r / |light.y| of its centre's.
    const float slide_x = light.x / -light.y, slide_z = light.z / -light.y;
    const float stretch = 1.0f / -light.y;
    points_.clear();
    indices_.clear();
    for (const MeshDraw& d : f.meshes) {
        if (!(cam.culling_mask & (1u << (d.layer & 31))) || !casts_ground_shadow(d)) continue;
        float radius = shape_radius(d);
        const auto& m = d.world.m;
        Vec3 c{m[3][0], m[3][1], m[3][2]};
        if (c.y + radius < gs.ground_y) continue;  // under the ground
        float h = c.y - gs.ground_y;
        Vec3 at{c.x + h * slide_x, gs.ground_y, c.z + h * slide_z};
        float r = radius * stretch;
        if (frustum.outside(at, r)) continue;
        if (f.fog.enabled && (at - cam.position).length() - r > f.fog.end) continue;  // fogged out

        const Shape& s = shapes_[int(d.mesh)];
        const auto base = uint32_t(points_.size() / 2);
        for (const Vec3& p : s.corners) {
            float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
            float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
            float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
            float up = y - gs.ground_y;
            points_.push_back(x + up * slide_x);
            points_.push_back(z + up * slide_z);
        }
        for (uint32_t i : s.indices) indices_.push_back(base + i);
        ++out.casters;
    }
    if (out.casters == 0) return out;

    gl_.UseProgram(prog_);
    gl_.UniformMatrix4fv(viewproj_, 1, GL_FALSE, &viewproj.m[0][0]);
    gl_.Uniform1f(strength_, gs.strength);
    gl_.Uniform3f(cam_pos_, cam.position.x, cam.position.y, cam.position.z);
    gl_.Uniform4f(fog_, f.fog.start, f.fog.end, f.fog.enabled ? 1.0f : 0.0f, gs.ground_y);
    gl_.BindVertexArray(vao_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl_.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(points_.size() * sizeof(float)), points_.data(), GL_STREAM_DRAW);
    gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)), indices_.data(),
                   GL_STREAM_DRAW);

    gl_.Disable(GL_CULL_FACE);  // a flattened shape shows either face
    gl_.Enable(GL_BLEND);
    gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl_.DepthMask(GL_FALSE);
    gl_.Enable(GL_STENCIL_TEST);
    gl_.StencilFunc(GL_EQUAL, 0, 0xFF);
    gl_.StencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    gl_.DrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_INT, nullptr);
    out.draw_calls = 1;
    out.triangles = int(indices_.size() / 3);
    gl_.Disable(GL_STENCIL_TEST);
    gl_.DepthMask(GL_TRUE);
    gl_.Disable(GL_BLEND);
    gl_.Enable(GL_CULL_FACE);
    gl_.BindVertexArray(0);
    return out;
}

}  // namespace dg
