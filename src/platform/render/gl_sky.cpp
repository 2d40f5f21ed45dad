// The sky: drawn at the far plane, so the depth test lets it through only where no shape was
// drawn, and only over the part of the viewport that looks out above a line a little below
// the horizon (the viewport clipped by that line on the CPU, at most a five-cornered fan):
// below it the ground covers the view, and what it leaves is the clear colour, which is the
// horizon's. A software rasteriser pays for every pixel a triangle covers, even those the
// depth test turns away, so the ground half of the view no longer costs a sky. The view ray
// is worked out per vertex (the far-plane point is affine in screen space, so interpolating
// it is exact) and only normalised per pixel; the gradient rises with the square root of the
// ray's height, which keeps a wide band of haze at the horizon, and the sun is a disc with a
// soft glow around it.
#include <cmath>

#include "platform/render/gl_look.h"

namespace dg {

namespace {

const char* kSkyVS = R"(
uniform mat4 u_inv_viewproj;
uniform vec3 u_cam_pos;
uniform vec2 u_corners[5];  // the clipped viewport, normalised device coordinates
out vec3 v_dir;
void main() {
    // a fan: triangle t is corners 0, t + 1, t + 2
    int t = gl_VertexID / 3, k = gl_VertexID - 3 * t;
    vec2 p = u_corners[k == 0 ? 0 : t + k];
    vec4 far_point = u_inv_viewproj * vec4(p, 1.0, 1.0);
    v_dir = far_point.xyz / far_point.w - u_cam_pos;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_sun_color;
uniform vec3 u_sun_dir;  // towards the sun, unit
uniform float u_sun_cos; // cosine of the disc's angular radius
in vec3 v_dir;
out vec4 o_color;
void main() {
    vec3 d = normalize(v_dir);
    vec3 c = mix(u_horizon, u_zenith, sqrt(max(d.y, 0.0)));
    float s = max(dot(d, u_sun_dir), 0.0);
    float s2 = s * s, s4 = s2 * s2, s8 = s4 * s4;
    c += u_sun_color * (0.3 * s8 * s8 + 0.12 * s4);
    float disc = smoothstep(u_sun_cos - 0.00015, u_sun_cos + 0.00015, s);
    o_color = vec4(mix(c, u_sun_color, disc), 1.0);
}
)";

}  // namespace

int sky_outline(const Mat4& inv_viewproj, float cam_y, float far_clip, float* corners) {
    // A viewport point (x, y) seen at the far plane lies at inv * (x, y, 1, 1): its height
    // over `floor` is linear in (x, y) once multiplied by the point's w, whose sign is the
    // same all over the far plane. The floor is a tenth of the far distance below the eye,
    // about six degrees under the horizon straight ahead, so the sun's glow there stays.
    const auto& m = inv_viewproj.m;
    const float floor = cam_y - 0.1f * far_clip;
    const float a = m[0][1] - floor * m[0][3], b = m[1][1] - floor * m[1][3];
    const float c = m[2][1] + m[3][1] - floor * (m[2][3] + m[3][3]);
    const float sign = m[2][3] + m[3][3] < 0 ? -1.0f : 1.0f;  // w at the middle of the view
    auto above = [&](float x, float y) { return sign * (a * x + b * y + c); };
    const float square[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const float* p = square + 2 * i;
        const float* q = square + 2 * ((i + 1) % 4);
        float dp = above(p[0], p[1]), dq = above(q[0], q[1]);
        if (dp >= 0) {
            corners[2 * n] = p[0];
            corners[2 * n + 1] = p[1];
            ++n;
        }
        if ((dp >= 0) != (dq >= 0)) {  // the line crosses this edge
            float t = dp / (dp - dq);
            corners[2 * n] = p[0] + (q[0] - p[0]) * t;
            corners[2 * n + 1] = p[1] + (q[1] - p[1]) * t;
            ++n;
        }
    }
    return n < 3 ? 0 : n;
}

bool GlSkyPass::init(GlProcLoader load, std::string& error) {
    if (!gl_.load(load, error)) return false;
    prog_ = gl_.program(kSkyVS, kSkyFS, error);
    if (!prog_) return false;
    auto loc = [&](const char* n) { return gl_.GetUniformLocation(prog_, n); };
    inv_viewproj_ = loc("u_inv_viewproj");
    cam_pos_ = loc("u_cam_pos");
    zenith_ = loc("u_zenith");
    horizon_ = loc("u_horizon");
    sun_color_ = loc("u_sun_color");
    sun_dir_ = loc("u_sun_dir");
    sun_cos_ = loc("u_sun_cos");
    corners_ = loc("u_corners");
    gl_.GenVertexArrays(1, &vao_);  // a core context draws nothing without one
    return true;
}

void GlSkyPass::release() {
    if (!gl_.DeleteProgram) return;
    if (prog_) gl_.DeleteProgram(prog_);
    if (vao_) gl_.DeleteVertexArrays(1, &vao_);
    prog_ = vao_ = 0;
}

int GlSkyPass::draw(const RenderFrame& f, const RenderCamera& cam, const Mat4& viewproj) {
    const Sky& s = f.sky;
    const Vec3& cam_pos = cam.position;
    Mat4 inv = viewproj.inverse();
    float corners[10];
    const int n = sky_outline(inv, cam_pos.y, cam.far_clip, corners);
    if (n == 0) return 0;  // the view looks down on the ground only
    Vec3 sun = (-f.light.direction).normalized();
    gl_.UseProgram(prog_);
    gl_.UniformMatrix4fv(inv_viewproj_, 1, GL_FALSE, &inv.m[0][0]);
    gl_.Uniform3f(cam_pos_, cam_pos.x, cam_pos.y, cam_pos.z);
    gl_.Uniform3f(zenith_, s.zenith.r, s.zenith.g, s.zenith.b);
    gl_.Uniform3f(horizon_, s.horizon.r, s.horizon.g, s.horizon.b);
    gl_.Uniform3f(sun_color_, s.sun.r, s.sun.g, s.sun.b);
    gl_.Uniform3f(sun_dir_, sun.x, sun.y, sun.z);
    gl_.Uniform1f(sun_cos_, std::cos(s.sun_size * kDeg2Rad));
    gl_.Uniform2fv(corners_, n, corners);
    gl_.DepthMask(GL_FALSE);
    gl_.BindVertexArray(vao_);
    gl_.DrawArrays(GL_TRIANGLES, 0, 3 * (n - 2));
    gl_.DepthMask(GL_TRUE);
    return n - 2;
}

}  // namespace dg
