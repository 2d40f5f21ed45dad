// Debug drawing: the physics shapes and the game's rays as lines over the scene, for the
// developer who wants to see why a shot missed or a soldier could not hurt the helicopter.
//
// What is drawn
// - Colliders: every collider taking part in the simulation (enabled, on an active object),
//   in its world pose exactly as the physics world builds it (centre and sizes scaled by
//   the object's lossy scale, turned by its world rotation): a box as its 12 edges, a
//   sphere as three great circles, a capsule as its two end rings, four side lines and the
//   arcs of its caps. Solid colliders are kColliderColor, triggers kTriggerColor.
// - Rays: the rays the game reported this frame through debug_ray() (the gun station's aim
//   ray, the soldiers' damage rays): from the origin to the hit point with a small cross
//   there in kRayHitColor, or to the ray's length in kRayMissColor (an unlimited ray is
//   drawn kUnlimitedRayLength long, the far plane of the level's cameras).
//
// Off by default, and then nothing of it runs: the system exists only once something turns
// it on (the --debug-draw flag, or F3 in the window), and debug_ray() costs a lookup among
// the World's systems. It reads the scene and never changes it, so a run plays, records and
// replays the same with it on or off.
//
// Frame: rays are kept with the frame they were cast in; the system's gui hook (the last
// pass of a frame) rebuilds the frame's lines from the colliders and that frame's rays.
// Its draw hook appends them to every RenderFrame built from the scene, and the GL backend
// draws them after each camera's scene, without depth test. Report section:
//   "debugDraw": {"enabled", "colliders", "rays", "lines", "frames"}
// with the counts of the last frame built and the number of frames built while on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/loop/system.h"
#include "platform/math/math.h"
#include "platform/physics/physics.h"
#include "platform/render/render_frame.h"

namespace dg {

inline constexpr Color kColliderColor{0.25f, 1.0f, 0.35f, 1.0f};  ///< green
inline constexpr Color kTriggerColor{1.0f, 0.85f, 0.2f, 1.0f};    ///< amber
inline constexpr Color kRayHitColor{1.0f, 0.2f, 0.15f, 1.0f};     ///< red
inline constexpr Color kRayMissColor{0.45f, 0.8f, 1.0f, 1.0f};    ///< light blue
/// Length an unlimited ray is drawn with, scene units.
inline constexpr float kUnlimitedRayLength = 400.0f;
/// Segments of a full circle of a sphere or capsule.
inline constexpr int kDebugCircleSegments = 24;

class DebugDraw final : public System {
public:
    const char* name() const override { return "debug draw"; }

    bool enabled() const { return enabled_; }
    /// Off: the lines are dropped at once and no rays are kept.
    void set_enabled(bool on);
    void toggle() { set_enabled(!enabled_); }

    /// Keeps a ray cast in frame `frame` (a later frame's first ray drops the older ones).
    /// `hit` says where it met a collider; a default RayHit is a miss.
    void add_ray(uint64_t frame, Vec3 origin, Vec3 dir, float max_distance, const RayHit& hit);

    /// Rebuilds the lines of this frame (when on).
    void gui(World& w) override;
    void scene_unloaded(World& w) override;
    void report(World& w, nlohmann::json& out) override;

    /// Appends lines() to frame.debug_lines.
    void draw(World& w, RenderFrame& frame) override;

    /// The lines of the last frame built (empty when off).
    const std::vector<DebugLine>& lines() const { return lines_; }
    size_t collider_count() const { return colliders_; }
    size_t ray_count() const { return rays_drawn_; }

private:
    struct Ray {
        Vec3 origin, dir;
        float max_distance;
        bool hit;
        Vec3 point;
    };
    void add_collider(const Collider& c);
    void add_ray_lines(const Ray& r);

    bool enabled_ = false;
    uint64_t ray_frame_ = 0;
    std::vector<Ray> rays_;
    std::vector<DebugLine> lines_;
    size_t colliders_ = 0;
    size_t rays_drawn_ = 0;
    uint64_t frames_built_ = 0;
};

/// The World's debug drawing, added (off) on first use.
DebugDraw& use_debug_draw(World& w);

/// Reports a ray the game has cast (origin, direction as given to the ray cast, its length
/// limit, and the result) for debug drawing; nothing unless debug drawing is on.
void debug_ray(World& w, Vec3 origin, Vec3 dir, const RayHit& hit,
               float max_distance = kInfinity);

}  // namespace dg
