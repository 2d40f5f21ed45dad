// The sky: one triangle over the whole viewport at the far plane, so the depth test lets it
// through only where no shape was drawn. The view ray is worked out per vertex (the far-plane
// point is affine in screen space, so interpolating it is exact) and only normalised per
// pixel; the gradient rises with the square root of the ray's height, which keeps a wide
// band of haze at the horizon, and the sun is a disc with a soft glow around it.
#include <cmath>

#include "platform/render/gl_look.h"

namespace dg {

namespace {

const char* kSkyVS = R"(
uniform mat4 u_inv_viewproj;
uniform vec3 u_cam_pos;
out vec3 v_dir;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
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
    gl_.GenVertexArrays(1, &vao_);  // a core context draws nothing without one
    return true;
}

void GlSkyPass::release() {
    if (!gl_.DeleteProgram) return;
    if (prog_) gl_.DeleteProgram(prog_);
    if (vao_) gl_.DeleteVertexArrays(1, &vao_);
    prog_ = vao_ = 0;
}

void GlSkyPass::draw(const RenderFrame& f, const Vec3& cam_pos, const Mat4& viewproj) {
    const Sky& s = f.sky;
    Mat4 inv = viewproj.inverse();
    Vec3 sun = (-f.light.direction).normalized();
    gl_.UseProgram(prog_);
    gl_.UniformMatrix4fv(inv_viewproj_, 1, GL_FALSE, &inv.m[0][0]);
    gl_.Uniform3f(cam_pos_, cam_pos.x, cam_pos.y, cam_pos.z);
    gl_.Uniform3f(zenith_, s.zenith.r, s.zenith.g, s.zenith.b);
    gl_.Uniform3f(horizon_, s.horizon.r, s.horizon.g, s.horizon.b);
    gl_.Uniform3f(sun_color_, s.sun.r, s.sun.g, s.sun.b);
    gl_.Uniform3f(sun_dir_, sun.x, sun.y, sun.z);
    gl_.Uniform1f(sun_cos_, std::cos(s.sun_size * kDeg2Rad));
    gl_.DepthMask(GL_FALSE);
    gl_.BindVertexArray(vao_);
    gl_.DrawArrays(GL_TRIANGLES, 0, 3);
    gl_.DepthMask(GL_TRUE);
}

}  // namespace dg
