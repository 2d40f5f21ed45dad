// The render glue: turns what the scene holds into one RenderFrame.
//
// Cameras: every enabled Camera on an active object (drawn by depth). Meshes: every visible
// MeshRenderer with its object's world transform. Particles and trails: every live particle
// of active ParticleSystems and every visible TrailRenderer. Light, fog, sky, ground shadows
// and contact shading: the first enabled Lighting component, else the defaults of RenderFrame. 2D: the GUI system's draw
// list of the frame (retained UI first, immediate-mode GUI on top). Everything is in scene
// order. The sources are gathered through the scene's component index by type and kept
// (by the "scene render" system that register_render_components adds) until a component of
// those types comes or goes or an object moves in the hierarchy; a frame only filters them.
//
// Level of detail: at RenderQuality::Low an emitter that throws its particles out in bursts
// (at least kLowBurst at once, sprayed: a spread above 0) hands over every other one, picked
// by its sideways velocity, which stays as it is for the particle's whole life, so none
// blinks in and out. Each one kept stands for two: a covering one covers as two over each
// other would (alpha a becomes a(2 - a)), an additive one adds the light of two. The impact
// clouds and sparks are most of a busy frame's blended pixels and particle set-ups (a
// software rasteriser pays each particle's set-up), and at low that is half. Streams (the
// gun's flash and smoke: a few particles at a time, close to the eye) are drawn whole. The
// emitters themselves run as at any quality: nothing the game state holds changes.
#pragma once

#include "platform/render/render_frame.h"
#include "platform/render/renderer.h"
#include "platform/scene/component.h"

namespace dg {

class World;

/// Scene lighting as content sets it (content name "Lighting").
class Lighting : public Component {
    DG_COMPONENT(Lighting, "Lighting")
public:
    Vec3 direction{0.3f, -0.8f, 0.5f};   ///< where the sunlight travels to
    Color color{1.0f, 0.96f, 0.88f, 1.0f};
    float intensity = 1.0f;
    Color ambient{0.35f, 0.37f, 0.42f, 1.0f};
    bool fog = false;
    Color fogColor{0.55f, 0.6f, 0.65f, 1.0f};
    float fogStart = 50.0f;
    float fogEnd = 300.0f;
    /// The sky, ground shadows and contact shading of render_frame.h (Sky, GroundShadows,
    /// RenderFrame::contact_shade); all off by default.
    bool sky = false;
    Color skyZenith{0.33f, 0.52f, 0.78f, 1.0f};
    Color skyHorizon{0.72f, 0.78f, 0.82f, 1.0f};
    Color sunColor{1.0f, 0.95f, 0.82f, 1.0f};
    float sunSize = 2.5f;                ///< degrees
    bool shadows = false;
    float shadowHeight = 0.0f;           ///< the ground plane shadows fall on
    float shadowStrength = 0.4f;
    float contactShade = 0.0f;
    float contactHeight = 0.8f;
    void fields(FieldVisitor& v) override;
};

/// Fills `frame` (after clearing it) from the World's scene, with the detail of `quality`.
void build_render_frame(World& w, RenderFrame& frame, RenderQuality quality = RenderQuality::High);

class ParticleSystem;
/// The least burst of an emitter whose particles are thinned out at RenderQuality::Low.
inline constexpr int kLowBurst = 4;
/// Appends `ps`'s live particles in render form as build_render_frame does at `quality`.
void append_particles_at(const ParticleSystem& ps, RenderQuality quality, std::vector<Particle>& out);

/// Registers "Lighting".
void register_render_components(World& w);

}  // namespace dg
