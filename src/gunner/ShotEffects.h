// ShotEffects: what the player sees of each shot and of enemy rockets, on top of the scene's
// own firing effects:
//   - a tracer round on every third shot, a short bright streak that flies from the muzzle
//     to the point the aim ray met (or far along the aim when it met nothing);
//   - a muzzle-flash sprite with a warm light pulse (the frame's ambient light, for a few
//     hundredths of a second);
//   - brass casings thrown from the gun's ejection point, falling and tumbling;
//   - an impact puff where the aim ray met something, by surface: sand and anything else a
//     tan dust cloud with grains, "Metal" sparks and a wisp of smoke, an enemy a red mist;
//   - a smoke trail with a bright motor glow behind each flying rocket ("Rocket(Clone)");
//   - a slight recoil kick of the drawn view per shot (Camera::set_view_kick), which springs
//     back within a fraction of a second. The aim ray and the camera's angles do not move.
//
// Purely cosmetic. Nothing here casts a ray, moves or creates a scene object or physics body,
// or draws from the game's random source. The state lives in this system in fixed pools
// (no heap use once running), outside every scene object, so it is in no dump and not in the
// replay's state check; its own random source starts again from the same seed at each scene
// load, so a replay draws the same effects. Effects advance in the animation step by scaled
// time: a paused game freezes them.
//
// Quality ("settings.quality"): at low no casings are thrown and puffs and rocket smoke use
// half the particles; tracers, flash and recoil cost next to nothing and stay.
//
// Report: "effects": {"tracers", "flashes", "casings", "puffs": {"sand", "metal", "flesh"},
// "rocket_trails", "recoil_degrees": [up, right] (the kick now), "recoil_peak_degrees"};
// counts since the program started, "rocket_trails" counts rockets seen flying.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base/random.h"
#include "platform/loop/system.h"
#include "platform/math/math.h"
#include "platform/scene/handle.h"

namespace dg {

class World;

enum class ImpactSurface : uint8_t { Sand, Metal, Flesh };
inline constexpr int kImpactSurfaceCount = 3;

/// Flesh for the enemy tags, Metal for "Metal", Sand for everything else.
ImpactSurface impact_surface(std::string_view tag);
/// "sand", "metal", "flesh".
const char* impact_surface_name(ImpactSurface s);

/// One fired shot as the gun station saw it.
struct ShotSeen {
    Vec3 muzzle;                 ///< world point the round leaves
    Vec3 direction{0, 0, 1};     ///< the aim ray's direction (unit)
    Vec3 eject_point;            ///< where casings leave the gun
    Vec3 eject_direction{1, 0, 0};  ///< which way they are thrown (unit)
    bool met = false;            ///< the aim ray met a collider
    Vec3 point;                  ///< where, when `met`
    Vec3 normal{0, 1, 0};        ///< surface normal there
    ImpactSurface surface = ImpactSurface::Sand;
    ObjectRef camera;            ///< the object whose Camera kicks
    float fov = 40;              ///< its field of view now (the kick is scaled to it)
};

struct ShotEffectCounts {
    int tracers = 0;
    int flashes = 0;
    int casings = 0;
    int puffs[kImpactSurfaceCount] = {};
    int rocket_trails = 0;
};

class ShotEffects final : public System {
public:
    ShotEffects();
    const char* name() const override { return "shot effects"; }

    /// A shot was fired: tracer (every third), flash, casing, puff and recoil.
    void shot(World& w, const ShotSeen& s);

    void animate(World& w, float dt) override;
    void draw(World& w, RenderFrame& f) override;
    void scene_unloaded(World& w) override;
    void report(World& w, nlohmann::json& out) override;

    const ShotEffectCounts& counts() const { return counts_; }
    /// The view kick now, degrees: up and to the right.
    Vec2 recoil() const { return {kick_up_, kick_right_}; }
    /// Live effects: tracers in flight, casings falling, puff and smoke particles.
    int live_tracers() const { return tracers_.count; }
    int live_casings() const { return casings_.count; }
    int live_particles() const { return puffs_.count; }

    /// Recoil per shot (degrees up at a 40 degree view) and how fast it springs back (1/s).
    static constexpr float kKickUp = 0.55f;
    static constexpr float kKickReturn = 14.0f;
    static constexpr float kKickMax = 2.0f;

private:
    template <class T, int N>
    struct Pool {
        std::array<T, N> items{};
        int count = 0;
        /// A free slot, or the oldest one (slot 0) when full.
        T& add() { return count < N ? items[count++] : items[0]; }
        template <class Dead>
        void drop_if(const Dead& dead) {
            for (int i = 0; i < count;)
                if (dead(items[i])) items[i] = items[--count];
                else ++i;
        }
    };
    struct Tracer {
        Vec3 from, dir;
        float length = 0, age = 0;
    };
    struct Flash {
        Vec3 position;
        float age = 0, size = 0;
    };
    struct Casing {
        Vec3 position, velocity, spin_axis;
        Quat rotation;
        float spin = 0, age = 0;
    };
    struct Puff {
        Vec3 position, velocity;
        Color start, end;
        float age = 0, life = 1, size0 = 0.1f, size1 = 0.1f, gravity = 0, drag = 0;
        bool additive = false;
    };
    struct Rocket {
        ObjectRef object;
        Vec3 last;
        float carry = 0;
        bool alive = false;
    };

    void impact(const ShotSeen& s, bool low);
    void puff(Vec3 at, Vec3 velocity, Color start, Color end, float life, float size0, float size1,
              float gravity, float drag, bool additive);
    void rockets(World& w, float dt, bool low);
    Vec3 scatter(float amount);

    Random rng_;
    uint32_t shots_ = 0;  ///< shots since the scene loaded (tracer cadence)
    Pool<Tracer, 16> tracers_;
    Pool<Flash, 4> flashes_;
    Pool<Casing, 48> casings_;
    Pool<Puff, 512> puffs_;
    std::array<Rocket, 4> rockets_{};
    ObjectRef camera_;
    float kick_up_ = 0, kick_right_ = 0, kick_peak_ = 0;
    ShotEffectCounts counts_;
};

/// The World's shot effects (added on first use).
ShotEffects& shot_effects(World& w);

}  // namespace dg
