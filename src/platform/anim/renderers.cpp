/*
 * Keeps the drawable state of scene objects and converts it to render form: a mesh name and flags
 * become a MeshKind and a Material, emitted particles become Particle entries, and an object's
 * past positions become TrailPoint entries. Particle systems and trails register with the
 * AnimationSystem when enabled and then grow and age in advance(); the append functions read the
 * result without altering it. play() just sets flags, so nothing is emitted until the next
 * advance() with a positive dt. Size, width and colour are not stored but derived from age.
 */
#include "platform/anim/renderers.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/anim.h"
#include "platform/loop/world.h"
#include "platform/scene/scene_object.h"

namespace dg {

namespace {

constexpr float kGravity = 9.81f;

Color lerp_color(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

struct MeshName {
    const char* name;
    MeshKind kind;
};
constexpr MeshName kMeshNames[] = {
    {"Box", MeshKind::Box},           {"Sphere", MeshKind::Sphere},
    {"Capsule", MeshKind::Capsule},   {"Cylinder", MeshKind::Cylinder},
    {"Cone", MeshKind::Cone},         {"Plane", MeshKind::Plane},
    {"Quad", MeshKind::Quad},
};

}  // namespace

// ---------------------------------------------------------------- MeshRenderer

bool mesh_kind_from_name(std::string_view name, MeshKind& out) {
    for (const MeshName& m : kMeshNames)
        if (name == m.name) {
            out = m.kind;
            return true;
        }
    // Written on failure too, so callers may pass an uninitialised kind. The match is exact: "box"
    // fails and gives Box with false.
    out = MeshKind::Box;
    return false;
}

void MeshRenderer::fields(FieldVisitor& v) {
    DG_FIELD(v, mesh);
    DG_FIELD(v, color);
    DG_FIELD(v, texture);
    DG_FIELD(v, lit);
    DG_FIELD(v, transparent);
    DG_FIELD(v, layer);
    DG_FIELD(v, rim);
}

void MeshRenderer::awake() {
    MeshKind k;
    if (!mesh_kind_from_name(mesh, k))
        world().log("MeshRenderer on " + object().path() + ": unknown mesh \"" + mesh +
                    "\", drawing a Box");
}

MeshKind MeshRenderer::mesh_kind() const {
    MeshKind k;
    // The result is ignored because an unknown name has already set k to Box. Parsing on each call
    // lets a changed mesh name take effect at once.
    mesh_kind_from_name(mesh, k);
    return k;
}

Material MeshRenderer::material() const {
    Material m;
    m.color = color;
    m.texture = texture.tex;
    m.lit = lit;
    m.transparent = transparent;
    m.rim = rim;
    return m;
}

// ---------------------------------------------------------------- ParticleSystem

void ParticleSystem::fields(FieldVisitor& v) {
    DG_FIELD(v, duration);
    DG_FIELD(v, looping);
    DG_FIELD(v, playOnAwake);
    DG_FIELD(v, emissionRate);
    DG_FIELD(v, burstCount);
    DG_FIELD(v, lifetime);
    DG_FIELD(v, speed);
    DG_FIELD(v, spreadAngle);
    DG_FIELD(v, startSize);
    DG_FIELD(v, endSize);
    DG_FIELD(v, startColor);
    DG_FIELD(v, endColor);
    DG_FIELD(v, gravity);
    DG_FIELD(v, maxParticles);
    DG_FIELD(v, additive);
    v.field("playing", playing_, kPrivate);
    v.field("emitting", emitting_, kPrivate);
    // A local copy of the count, so nothing done to this field can resize the particle list.
    int live = int(particles_.size());
    v.field("liveParticles", live, kPrivate);
}

void ParticleSystem::on_enable() {
    // Skipped while listed_ is set, so switching a listed system off and on does not add it twice.
    if (!listed_)
        if (AnimationSystem* s = world().system<AnimationSystem>()) s->add(*this);
    if (playOnAwake) play();
}

void ParticleSystem::on_disable() { clear(); }

void ParticleSystem::play() {
    playing_ = true;
    emitting_ = true;
    // The burst waits for advance(), which has the random generator that emit() needs.
    burst_due_ = true;
    cycle_time_ = 0;
    emit_carry_ = 0;
}

void ParticleSystem::stop() {
    playing_ = false;
    emitting_ = false;
    burst_due_ = false;
}

void ParticleSystem::clear() {
    stop();
    particles_.clear();
}

void ParticleSystem::emit(int n, Random& rng) {
    if (n <= 0) return;
    Vec3 origin = transform().position();
    Quat rot = transform().rotation();
    float spread = clampf(spreadAngle, 0, 180) * kDeg2Rad;
    float cos_min = std::cos(spread);
    // A zero lifetime still shows the particle once: it is drawn at age 0 and removed by the next
    // advance().
    float life = lifetime > 0 ? lifetime : 0;
    // A new system makes room once rather than growing burst by burst.
    if (particles_.capacity() == 0) particles_.reserve(size_t(std::clamp(maxParticles, 1, 256)));
    // Particles beyond maxParticles are dropped, not owed: the caller has already taken them off
    // emit_carry_.
    for (int i = 0; i < n && int(particles_.size()) < maxParticles; ++i) {
        // Uniform over the spherical cap of the cone around the forward axis.
        float c = rng.range(cos_min, 1.0f);
        // The forward axis is +z, so c is the cosine of the angle to it; drawing c evenly covers
        // the cap evenly. A spread of 0 gives c = 1, straight ahead, and 180 lets c reach -1, the
        // whole sphere. The max keeps rounding from passing a negative number to sqrt.
        float s = std::sqrt(std::max(0.0f, 1 - c * c));
        float phi = rng.range(0.0f, 2 * kPi);
        Vec3 dir = rot * Vec3{s * std::cos(phi), s * std::sin(phi), c};
        LiveParticle p;
        p.position = origin;
        p.velocity = dir * speed;
        p.lifetime = life;
        particles_.push_back(p);
    }
}

void ParticleSystem::advance(float dt, Random& rng) {
    // Written as a negation so that a NaN dt also returns here.
    if (!(dt > 0)) return;  // time stopped: everything holds
    // In place, the living ones moved up over the dead; the fall is the same product for
    // every particle (the same floats as working it out for each).
    const float fall = kGravity * gravity * dt;
    LiveParticle* ps = particles_.data();
    const size_t n = particles_.size();
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        LiveParticle& p = ps[i];
        const float age = p.age + dt;
        if (age >= p.lifetime) continue;
        // out never passes i, so a write lands on the particle being read or on one already
        // handled. Order among the survivors is kept.
        LiveParticle& q = ps[out++];
        q.age = age;
        q.lifetime = p.lifetime;
        q.velocity = {p.velocity.x, p.velocity.y - fall, p.velocity.z};
        // Uses the velocity just updated. With gravity 1 and dt 0.1, a particle at rest gets
        // -0.981 on y and moves down 0.0981 in this step.
        q.position = p.position + q.velocity * dt;
    }
    particles_.resize(out);

    // Emission follows the movement, so new particles stay at the emitter with age 0 until the
    // next step.
    if (emitting_) {
        if (burst_due_) {
            emit(burstCount, rng);
            burst_due_ = false;
        }
        float cycle = std::max(duration, 0.01f);
        // Only the part of the step inside the cycle emits. With a duration of 1, cycle_time_ 0.95
        // and dt 0.1, span is 0.05, and a rate of 100 yields 5 particles.
        float span = std::min(dt, cycle - cycle_time_);
        emit_carry_ += std::max(emissionRate, 0.0f) * std::max(span, 0.0f);
        int n = int(emit_carry_ + 1e-3f);  // 60/s x 1/60 s is one particle, not 0.99999
        // May leave the carry up to 0.001 below zero after the rounding allowance; the next step's
        // emission makes that up.
        emit_carry_ -= float(n);
        emit(n, rng);
        cycle_time_ += dt;
        if (cycle_time_ >= cycle) {
            if (looping) {
                // Keeps the overshoot so cycles stay in phase: 1.05 in a cycle of 1 becomes 0.05.
                // The new burst comes with the next advance(), and a step spanning several cycles
                // still sets just one.
                cycle_time_ = std::fmod(cycle_time_, cycle);
                burst_due_ = true;
            } else {
                emitting_ = false;
            }
        }
    }
    // A looping system never ends here, since its emitting_ stays true until stop().
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

float ParticleSystem::size_of(const LiveParticle& p) const {
    // Just emitted (age 0, not yet moved): the start values as they stand.
    if (p.age == 0) return startSize;
    float end_size = endSize < 0 ? startSize : endSize;
    // Safe from division by zero: a particle with an age above 0 survived advance(), so its
    // lifetime is greater than its age.
    return startSize + (end_size - startSize) * (p.age / p.lifetime);
}

Color ParticleSystem::color_of(const LiveParticle& p) const {
    if (p.age == 0) return startColor;
    return lerp_color(startColor, endColor, p.age / p.lifetime);
}

void ParticleSystem::append_particles(std::vector<Particle>& out) const {
    for (const LiveParticle& p : particles_) {
        Particle q;
        q.position = p.position;
        q.size = size_of(p);
        q.color = color_of(p);
        q.additive = additive;
        out.push_back(q);
    }
}

// ---------------------------------------------------------------- TrailRenderer

void TrailRenderer::fields(FieldVisitor& v) {
    DG_FIELD(v, time);
    DG_FIELD(v, startWidth);
    DG_FIELD(v, endWidth);
    DG_FIELD(v, startColor);
    DG_FIELD(v, endColor);
    DG_FIELD(v, minVertexDistance);
    DG_FIELD(v, emitting);
    DG_FIELD(v, additive);
    int n = int(samples_.size());
    v.field("points", n, kPrivate);
}

void TrailRenderer::on_enable() {
    samples_.clear();  // a trail switched back on starts afresh where its object is
    head_is_loose_ = false;
    if (!listed_)
        if (AnimationSystem* s = world().system<AnimationSystem>()) s->add(*this);
}

void TrailRenderer::on_disable() {
    samples_.clear();
    head_is_loose_ = false;
}

float TrailRenderer::width_at(float age) const {
    // A time of 0 or less counts as fully aged, which avoids the division. With time 5 and age
    // 1.25, t is 0.25 and the default width of 0.2 shrinks to 0.15.
    float t = time > 0 ? clampf(age / time, 0, 1) : 1;
    return startWidth + (endWidth - startWidth) * t;
}

Color TrailRenderer::color_at(float age) const {
    float t = time > 0 ? clampf(age / time, 0, 1) : 1;
    return lerp_color(startColor, endColor, t);
}

void TrailRenderer::advance(float dt) {
    if (!(time > 0)) {
        samples_.clear();
        head_is_loose_ = false;
        return;
    }
    if (dt > 0) {
        for (TrailSample& s : samples_) s.age += dt;
        // Samples are stored oldest first, so the expired ones form a run at the front and the
        // scan can stop at the first young one.
        size_t drop = 0;
        while (drop < samples_.size() && samples_[drop].age > time) ++drop;
        samples_.erase(samples_.begin(), samples_.begin() + long(drop));
        // The pop_back below needs a sample to remove, so the flag goes when ageing has emptied
        // the trail.
        if (samples_.empty()) head_is_loose_ = false;
    }
    // Placed after the ageing, so a trail that stops emitting still fades out.
    if (!emitting) return;
    // A trail holds about a sample a frame over its time: sized once for that (a second
    // of trail at 30 frames a second) rather than grown sample by sample.
    if (samples_.capacity() == 0) samples_.reserve(kFirstSamples);
    Vec3 pos = transform().position();
    // Last step's provisional head is removed first, so the distance is measured from the last
    // fixed sample. With minVertexDistance 0.1 and 0.04 of movement a step, the heads at 0.04 and
    // 0.08 are replaced and 0.12 becomes fixed.
    if (head_is_loose_) {
        samples_.pop_back();
        head_is_loose_ = false;
    }
    if (samples_.empty() || distance(samples_.back().position, pos) >= minVertexDistance) {
        samples_.push_back({pos, 0});
    } else if (!(samples_.back().position == pos)) {
        samples_.push_back({pos, 0});
        head_is_loose_ = true;
    }
}

void TrailRenderer::append_points(std::vector<TrailPoint>& out) const {
    for (const TrailSample& s : samples_) {
        TrailPoint p;
        p.position = s.position;
        p.width = width_at(s.age);
        p.color = color_at(s.age);
        out.push_back(p);
    }
}

}  // namespace dg
