// What the scene shows: mesh renderers with a visible flag, particle systems and trails.
//
// These components hold state only; the render glue walks the scene each frame and turns
// visible MeshRenderers, live particles and trail points into a RenderFrame
// (render/render_frame.h). The AnimationSystem (anim.h) simulates particles and records
// trail points in the animation step, by scaled frame time, so time scale 0 freezes them.
//
// A renderer is visible when its component is enabled and its object is active: the
// component's enabled flag is the visible flag (content: "enabled": false starts hidden;
// game code: set_visible(false) hides a muzzle flash).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/random.h"
#include "platform/render/render_frame.h"
#include "platform/scene/component.h"

namespace dg {

/// Base of everything drawn from a scene object.
class Renderer : public Component {
public:
    /// Enabled and on an active object.
    bool visible() const { return is_active_and_enabled(); }
    /// Shows or hides it (the component's enabled flag).
    void set_visible(bool on) { set_enabled(on); }
};

/// A built-in mesh drawn with the object's world transform (content name "MeshRenderer").
class MeshRenderer final : public Renderer {
    DG_COMPONENT(MeshRenderer, "MeshRenderer")
public:
    /// "Box" (default), "Sphere", "Capsule", "Cylinder", "Cone", "Plane" or "Quad"
    /// (shapes as render_frame.h describes them). An unknown name draws a Box and is
    /// reported once in the log when the component wakes.
    std::string mesh = "Box";
    Color color = Color::white();  ///< multiplies the texture; default white
    TextureRef texture;            ///< optional; default none
    bool lit = true;               ///< default true: lit by the scene light
    bool transparent = false;      ///< default false: alpha-blended when true
    int layer = 0;                 ///< render layer 0..31 (camera culling masks); default 0
    bool rim = false;              ///< edge light at High quality (Material::rim); default false

    void fields(FieldVisitor& v) override;
    void awake() override;

    MeshKind mesh_kind() const;
    Material material() const;
};

/// Parses a mesh name; false when unknown.
bool mesh_kind_from_name(std::string_view name, MeshKind& out);

/// One simulated particle, in world space. Its size and colour follow from its age
/// (ParticleSystem::size_of, color_of), worked out only when it is drawn.
struct LiveParticle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;       ///< seconds since emission
    float lifetime = 1;  ///< seconds it lives
};

/// A particle emitter (content name "ParticleSystem"). Particles leave the object's world
/// position along its forward axis, spread within `spreadAngle`, fall with `gravity`, and
/// change size and colour from start to end over their lifetime. They live in world space:
/// moving the emitter does not drag the ones already out.
///
/// play() starts an emission cycle of `duration` seconds: `burstCount` particles at once,
/// then `emissionRate` per second; a looping system starts a new cycle (with its burst)
/// each time one ends. stop() ends the emission; the particles out there live on.
/// Deactivating the object stops it and clears its particles.
class ParticleSystem final : public Component {
    DG_COMPONENT(ParticleSystem, "ParticleSystem")
public:
    float duration = 1;            ///< seconds of one emission cycle; default 1
    bool looping = false;          ///< default false: one cycle per play()
    bool playOnAwake = false;      ///< default false: play() each time it becomes enabled
    float emissionRate = 10;       ///< particles per second during a cycle; default 10
    int burstCount = 0;            ///< particles at the start of a cycle; default 0
    float lifetime = 1;            ///< seconds each particle lives; default 1
    float speed = 5;               ///< start speed, units per second; default 5
    float spreadAngle = 25;        ///< cone half-angle in degrees; 180 = all round; default 25
    float startSize = 1;           ///< default 1
    float endSize = -1;            ///< size at the end of life; negative = startSize (default)
    Color startColor = Color::white();        ///< default white
    Color endColor = {1, 1, 1, 0};            ///< default white, fully transparent
    float gravity = 0;             ///< multiples of 9.81 units/s^2 downward; default 0
    int maxParticles = 1000;       ///< emission pauses at this many live particles
    bool additive = false;         ///< drawn adding light (flashes, sparks); default false

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;

    /// Starts a cycle (restarts emission if one runs; live particles stay).
    void play();
    /// Ends emission; live particles finish their lives.
    void stop();
    /// Ends emission and removes every particle.
    void clear();
    /// From play() until stop(), or for a one-cycle system until its cycle has ended and
    /// its last particle has died.
    bool is_playing() const { return playing_; }
    /// Whether the system is emitting now.
    bool is_emitting() const { return emitting_; }
    const std::vector<LiveParticle>& particles() const { return particles_; }
    /// A live particle's edge length and colour now: from the start to the end values over
    /// its lifetime.
    float size_of(const LiveParticle& p) const;
    Color color_of(const LiveParticle& p) const;

    /// Appends the live particles in render form.
    void append_particles(std::vector<Particle>& out) const;

    /// Emits and moves particles by `dt` scaled seconds (the system calls this).
    void advance(float dt, Random& rng);

    /// The particle storage, emptied, kept when a recycled copy's system is made afresh
    /// (see ComponentRegistry::Remake).
    std::vector<LiveParticle> take_storage() {
        particles_.clear();
        return std::move(particles_);
    }
    void adopt_storage(std::vector<LiveParticle>&& storage) { particles_ = std::move(storage); }
    /// Room for a copy of `proto`'s particles, as its first emission would make.
    void reserve_like(const ParticleSystem& proto) {
        particles_.reserve(size_t(std::clamp(proto.maxParticles, 1, 256)));
    }

private:
    void emit(int n, Random& rng);
    std::vector<LiveParticle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    bool burst_due_ = false;
    float cycle_time_ = 0;
    float emit_carry_ = 0;  ///< fractional particles owed by the emission rate
    bool listed_ = false;
    friend class AnimationSystem;
};

/// One recorded point of a trail.
struct TrailSample {
    Vec3 position;  ///< world position
    float age = 0;  ///< seconds since recorded
};

/// A trail behind a moving object (content name "TrailRenderer"): records its object's
/// world position as it moves and forgets points older than `time` seconds. A time of 0
/// or less draws no trail. The newest point always follows the object.
class TrailRenderer final : public Renderer {
    DG_COMPONENT(TrailRenderer, "TrailRenderer")
public:
    float time = 5;                 ///< seconds a point lives; default 5
    float startWidth = 0.2f;        ///< width at the object; default 0.2
    float endWidth = 0;             ///< width at the oldest point; default 0
    Color startColor = Color::white();  ///< default white
    Color endColor = {1, 1, 1, 0};      ///< default white, fully transparent
    float minVertexDistance = 0.1f; ///< distance moved before a new point; default 0.1
    bool emitting = true;           ///< default true; false records no new points
    bool additive = false;          ///< default false

    void fields(FieldVisitor& v) override;
    void on_enable() override;
    void on_disable() override;

    /// The trail's lifetime in seconds (the "trail time" game code sets).
    void set_time(float seconds) { time = seconds; }
    /// Forgets every point (after a teleport, say).
    void clear() { samples_.clear(); }
    /// Recorded points, oldest first; the last one is the object's latest position.
    const std::vector<TrailSample>& points() const { return samples_; }
    float width_at(float age) const;
    Color color_at(float age) const;
    /// Appends the points in render form (oldest first) with width and colour by age.
    void append_points(std::vector<TrailPoint>& out) const;

    /// Ages points by `dt` scaled seconds and records the object's position.
    void advance(float dt);

private:
    static constexpr size_t kFirstSamples = 32;
    std::vector<TrailSample> samples_;
    bool head_is_loose_ = false;  ///< the last sample follows the object until it moves far enough
    bool listed_ = false;
    friend class AnimationSystem;
};

}  // namespace dg
