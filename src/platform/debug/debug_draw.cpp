/*
 * Turns colliders and reported rays into a flat list of coloured line segments in world space.
 * debug_ray passes rays to add_ray during a frame, gui rebuilds lines_ from the colliders and
 * those rays, and draw copies lines_ into a render frame. So gui has to run after the rays are
 * cast and before draw for the picture to be current. The enabled_ flag gates add_ray and gui,
 * while draw copies whatever lines_ holds, which is why switching off also empties it.
 */
#include "platform/debug/debug_draw.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/loop/world.h"

namespace dg {

namespace {

Vec3 abs3(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

/// A shape's frame in the world: its centre and its three axes (unit, world).
struct ShapeFrame {
    Vec3 centre;
    Vec3 axis[3];
};

/// Where the physics world puts a collider: the object's world pose with the collider's
/// centre scaled by the object's scale.
ShapeFrame frame_of(const Collider& c, Vec3& world_scale) {
    const Transform& t = c.object().transform();
    const Quat rot = t.rotation();
    world_scale = t.lossy_scale();
    ShapeFrame f;
    // The offset is scaled first and turned second, since scale applies along the object's own
    // axes. With scale 2 and a half turn about z, a centre of (0, 1, 0) lands 2 below the
    // position.
    f.centre = t.position() + rot * scale(world_scale, c.center);
    f.axis[0] = rot * Vec3::right();
    f.axis[1] = rot * Vec3::up();
    f.axis[2] = rot * Vec3::forward();
    return f;
}

void line(std::vector<DebugLine>& out, Vec3 a, Vec3 b, Color c) { out.push_back({a, b, c}); }

/// An arc of radius r around `centre` in the plane of unit axes u, v, from angle a0 to a1
/// (radians), in `segments` pieces.
void arc(std::vector<DebugLine>& out, Vec3 centre, Vec3 u, Vec3 v, float r, float a0, float a1,
         int segments, Color c) {
    // Each piece starts where the last one ended. A full circle in 24 segments advances 15 degrees
    // per line.
    Vec3 prev = centre + u * (r * std::cos(a0)) + v * (r * std::sin(a0));
    for (int i = 1; i <= segments; ++i) {
        float a = a0 + (a1 - a0) * float(i) / float(segments);
        Vec3 p = centre + u * (r * std::cos(a)) + v * (r * std::sin(a));
        line(out, prev, p, c);
        prev = p;
    }
}

void wire_box(std::vector<DebugLine>& out, const ShapeFrame& f, Vec3 half, Color c) {
    Vec3 corner[8];
    // The index bits choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
    // therefore +x, -y, +z.
    for (int i = 0; i < 8; ++i)
        corner[i] = f.centre + f.axis[0] * ((i & 1) ? half.x : -half.x) +
                    f.axis[1] * ((i & 2) ? half.y : -half.y) +
                    f.axis[2] * ((i & 4) ? half.z : -half.z);
    // Each corner links to those that differ by one more set bit, so an edge is drawn from its
    // lower end alone: 8 * 3 / 2 = 12 lines.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) line(out, corner[i], corner[i | bit], c);
}

void wire_sphere(std::vector<DebugLine>& out, const ShapeFrame& f, float r, Color c) {
    const int n = kDebugCircleSegments;
    arc(out, f.centre, f.axis[0], f.axis[1], r, 0, 2 * kPi, n, c);
    arc(out, f.centre, f.axis[1], f.axis[2], r, 0, 2 * kPi, n, c);
    arc(out, f.centre, f.axis[2], f.axis[0], r, 0, 2 * kPi, n, c);
}

/// A capsule along axis `d` of the frame: cylinder half length `half`, radius r.
void wire_capsule(std::vector<DebugLine>& out, const ShapeFrame& f, int d, float r, float half,
                  Color c) {
    const int n = kDebugCircleSegments;
    // The other two axes follow cyclically: for d = 1 the capsule runs along up, with u forward
    // and v right.
    const Vec3 along = f.axis[d], u = f.axis[(d + 1) % 3], v = f.axis[(d + 2) % 3];
    const Vec3 top = f.centre + along * half, bottom = f.centre - along * half;
    arc(out, top, u, v, r, 0, 2 * kPi, n, c);
    arc(out, bottom, u, v, r, 0, 2 * kPi, n, c);
    for (Vec3 side : {u, -u, v, -v}) line(out, bottom + side * r, top + side * r, c);
    // The caps: half circles over each end, in the two planes through the axis.
    for (Vec3 across : {u, v}) {
        // From 0 to pi the arc starts on one side of the ring, passes over the tip and ends on the
        // opposite side. Half the segments keep the same 15 degree step.
        arc(out, top, across, along, r, 0, kPi, n / 2, c);
        arc(out, bottom, across, -along, r, 0, kPi, n / 2, c);
    }
}

}  // namespace

void DebugDraw::set_enabled(bool on) {
    enabled_ = on;
    if (on) return;
    // Emptying both lists leaves draw nothing to append. frames_built_ is kept as a running total.
    rays_.clear();
    lines_.clear();
    colliders_ = rays_drawn_ = 0;
}

void DebugDraw::add_ray(uint64_t frame, Vec3 origin, Vec3 dir, float max_distance,
                        const RayHit& hit) {
    if (!enabled_) return;
    if (frame != ray_frame_) {
        rays_.clear();
        ray_frame_ = frame;
    }
    rays_.push_back({origin, dir, max_distance, bool(hit), hit.point});
}

void DebugDraw::add_collider(const Collider& c) {
    Vec3 world_scale;
    const ShapeFrame f = frame_of(c, world_scale);
    // A mirrored object has negative scale, which must not turn into negative sizes.
    const Vec3 s = abs3(world_scale);
    const Color color = c.isTrigger ? kTriggerColor : kColliderColor;
    switch (c.shape()) {
    case Collider::Shape::Box: {
        // Half extents have a floor of 1e-4, so a flat box still has some thickness.
        Vec3 h = abs3(scale(static_cast<const BoxCollider&>(c).size, s)) * 0.5f;
        wire_box(lines_, f, {std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)},
                 color);
        break;
    }
    case Collider::Shape::Sphere: {
        // A sphere stays round under uneven scale by taking the largest factor: radius 0.5 with
        // scale (1, 3, 2) gives 1.5.
        float r = std::fabs(static_cast<const SphereCollider&>(c).radius) * std::max({s.x, s.y, s.z});
        wire_sphere(lines_, f, std::max(r, 1e-4f), color);
        break;
    }
    case Collider::Shape::Capsule: {
        const auto& cc = static_cast<const CapsuleCollider&>(c);
        // direction indexes the three frame axes, so values outside 0 to 2 are pulled into range.
        const int d = std::clamp(cc.direction, 0, 2);
        const float axis = d == 0 ? s.x : d == 1 ? s.y : s.z;
        const float cross_scale = d == 0 ? std::max(s.y, s.z)
                                  : d == 1 ? std::max(s.x, s.z)
                                           : std::max(s.x, s.y);
        const float r = std::max(std::fabs(cc.radius) * cross_scale, 1e-4f);
        // The height includes both caps and is at least one diameter. Height 2 with radius 0.5
        // leaves a half length of 0.5; height 0.6 is raised to 1 and leaves 0, which is a sphere.
        const float total = std::max(std::fabs(cc.height) * axis, 2 * r);
        wire_capsule(lines_, f, d, r, total * 0.5f - r, color);
        break;
    }
    }
}

void DebugDraw::add_ray_lines(const Ray& r) {
    const Vec3 dir = r.dir.normalized();
    if (!r.hit) {
        // An infinite length would give end points that are not finite numbers.
        const float len = std::isfinite(r.max_distance) ? r.max_distance : kUnlimitedRayLength;
        line(lines_, r.origin, r.origin + dir * len, kRayMissColor);
        return;
    }
    line(lines_, r.origin, r.point, kRayHitColor);
    // A cross at the hit: the aim ray, seen down its own length, shows as this cross.
    const float arm = std::max(0.15f, 0.01f * (r.point - r.origin).length());
    for (Vec3 axis : {Vec3::right(), Vec3::up(), Vec3::forward()})
        line(lines_, r.point - axis * arm, r.point + axis * arm, kRayHitColor);
}

void DebugDraw::gui(World& w) {
    if (!enabled_) return;
    lines_.clear();
    colliders_ = rays_drawn_ = 0;
    // The cast below relies on these names standing for Collider types; add_collider needs a case
    // for each shape listed here.
    for (const char* type : {"BoxCollider", "SphereCollider", "CapsuleCollider"})
        for (const Component* comp : w.components_of_type(type)) {
            const auto* c = static_cast<const Collider*>(comp);
            if (!c->in_world()) continue;
            add_collider(*c);
            ++colliders_;
        }
    // Rays are dropped when a newer one arrives, so after a frame without rays the list still
    // holds old ones. The frame test keeps them off the screen and the count at 0.
    if (ray_frame_ == w.frame_count()) {
        for (const Ray& r : rays_) add_ray_lines(r);
        rays_drawn_ = rays_.size();
    }
    ++frames_built_;
}

void DebugDraw::scene_unloaded(World&) {
    rays_.clear();
    lines_.clear();
}

void DebugDraw::report(World&, nlohmann::json& out) {
    out["debugDraw"] = {{"enabled", enabled_},
                        {"colliders", colliders_},
                        {"rays", rays_drawn_},
                        {"lines", lines_.size()},
                        {"frames", frames_built_}};
}

void DebugDraw::draw(World&, RenderFrame& frame) {
    frame.debug_lines.insert(frame.debug_lines.end(), lines_.begin(), lines_.end());
}

DebugDraw& use_debug_draw(World& w) {
    if (DebugDraw* d = w.system<DebugDraw>()) return *d;
    return *w.add_system(std::make_unique<DebugDraw>());
}

void debug_ray(World& w, Vec3 origin, Vec3 dir, const RayHit& hit, float max_distance) {
    // This looks the system up without creating it, so reporting a ray does not switch debug
    // drawing on.
    if (DebugDraw* d = w.system<DebugDraw>(); d && d->enabled())
        d->add_ray(w.frame_count(), origin, dir, max_distance, hit);
}

}  // namespace dg
