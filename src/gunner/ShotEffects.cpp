/*
 * Turns each reported shot into short-lived visual records and draws them until they expire. A
 * shot fills the pools of tracers, flashes, casings and puffs and adds to the recoil; animate()
 * then ages the records, drops the finished ones, adds rocket smoke to the same puff pool and
 * passes the recoil to the camera. draw() only reads that state and appends trails, particles and
 * boxes to the frame. All randomness comes from one seeded generator, so adding, removing or
 * reordering a draw changes the effects that follow it.
 */
#include "gunner/ShotEffects.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/Settings.h"
#include "enemies/RocketCollision.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"
#include "platform/render/render_frame.h"

namespace dg {

namespace {

constexpr uint64_t kSeed = 0xf1a5'5eedULL;
constexpr int kTracerEvery = 3;       // every third round is a tracer
// Slower than a real round, so that the glow is seen to fly into the target from the gun.
constexpr float kTracerSpeed = 200;   // units per second
constexpr float kTracerStreak = 8;    // length of the bright streak
constexpr float kTracerReach = 150;   // how far a round that met nothing is seen
// Seconds; about three frames at 60 frames per second.
constexpr float kFlashLife = 0.05f;
constexpr float kCasingLife = 1.1f;
constexpr float kSmokeInterval = 0.025f;  // seconds between smoke puffs behind a rocket
constexpr Color kBrass{0.86f, 0.66f, 0.28f, 1};
constexpr Color kPulse{0.20f, 0.15f, 0.07f, 0};  // added to the ambient light at a full flash

// Linear in all four channels, alpha included, and t is not clamped: the caller must keep it
// within 0 to 1.
Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool low_quality(World& w) { return settings(w).quality == Quality::Low; }

}  // namespace

// Tags are compared whole and case-sensitively, so an enemy tag missing from this list gets the
// sand effect.
ImpactSurface impact_surface(std::string_view tag) {
    static constexpr std::string_view kEnemies[] = {"Enemy1", "Enemy2", "Enemy3", "TopEnemy",
                                                    "HeliStandingEnemy", "HeliSittingEnemy"};
    for (std::string_view e : kEnemies)
        if (tag == e) return ImpactSurface::Flesh;
    return tag == "Metal" ? ImpactSurface::Metal : ImpactSurface::Sand;
}

const char* impact_surface_name(ImpactSurface s) {
    switch (s) {
        case ImpactSurface::Metal: return "metal";
        case ImpactSurface::Flesh: return "flesh";
        // Sand shares the final return, so a value outside the enum also yields a printable name
        // and not null.
        case ImpactSurface::Sand: break;
    }
    return "sand";
}

ShotEffects::ShotEffects() : rng_(kSeed) {}

// Picks a point in a cube, not a sphere, of half-width amount. The braces fix the order of the
// three draws as x, y, z.
Vec3 ShotEffects::scatter(float amount) {
    return {rng_.range(-amount, amount), rng_.range(-amount, amount), rng_.range(-amount, amount)};
}

// Expects unit directions and a camera reference that stays valid until the kick has settled or
// the scene is unloaded.
void ShotEffects::shot(World& w, const ShotSeen& s) {
    const bool low = low_quality(w);
    ++shots_;
    const Vec3 end = s.met ? s.point : s.muzzle + s.direction * kTracerReach;
    // The counter has already been raised, so the tracers are shots 3, 6, 9 and so on after a
    // scene load.
    if (shots_ % kTracerEvery == 0) {
        // The muzzle need not lie on the aim ray, so the tracer gets its own direction from muzzle
        // to end point; flying along s.direction could miss the spot where the puff appears.
        const Vec3 path = end - s.muzzle;
        Tracer& t = tracers_.add();
        t = {s.muzzle, path.normalized(), path.length(), 0};
        ++counts_.tracers;
    }
    flashes_.add() = {s.muzzle + s.direction * 0.06f, 0, rng_.range(0.14f, 0.2f)};
    ++counts_.flashes;
    if (!low) {
        // add() may hand back a slot that was used before, so every field is set here, age
        // included.
        Casing& c = casings_.add();
        c.position = s.eject_point;
        c.velocity = s.eject_direction * rng_.range(1.6f, 2.2f) + Vec3{0, rng_.range(0.8f, 1.2f), 0} + scatter(0.3f);
        c.spin_axis = (Vec3{rng_.range(-1.f, 1.f), 1, rng_.range(-1.f, 1.f)}).normalized();
        c.rotation = Quat::look_rotation(s.direction);
        c.spin = rng_.range(900.f, 1500.f);
        c.age = 0;
        ++counts_.casings;
    }
    if (s.met) impact(s, low);
    // The drawn view kicks up and a little aside, the less the narrower the view.
    camera_ = s.camera;
    const float scale = std::clamp(s.fov / 40.0f, 0.1f, 1.5f);
    // At a 40 degree view a shot adds 0.55 degrees, up to 2. At the scope's 10 degrees the scale
    // is 0.25, giving about 0.14 per shot and a cap of 0.5, so the kick looks similar in the
    // magnified picture.
    kick_up_ = std::min(kick_up_ + kKickUp * scale, kKickMax * scale);
    kick_right_ += rng_.range(-0.2f, 0.2f) * scale;
    kick_peak_ = std::max(kick_peak_, kick_up_);
}

// The braces fill Puff in the order of its fields, with 0 for the age. Most are floats, so
// swapping fields in the struct would still compile but mix up their meanings. gravity is a
// multiple of normal gravity: 1 falls like a stone, a small negative value drifts upwards.
void ShotEffects::puff(Vec3 at, Vec3 velocity, Color start, Color end, float life, float size0, float size1,
                       float gravity, float drag, bool additive) {
    puffs_.add() = {at, velocity, start, end, 0, life, size0, size1, gravity, drag, additive};
}

void ShotEffects::impact(const ShotSeen& s, bool low) {
    // A missing (zero) normal is replaced by the direction back to the shooter, so the puff still
    // leaves the surface on the visible side.
    const Vec3 n = s.normal.length() > 0.5f ? s.normal : -s.direction;
    const Vec3 at = s.point + n * 0.05f;
    const int part = low ? 2 : 1;  // low draws every second particle
    // Counts impacts by surface, not particles, so the number does not depend on quality.
    ++counts_.puffs[int(s.surface)];
    switch (s.surface) {
        case ImpactSurface::Sand:
            for (int i = 0; i < 6; i += part)
                puff(at, n * rng_.range(0.5f, 1.1f) + scatter(0.45f), {0.58f, 0.52f, 0.42f, 0.85f},
                     {0.72f, 0.67f, 0.58f, 0}, rng_.range(0.9f, 1.4f), 0.35f, rng_.range(1.0f, 1.4f), -0.02f,
                     1.5f, false);
            for (int i = 0; i < 6; i += part)
                puff(at, n * rng_.range(2.0f, 3.5f) + scatter(1.2f), {0.36f, 0.3f, 0.21f, 1},
                     {0.45f, 0.38f, 0.28f, 0.6f}, rng_.range(0.45f, 0.7f), 0.09f, 0.06f, 1, 0, false);
            break;
        case ImpactSurface::Metal: {
            // Sparks glance off along the reflected aim.
            const Vec3 d = s.direction - n * (2 * dot(s.direction, n));
            // For a head-on hit, aim (0,0,1) on normal (0,0,-1), the dot product is -1 and d
            // becomes (0,0,-1), straight back. Normalizing after the scatter leaves the speed to
            // the random range alone.
            for (int i = 0; i < 10; i += part)
                puff(at, (d + scatter(0.6f)).normalized() * rng_.range(4.0f, 8.0f), {1, 0.9f, 0.55f, 1},
                     {1, 0.45f, 0.1f, 0}, rng_.range(0.2f, 0.4f), 0.1f, 0.03f, 1, 0.5f, true);
            // the flash of the strike
            puff(at, {}, {1, 0.95f, 0.8f, 1}, {1, 0.7f, 0.3f, 0}, 0.07f, 0.5f, 0.3f, 0, 0, true);
            puff(at, n * 0.5f, {0.35f, 0.35f, 0.37f, 0.55f}, {0.45f, 0.45f, 0.47f, 0}, 0.7f, 0.15f, 0.6f,
                 -0.03f, 1, false);
            break;
        }
        case ImpactSurface::Flesh:
            for (int i = 0; i < 6; i += part)
                puff(at, (n + scatter(0.7f)) * rng_.range(0.8f, 1.6f), {0.5f, 0.05f, 0.04f, 0.9f},
                     {0.32f, 0.04f, 0.03f, 0}, rng_.range(0.3f, 0.5f), 0.2f, rng_.range(0.45f, 0.65f), 0.35f,
                     2, false);
            break;
    }
}

// Matches live rockets to trail slots by mark and sweep: all slots are marked dead, each rocket
// found revives its own, and slots still dead at the end are released.
void ShotEffects::rockets(World& w, float dt, bool low) {
    for (Rocket& r : rockets_) r.alive = false;
    for (Component* c : w.components_of_type(RocketCollision::kTypeName)) {
        SceneObject& o = c->object();
        if (o.is_template() || !o.active_in_hierarchy() || o.name() != "Rocket(Clone)") continue;
        ObjectRef ref = c->object_ref();
        Rocket* slot = nullptr;
        for (Rocket& r : rockets_)
            if (r.object == ref) slot = &r;
        const Vec3 p = o.transform().position();
        if (!slot) {
            for (Rocket& r : rockets_)
                if (!r.object) slot = &r;
            if (!slot) continue;  // more rockets at once than trails kept: this one flies bare
            *slot = {ref, p, 0, false};
            ++counts_.rocket_trails;
        }
        slot->alive = true;
        // Smoke puffs along the path flown since the last frame, so the trail has no gaps.
        const float interval = low ? 2 * kSmokeInterval : kSmokeInterval;
        slot->carry += dt;
        // carry keeps the unused time, so smoke density does not depend on frame rate. With a 0.06
        // s frame at full quality n is 2, 0.01 s is left over, and the puffs sit halfway along the
        // path and at its end. When n is 0 the loop, and its division by n, is not reached.
        const int n = int(slot->carry / interval);
        slot->carry -= float(n) * interval;
        for (int i = 0; i < n; ++i) {
            const Vec3 at = lerp(slot->last, p, float(i + 1) / float(n));
            const float grey = rng_.range(0.55f, 0.7f);
            puff(at + scatter(0.05f), scatter(0.25f) + Vec3{0, 0.25f, 0}, {grey, grey, grey * 0.98f, 0.75f},
                 {grey + 0.1f, grey + 0.1f, grey + 0.1f, 0}, rng_.range(1.4f, 2.0f), 0.3f, rng_.range(1.4f, 2.0f),
                 -0.01f, 0.6f, false);
        }
        slot->last = p;
    }
    for (Rocket& r : rockets_)
        if (!r.alive) r.object = {};
}

void ShotEffects::animate(World& w, float dt) {
    if (dt <= 0) return;
    for (int i = 0; i < tracers_.count; ++i) tracers_.items[i].age += dt;
    // The tip arrives after length / 200 seconds and the streak stays 0.04 s longer, the time to
    // fly its own 8 units. A round that met nothing lasts (150 + 8) / 200 = 0.79 s.
    tracers_.drop_if([](const Tracer& t) { return t.age * kTracerSpeed - kTracerStreak >= t.length; });
    for (int i = 0; i < flashes_.count; ++i) flashes_.items[i].age += dt;
    flashes_.drop_if([](const Flash& f) { return f.age >= kFlashLife; });
    const Vec3 g{0, -9.81f, 0};
    for (int i = 0; i < casings_.count; ++i) {
        Casing& c = casings_.items[i];
        c.age += dt;
        c.velocity += g * dt;
        c.position += c.velocity * dt;
        // Normalizing each step stops rounding errors from building up and distorting the drawn
        // box.
        c.rotation = (c.rotation * Quat::angle_axis(c.spin * dt, c.spin_axis)).normalized();
    }
    casings_.drop_if([](const Casing& c) { return c.age >= kCasingLife; });
    for (int i = 0; i < puffs_.count; ++i) {
        Puff& p = puffs_.items[i];
        p.age += dt;
        p.velocity += g * (p.gravity * dt);
        // The clamp matters on long frames: drag 2 with dt 0.6 would give a factor of -0.2 and
        // send the puff backwards.
        p.velocity = p.velocity * std::max(0.0f, 1 - p.drag * dt);
        p.position += p.velocity * dt;
    }
    puffs_.drop_if([](const Puff& p) { return p.age >= p.life; });
    // Runs after the puffs have been moved, so new smoke is first drawn at age 0, where it was
    // placed.
    rockets(w, dt, low_quality(w));

    // Exponential decay gives the same result however the time is split into frames. At 60 frames
    // per second the factor is about 0.79, and a single 0.55 degree kick falls below the threshold
    // in about a third of a second.
    const float back = std::exp(-kKickReturn * dt);
    kick_up_ *= back;
    kick_right_ *= back;
    // Decay alone would hardly ever reach zero; the snap gives the exact zero that the release of
    // the camera below tests for.
    if (kick_up_ < 0.005f && std::fabs(kick_right_) < 0.005f) kick_up_ = kick_right_ = 0;
    if (!camera_) return;
    if (auto* cam = camera_->get_component<Camera>())
        cam->set_view_kick(Quat::euler(-kick_up_, kick_right_, 0));
    // Must follow set_view_kick, so that the camera has received the zero kick before it is let
    // go.
    if (kick_up_ == 0 && kick_right_ == 0) camera_ = {};  // settled: the view is its own again
}

void ShotEffects::draw(World& w, RenderFrame& f) {
    for (int i = 0; i < tracers_.count; ++i) {
        const Tracer& t = tracers_.items[i];
        // At age 0.02 the head is at 4 and the tail still at the muzzle; at 0.1 they are at 20 and
        // 12. Clamping to length keeps the tip from passing the hit point.
        const float head = std::min(t.age * kTracerSpeed, t.length);
        const float tail = std::max(0.0f, head - kTracerStreak);
        const Vec3 tip = t.from + t.dir * head;
        TrailPoint pts[2] = {{t.from + t.dir * tail, 0.02f, {1, 0.5f, 0.15f, 0.25f}}, {tip, 0.08f, {1, 0.9f, 0.6f, 1}}};
        f.add_trail(pts, 2, true);
        f.particles.push_back({tip, 0.22f, {1, 0.85f, 0.5f, 1}, true});
    }
    float pulse = 0;
    for (int i = 0; i < flashes_.count; ++i) {
        const Flash& fl = flashes_.items[i];
        const float k = 1 - fl.age / kFlashLife;
        // Takes the strongest flash, not the sum, so rapid fire does not pile up the light.
        pulse = std::max(pulse, k);
        f.particles.push_back({fl.position, fl.size * (0.7f + 0.3f * k), {1, 0.8f, 0.45f, k}, true});
        f.particles.push_back({fl.position, fl.size * 0.35f, {1, 1, 0.85f, k}, true});
    }
    f.ambient.r = std::min(1.0f, f.ambient.r + kPulse.r * pulse);
    f.ambient.g = std::min(1.0f, f.ambient.g + kPulse.g * pulse);
    f.ambient.b = std::min(1.0f, f.ambient.b + kPulse.b * pulse);
    for (int i = 0; i < casings_.count; ++i) {
        const Casing& c = casings_.items[i];
        MeshDraw d;
        d.mesh = MeshKind::Box;  // a case is a few pixels: a box reads as well as a cylinder
        // The long side is local z, which shot() first lined up with the aim.
        d.world = Mat4::trs(c.position, c.rotation, {0.012f, 0.012f, 0.036f});
        d.material.color = kBrass;
        f.meshes.push_back(d);
    }
    for (int i = 0; i < puffs_.count; ++i) {
        const Puff& p = puffs_.items[i];
        // Stays below 1 because animate() drops a puff once its age reaches its life. With the
        // square root below, the metal smoke wisp (0.15 to 0.6) is already 0.375 wide at a quarter
        // of its life, while its colour fades evenly.
        const float t = p.age / p.life;
        // a cloud puffs out fast, then spreads slowly
        f.particles.push_back({p.position, p.size0 + (p.size1 - p.size0) * std::sqrt(t), mix(p.start, p.end, t), p.additive});
    }
    // The rocket's motor: a flickering white-hot glow at its tail.
    for (const Rocket& r : rockets_) {
        // An empty slot has no rocket to follow. A rocket that found no slot gets no glow either.
        if (!r.object) continue;
        const Vec3 back = r.object->transform().rotation() * Vec3{0, 0, -0.35f};
        const Vec3 at = r.object->transform().position() + back;
        // Swings between 0.7 and 1. It is driven by the frame number, so drawing takes nothing
        // from rng_, and the modulo keeps the sine's argument small enough for float precision.
        const float flicker = 0.85f + 0.15f * std::sin(float(w.frame_count() % 64) * 2.7f);
        f.particles.push_back({at, 0.75f * flicker, {1, 0.6f, 0.2f, 0.9f}, true});
        f.particles.push_back({at, 0.32f, {1, 0.97f, 0.85f, 1}, true});
    }
}

// Drops every object reference along with the pools, so none outlives its scene. counts_ and
// kick_peak_ are kept on purpose, as the report covers the whole run.
void ShotEffects::scene_unloaded(World&) {
    rng_.seed(kSeed);
    shots_ = 0;
    tracers_.count = flashes_.count = casings_.count = puffs_.count = 0;
    rockets_ = {};
    camera_ = {};
    kick_up_ = kick_right_ = 0;
}

void ShotEffects::report(World&, nlohmann::json& out) {
    nlohmann::json puffs;
    // Relies on the enum values running from 0 without gaps, in step with kImpactSurfaceCount.
    for (int i = 0; i < kImpactSurfaceCount; ++i) puffs[impact_surface_name(ImpactSurface(i))] = counts_.puffs[i];
    out["effects"] = {{"tracers", counts_.tracers},
                      {"flashes", counts_.flashes},
                      {"casings", counts_.casings},
                      {"puffs", puffs},
                      {"rocket_trails", counts_.rocket_trails},
                      {"recoil_degrees", {kick_up_, kick_right_}},
                      {"recoil_peak_degrees", kick_peak_}};
}

ShotEffects& shot_effects(World& w) {
    auto* s = w.system<ShotEffects>();
    // The World takes ownership; later calls find this same instance.
    if (!s) s = w.add_system(std::make_unique<ShotEffects>());
    return *s;
}

}  // namespace dg
