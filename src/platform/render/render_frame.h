// One frame to draw, as plain data: cameras, meshes, light, fog, particles, trails, debug
// lines and the 2D draw list. Independent of the scene graph: the glue that walks the scene fills a
// RenderFrame, a RenderBackend draws it. Keep one RenderFrame alive and call clear() at the start
// of each frame, so its vectors keep their capacity (no allocation in the steady state).
//
// Conventions: world space is left-handed, y up, z forward, in scene units. Colours are
// linear RGBA 0..1. Screen pixels for the 2D list are top-left with y down (draw2d.h);
// camera viewports are normalised with a bottom-left origin, as engine cameras state them.
//
// Built-in mesh shapes (the object-space sizes follow the usual engine primitives):
//   Box       1 x 1 x 1 cube centred on the origin
//   Sphere    diameter 1, centred
//   Capsule   radius 0.5, height 2 along y (hemisphere centres at y = +-0.5)
//   Cylinder  radius 0.5, height 2 along y (y from -1 to 1), capped
//   Cone      base radius 0.5 at y = -0.5, apex at y = +0.5, capped
//   Plane     10 x 10 in the xz plane facing +y (one-sided)
//   Quad      1 x 1 in the xy plane facing -z, i.e. towards a camera looking along +z
//             (one-sided)
#pragma once

#include <cstdint>
#include <vector>

#include "platform/content/resources.h"
#include "platform/math/math.h"
#include "platform/render/draw2d.h"

namespace dg {

enum class MeshKind : uint8_t { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };
inline constexpr int kMeshKindCount = 7;

/// How a camera prepares its viewport before drawing.
enum class CameraClear : uint8_t {
    Color,      ///< clear colour and depth
    DepthOnly,  ///< keep what earlier cameras drew, clear depth (overlay cameras)
    Nothing     ///< draw over both
};

struct RenderCamera {
    Vec3 position;                     ///< world position; default origin
    Quat rotation;                     ///< world rotation, view looks along +z; default identity
    float fov_y = 60.0f;               ///< vertical field of view, degrees; default 60
    float near_clip = 0.3f;            ///< near plane distance, scene units; default 0.3
    float far_clip = 1000.0f;          ///< far plane distance, scene units; default 1000
    CameraClear clear = CameraClear::Color;  ///< default Color
    Color clear_color{0.19f, 0.30f, 0.47f, 1.0f};  ///< default a hazy blue sky
    float depth = 0.0f;                ///< draw order: lower depth draws first; default 0
    /// Normalised viewport (x, y, width, height), bottom-left origin, 0..1; default full.
    Rect viewport{0, 0, 1, 1};
    /// Bit i set draws meshes of layer i; default all layers.
    uint32_t culling_mask = 0xFFFFFFFFu;
};

struct Material {
    Color color = Color::white();      ///< multiplies the texture; default white
    const Texture* texture = nullptr;  ///< optional, sampled with the mesh's uv; default none
    bool lit = true;                   ///< Lambert + ambient when true, flat colour otherwise
    /// Alpha-blended, drawn after opaque meshes, far to near, without depth writes.
    bool transparent = false;
    /// A faint light on the edges that turn away from the camera, so a figure stands out
    /// from what lies behind it; lit surfaces at RenderQuality::High only. Default false.
    bool rim = false;
};

struct MeshDraw {
    MeshKind mesh = MeshKind::Box;     ///< default Box
    Mat4 world;                        ///< object to world (TRS); default identity
    Material material;
    uint8_t layer = 0;                 ///< 0..31, tested against RenderCamera::culling_mask
};

/// The one directional light. Lit colour = albedo * (ambient + colour * intensity *
/// max(0, dot(normal, -direction))).
struct DirectionalLight {
    Vec3 direction{0.3f, -0.8f, 0.5f}; ///< where the light travels to (need not be unit)
    Color color{1.0f, 0.96f, 0.88f, 1.0f};  ///< default warm white
    float intensity = 1.0f;            ///< default 1; 0 turns the light off
};

/// Linear distance fog on everything 3D (meshes, particles, trails).
struct Fog {
    bool enabled = false;              ///< default off
    Color color{0.55f, 0.6f, 0.65f, 1.0f};  ///< default grey-blue haze
    float start = 50.0f;               ///< distance from the camera where fog begins; default 50
    float end = 300.0f;                ///< distance where fog is complete; default 300
};

/// A camera-facing square billboard with a soft round edge. All particles of a frame are
/// drawn in one call, sorted far to near.
/// The sky behind everything a colour-clearing camera draws: a gradient from the horizon up
/// to the zenith with a sun disc and its glow where the light comes from (-light.direction).
/// The fog colour should be the horizon's, so far shapes melt into the sky. At
/// RenderQuality::Low the gradient is left out and the view is cleared to the horizon colour.
struct Sky {
    bool enabled = false;              ///< default off: cameras clear to their own colour
    Color zenith{0.33f, 0.52f, 0.78f, 1.0f};   ///< straight up; default a clear blue
    Color horizon{0.72f, 0.78f, 0.82f, 1.0f};  ///< at and below the horizon; default haze
    Color sun{1.0f, 0.95f, 0.82f, 1.0f};       ///< the sun disc and its glow
    float sun_size = 2.5f;             ///< angular radius of the disc, degrees; default 2.5
};

/// Shadows cast on the ground along the light: every opaque, lit shape (except planes,
/// quads and shapes wider than a hill's worth, kMaxShadowCasterRadius) is flattened onto
/// the plane y = ground_y and drawn there darkened, each ground pixel at most once. Drawn
/// by colour-clearing cameras only (overlay cameras show no ground), at Medium and High.
struct GroundShadows {
    bool enabled = false;              ///< default off
    float ground_y = 0.0f;             ///< height of the plane shadows fall on; default 0
    float strength = 0.4f;             ///< share of the light a shadow takes away, 0..1
};
inline constexpr float kMaxShadowCasterRadius = 12.0f;

struct Particle {
    Vec3 position;                     ///< world centre
    float size = 1.0f;                 ///< edge length, scene units; default 1
    Color color = Color::white();      ///< alpha fades it; default white
    /// Adds light instead of covering (muzzle flashes, sparks); default false (smoke).
    bool additive = false;
};

/// One point of a trail polyline; width and colour are interpolated between points, so a
/// trail fades by giving its older points a smaller width or alpha.
struct TrailPoint {
    Vec3 position;                     ///< world position
    float width = 0.1f;                ///< ribbon width at this point, scene units; default 0.1
    Color color = Color::white();      ///< default white
};

/// A trail: points[first .. first + count) of RenderFrame::trail_points, oldest first.
/// Drawn as a camera-facing ribbon; all trails of a frame in one call.
struct TrailDraw {
    uint32_t first = 0;
    uint32_t count = 0;                ///< fewer than 2 points draws nothing
    bool additive = false;             ///< see Particle::additive; default false
};

/// A line segment in world space, drawn over the scene of every camera (no depth test, no
/// fog, no light): the debug drawing of colliders and rays (debug/debug_draw.h).
struct DebugLine {
    Vec3 from;
    Vec3 to;
    Color color = Color::white();
};

struct RenderFrame {
    int width = 1280;                  ///< screen width, pixels; default 1280
    int height = 720;                  ///< screen height, pixels; default 720
    std::vector<RenderCamera> cameras; ///< any order; drawn by depth (stable for ties)
    std::vector<MeshDraw> meshes;      ///< visible renderers only (hidden: not submitted)
    DirectionalLight light;
    Color ambient{0.35f, 0.37f, 0.42f, 1.0f};  ///< added to every lit surface
    Fog fog;
    Sky sky;
    GroundShadows shadows;
    /// How much shapes darken where they meet the ground (contact shading): lit shapes other
    /// than planes and quads lose up to `contact_shade` of their light from `shadows.ground_y`
    /// up to `contact_height` above it. 0 turns it off (default). Medium and High only.
    float contact_shade = 0.0f;
    float contact_height = 0.8f;       ///< scene units; default 0.8
    std::vector<Particle> particles;
    std::vector<TrailPoint> trail_points;
    std::vector<TrailDraw> trails;
    /// Drawn after all cameras over the whole screen, in order (GUI on top of retained UI
    /// is the glue's choice of order).
    DrawList2D draw2d;
    /// Empty unless debug drawing is on.
    std::vector<DebugLine> debug_lines;

    /// Empties every list (keeping capacity) and resets light, ambient, fog, sky and shadows.
    void clear();
    /// Appends a trail made of `points` (oldest first).
    void add_trail(const TrailPoint* points, uint32_t count, bool additive = false);
};

inline void RenderFrame::clear() {
    cameras.clear();
    meshes.clear();
    light = {};
    ambient = {0.35f, 0.37f, 0.42f, 1.0f};
    fog = {};
    sky = {};
    shadows = {};
    contact_shade = 0.0f;
    contact_height = 0.8f;
    particles.clear();
    trail_points.clear();
    trails.clear();
    draw2d.clear();
    debug_lines.clear();
}

inline void RenderFrame::add_trail(const TrailPoint* points, uint32_t count, bool additive) {
    TrailDraw t;
    t.first = uint32_t(trail_points.size());
    t.count = count;
    t.additive = additive;
    trail_points.insert(trail_points.end(), points, points + count);
    trails.push_back(t);
}

}  // namespace dg
