/*
 * Turns a camera's fields and its object's transform into projections, rays and the renderer's
 * per-frame record, and picks the main camera. Screen-space calls convert with pixel_rect() and
 * leave the perspective to the viewport calls. Those share half_extent_at_unit(), which keeps
 * world-to-viewport and viewport-to-world inverse to each other. No result is kept between calls,
 * so a changed field or screen size counts from the next one.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/loop/world.h"

namespace dg {

namespace {

constexpr float kMinDepth = 1e-6f;

// Half extents of the view at distance 1 along forward.
Vec2 half_extent_at_unit(const Camera& c) {
    // Half the vertical angle gives the half height: 60 degrees gives tan 30 = 0.577, and an
    // aspect of 2 makes the half width 1.155.
    float ty = std::tan(c.fieldOfView * kDeg2Rad * 0.5f);
    return {ty * c.aspect(), ty};
}

}  // namespace

void Camera::fields(FieldVisitor& v) {
    DG_FIELD(v, fieldOfView);
    DG_FIELD(v, nearClipPlane);
    DG_FIELD(v, farClipPlane);
    DG_FIELD(v, depth);
    DG_FIELD(v, clearFlags);
    DG_FIELD(v, backgroundColor);
    DG_FIELD(v, rect);
    DG_FIELD(v, cullingMask);
}

Rect Camera::pixel_rect() const {
    float w = float(world().screen_width());
    float h = float(world().screen_height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    Rect p = pixel_rect();
    if (p.width <= 0 || p.height <= 0) return 1.0f;
    return p.width / p.height;
}

Mat4 Camera::view_matrix() const {
    const Transform& t = transform();
    return Mat4::view(t.position(), t.rotation());
}

Mat4 Camera::projection_matrix() const {
    return Mat4::perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Ray Camera::viewport_point_to_ray(Vec2 vp) const {
    const Transform& t = transform();
    Vec2 he = half_extent_at_unit(*this);
    // The point on the plane one unit ahead, in view space.
    Vec3 d{(vp.x * 2 - 1) * he.x, (vp.y * 2 - 1) * he.y, 1.0f};
    Quat r = t.rotation();
    Ray ray;
    // d still has z = 1 here, so scaling it by nearClipPlane lands on the near plane for
    // off-centre rays too; normalising first would pull those short of it.
    ray.origin = t.position() + r * (d * nearClipPlane);
    ray.direction = (r * d).normalized();
    return ray;
}

Ray Camera::screen_point_to_ray(Vec2 sp) const {
    Rect p = pixel_rect();
    Vec2 vp{p.width > 0 ? (sp.x - p.x) / p.width : 0.5f,
            p.height > 0 ? (sp.y - p.y) / p.height : 0.5f};
    return viewport_point_to_ray(vp);
}

Vec3 Camera::world_to_viewport_point(Vec3 wp) const {
    const Transform& t = transform();
    // For a unit rotation the conjugate is the inverse, so this takes the offset from world into
    // view space.
    Vec3 v = t.rotation().conjugate() * (wp - t.position());
    float z = v.z;
    // A point in the camera's own plane has no projection; keep the numbers finite.
    float zd = std::fabs(z) < kMinDepth ? (z < 0 ? -kMinDepth : kMinDepth) : z;
    Vec2 he = half_extent_at_unit(*this);
    float nx = v.x / (zd * he.x);
    float ny = v.y / (zd * he.y);
    // z goes out unclamped, so a caller's z > 0 test sees the true side.
    return {(nx + 1) * 0.5f, (ny + 1) * 0.5f, z};
}

Vec3 Camera::world_to_screen_point(Vec3 wp) const {
    Vec3 vp = world_to_viewport_point(wp);
    Rect p = pixel_rect();
    return {p.x + vp.x * p.width, p.y + vp.y * p.height, vp.z};
}

Vec3 Camera::viewport_to_world_point(Vec3 vp) const {
    const Transform& t = transform();
    Vec2 he = half_extent_at_unit(*this);
    // vp.z scales the offsets: with half extents of 1, (0.75, 0.5, 10) becomes d = (5, 0, 10).
    Vec3 d{(vp.x * 2 - 1) * he.x * vp.z, (vp.y * 2 - 1) * he.y * vp.z, vp.z};
    return t.position() + t.rotation() * d;
}

RenderCamera Camera::render_camera() const {
    const Transform& t = transform();
    RenderCamera rc;
    rc.position = t.position();
    // Multiplied on the right, the kick turns about the camera's own axes, not the world's.
    rc.rotation = t.rotation() * view_kick_;
    rc.fov_y = fieldOfView;
    rc.near_clip = nearClipPlane;
    rc.far_clip = farClipPlane;
    rc.clear = clearFlags;
    rc.clear_color = backgroundColor;
    rc.depth = depth;
    rc.viewport = rect;
    rc.culling_mask = uint32_t(cullingMask);
    return rc;
}

Camera* main_camera(World& w) {
    // Cameras are few: look at each and keep the first in scene order.
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    auto earlier = [&](Camera* a, Camera* b) {
        // A null b loses to any camera, so the first candidate is taken without comparing ids.
        return !b || w.before_in_scene_order(a->object().id(), b->object().id());
    };
    for (Component* c : w.components_of_type(Camera::kTypeName)) {
        auto* cam = static_cast<Camera*>(c);
        SceneObject& o = cam->object();
        if (!cam->enabled() || o.is_template() || !o.active_in_hierarchy()) continue;
        if (earlier(cam, first)) first = cam;
        if (o.compare_tag("MainCamera") && earlier(cam, tagged)) tagged = cam;
    }
    return tagged ? tagged : first;
}

void register_camera_component(World& w) { w.registry().add<Camera>(); }

}  // namespace dg
