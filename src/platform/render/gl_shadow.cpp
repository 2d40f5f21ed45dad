// Ground shadows as planar projections: each caster's corners are slid along the light onto
// the plane y = ground_y on the CPU and all shadows go out in one plain draw, in a translucent
// black that takes away GroundShadows::strength of what lies there. (One draw rather than
// instancing: the browser's software rasteriser runs every instance as a draw of its own.)
// Every caster is convex (boxes, spheres, capsules, cylinders, cones), so its shadow is the
// convex hull of its flattened corners: that outline goes out as a fan, and each shadowed
// pixel is rasterised once per caster instead of once per face that lands on it (a
// flattened box alone covers its shadow three times over).
// The stencil buffer, cleared with depth by the camera, lets each pixel be darkened once,
// so overlapping shadows do not stack; the depth test hides a shadow behind whatever stands
// in front of it. Round shapes use their coarsest level of detail, with each position once
// (a shadow has no normals). Fog fades shadows as it fades the ground. A caster's outline
// is kept from frame to frame while its matrix, the light and the ground stay the same (the
// camp stands still), so only moving shapes are flattened again.
#include <algorithm>
#include <cmath>
#include <cstring>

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

float shape_radius(const MeshDraw& d) {
    float s = 0;
    for (int c = 0; c < 3; ++c)
        s = std::max(s, d.world.m[c][0] * d.world.m[c][0] + d.world.m[c][1] * d.world.m[c][1] +
                            d.world.m[c][2] * d.world.m[c][2]);
    return kShapeBoundingRadius[int(d.mesh)] * std::sqrt(s);
}

/// Below this the sun is too low for a shadow to stay on the ground in view.
constexpr float kMinSunHeight = 0.08f;

float turn(const float* o, const float* a, const float* b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

}  // namespace

size_t convex_hull_2d(float* xz, size_t n) {
    // Andrew's monotone chain over (x, z) pairs, in place: sorted by x then z, the lower
    // chain and then the upper one pushed onto the front of the same array. The points are
    // few (a shape's corners), so a plain insertion sort is the quickest.
    n = std::min(n, kMaxHullPoints);
    for (size_t i = 1; i < n; ++i)
        for (size_t j = i; j > 0 && (xz[2 * j - 2] > xz[2 * j] ||
                                     (xz[2 * j - 2] == xz[2 * j] && xz[2 * j - 1] > xz[2 * j + 1]));
             --j) {
            std::swap(xz[2 * j - 2], xz[2 * j]);
            std::swap(xz[2 * j - 1], xz[2 * j + 1]);
        }
    if (n < 3) return n;
    // The hull can hold every point plus the closing one, so it is built in a copy.
    float hull[2 * (kMaxHullPoints + 1)];
    size_t k = 0;
    auto push = [&](size_t i, size_t floor) {
        while (k >= floor + 2 && turn(&hull[2 * (k - 2)], &hull[2 * (k - 1)], &xz[2 * i]) <= 0) --k;
        hull[2 * k] = xz[2 * i];
        hull[2 * k + 1] = xz[2 * i + 1];
        ++k;
    };
    for (size_t i = 0; i < n; ++i) push(i, 0);
    const size_t lower = k - 1;
    for (size_t i = n - 1; i-- > 0;) push(i, lower);
    --k;  // the last point pushed is the first again
    std::copy(hull, hull + 2 * k, xz);
    return k;
}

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
        // the mesh repeats a corner once per face it bounds: keep each position once
        std::vector<Vec3>& corners = corners_[k];
        for (const MeshVertex& v : m.vertices) {
            const Vec3& p = v.position;
            if (std::none_of(corners.begin(), corners.end(),
                             [&](const Vec3& q) { return (q - p).length_squared() < 1e-10f; }))
                corners.push_back(p);
        }
        if (corners.size() > kMaxHullPoints) corners.resize(kMaxHullPoints);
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
    if (outlines_.size() < f.meshes.size()) outlines_.resize(f.meshes.size());
    for (size_t mi = 0; mi < f.meshes.size(); ++mi) {
        const MeshDraw& d = f.meshes[mi];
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

        // The outline stays while the caster, the light and the ground do (the camp's
        // buildings and props stand still): kept per place in the frame's mesh list.
        Outline& o = outlines_[mi];
        const OutlineKey key{uint32_t(d.mesh), {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1],
                                      m[2][2], m[3][0], m[3][1], m[3][2]},
                             slide_x, slide_z, gs.ground_y};
        if (!o.valid || std::memcmp(&o.key, &key, sizeof key) != 0) {
            o.key = key;
            o.valid = true;
            const std::vector<Vec3>& corners = corners_[int(d.mesh)];
            float xz[2 * kMaxHullPoints];
            size_t n = 0;
            for (const Vec3& p : corners) {
                float x = m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0];
                float y = m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1];
                float z = m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2];
                float up = y - gs.ground_y;
                xz[2 * n] = x + up * slide_x;
                xz[2 * n + 1] = z + up * slide_z;
                ++n;
            }
            n = convex_hull_2d(xz, n);
            o.xz.assign(xz, xz + 2 * n);
        }
        const size_t n = o.xz.size() / 2;
        if (n < 3) continue;  // seen edge-on along the light: no area
        const auto base = uint32_t(points_.size() / 2);
        points_.insert(points_.end(), o.xz.begin(), o.xz.end());
        for (uint32_t i = 1; i + 1 < n; ++i) indices_.insert(indices_.end(), {base, base + i, base + i + 1});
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
    // black over the ground: only what lies there is scaled, nothing is added
    gl_.BlendFuncSeparate(GL_ZERO, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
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
