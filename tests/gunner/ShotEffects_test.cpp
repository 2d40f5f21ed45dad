#include "gunner/ShotEffects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/CombatLog.h"
#include "core/MatchState.h"
#include "game/autopilot.h"
#include "gunner/GameManager.h"
#include "platform/loop/world.h"
#include "platform/render/camera.h"
#include "platform/render/scene_render.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

const char* kGunCamera = R"({"objects": [
    {"name": "Gun Camera", "tag": "MainCamera", "position": [0, 5, 0],
     "components": [{"type": "Camera", "fieldOfView": 40}]}]})";

struct ShotEffectsFixture : ::testing::Test {
    TestWorld t;
    ShotEffects* fx = nullptr;
    void SetUp() override {
        t.load(kGunCamera);
        fx = &shot_effects(t.world());
    }
    ShotSeen shot_at(ImpactSurface s, bool met = true) {
        ShotSeen seen;
        seen.muzzle = {0.3f, 4.8f, 1.4f};
        seen.direction = Vec3{0, -0.5f, 1}.normalized();
        seen.eject_point = {0.3f, 4.8f, 0.8f};
        seen.met = met;
        seen.point = {0, 0, 10};
        seen.surface = s;
        seen.camera = t.find("Gun Camera");
        return seen;
    }
    RenderFrame frame() {
        RenderFrame f;
        build_render_frame(t.world(), f);
        return f;
    }
};

}  // namespace

TEST(ShotEffectsSurface, ByTag) {
    const struct {
        const char* tag;
        ImpactSurface surface;
    } cases[] = {{"Enemy1", ImpactSurface::Flesh},           {"Enemy2", ImpactSurface::Flesh},
                 {"Enemy3", ImpactSurface::Flesh},           {"TopEnemy", ImpactSurface::Flesh},
                 {"HeliStandingEnemy", ImpactSurface::Flesh}, {"HeliSittingEnemy", ImpactSurface::Flesh},
                 {"Metal", ImpactSurface::Metal},            {"metal", ImpactSurface::Sand},
                 {"Untagged", ImpactSurface::Sand},          {"", ImpactSurface::Sand}};
    for (const auto& c : cases) EXPECT_EQ(impact_surface(c.tag), c.surface) << c.tag;
}

// Every shot flashes and throws a casing, every third is a tracer, each shot that met
// something raises one puff of its surface; a shot into the open sky raises none.
TEST_F(ShotEffectsFixture, CountsPerShot) {
    const ImpactSurface order[] = {ImpactSurface::Sand, ImpactSurface::Metal, ImpactSurface::Flesh,
                                   ImpactSurface::Flesh, ImpactSurface::Sand, ImpactSurface::Flesh};
    for (ImpactSurface s : order) fx->shot(t.world(), shot_at(s));
    fx->shot(t.world(), shot_at(ImpactSurface::Sand, false));
    const ShotEffectCounts& c = fx->counts();
    EXPECT_EQ(c.flashes, 7);
    EXPECT_EQ(c.casings, 7);
    EXPECT_EQ(c.tracers, 2);
    EXPECT_EQ(c.puffs[int(ImpactSurface::Sand)], 2);
    EXPECT_EQ(c.puffs[int(ImpactSurface::Metal)], 1);
    EXPECT_EQ(c.puffs[int(ImpactSurface::Flesh)], 3);
    EXPECT_EQ(fx->live_tracers(), 2);

    nlohmann::json r;
    fx->report(t.world(), r);
    EXPECT_EQ(r["effects"]["tracers"], 2);
    EXPECT_EQ(r["effects"]["puffs"]["flesh"], 3);
    EXPECT_EQ(r["effects"]["rocket_trails"], 0);
}

// A tracer flies from the muzzle to the point the ray met and is gone once its streak has
// arrived; casings and puffs live out their short lives. A paused game (frame time 0)
// freezes all of it.
TEST_F(ShotEffectsFixture, EffectsFlyAndEnd) {
    for (int i = 0; i < 3; ++i) fx->shot(t.world(), shot_at(ImpactSurface::Metal));
    RenderFrame f = frame();
    ASSERT_EQ(f.trails.size(), 1u);
    EXPECT_TRUE(f.trails[0].additive);
    const TrailPoint& head = f.trail_points[f.trails[0].first + 1];
    EXPECT_NEAR(distance(head.position, {0.3f, 4.8f, 1.4f}), 0, 1e-4);  // not flown yet
    EXPECT_EQ(f.meshes.size(), 3u);  // the casings
    EXPECT_GT(f.particles.size(), 3u * 10);
    const Color base = RenderFrame{}.ambient;
    EXPECT_GT(f.ambient.r, base.r + 0.1f);  // the flash's light pulse, warm
    EXPECT_GT(f.ambient.r - base.r, f.ambient.b - base.b);

    t.step(20, 0);  // paused
    EXPECT_EQ(fx->live_tracers(), 1);
    EXPECT_EQ(fx->live_casings(), 3);

    t.step(2);
    f = frame();
    ASSERT_EQ(f.trails.size(), 1u);
    const TrailPoint& moved = f.trail_points[f.trails[0].first + 1];
    const Vec3 to_hit = Vec3{0, 0, 10} - Vec3{0.3f, 4.8f, 1.4f};
    EXPECT_GT(distance(moved.position, {0.3f, 4.8f, 1.4f}), 5.0f);
    EXPECT_LE(distance(moved.position, {0.3f, 4.8f, 1.4f}), to_hit.length() + 1e-3f);

    t.step(6);
    EXPECT_EQ(fx->live_tracers(), 0);
    t.run_for(2.5f);
    EXPECT_EQ(fx->live_casings(), 0);
    EXPECT_EQ(fx->live_particles(), 0);
    f = frame();
    EXPECT_EQ(f.ambient.r, base.r);
    EXPECT_TRUE(f.trails.empty());
    EXPECT_TRUE(f.meshes.empty());
    EXPECT_TRUE(f.particles.empty());
}

// The kick turns only the drawn view: the camera's transform and its aim ray stay; the
// kick springs back to nothing within half a second.
TEST_F(ShotEffectsFixture, RecoilKicksTheDrawnViewOnly) {
    Camera* cam = t->find_component<Camera>();
    ASSERT_NE(cam, nullptr);
    const Quat before = cam->transform().rotation();
    const Ray aim = cam->viewport_point_to_ray({0.5f, 0.5f});
    fx->shot(t.world(), shot_at(ImpactSurface::Sand));
    t.step(1);
    EXPECT_GT(fx->recoil().x, 0.3f);
    EXPECT_LE(fx->recoil().x, ShotEffects::kKickUp);
    EXPECT_EQ(cam->transform().rotation(), before);
    const Ray after = cam->viewport_point_to_ray({0.5f, 0.5f});
    EXPECT_EQ(after.direction.x, aim.direction.x);
    EXPECT_EQ(after.direction.y, aim.direction.y);
    const RenderFrame f = frame();
    ASSERT_EQ(f.cameras.size(), 1u);
    const Vec3 drawn = f.cameras[0].rotation * Vec3::forward();
    EXPECT_GT(drawn.y, 0.003f);  // looking a little up
    // A run of shots stacks the kick, never past its cap.
    for (int i = 0; i < 20; ++i) fx->shot(t.world(), shot_at(ImpactSurface::Sand));
    EXPECT_LE(fx->recoil().x, ShotEffects::kKickMax + 1e-4f);
    t.run_for(0.5f);
    EXPECT_EQ(fx->recoil().x, 0);
    EXPECT_EQ(cam->view_kick(), Quat::identity());
}

// Narrower views kick less, so the scope does not jump by a quarter of its field.
TEST_F(ShotEffectsFixture, ScopeKicksLess) {
    ShotSeen s = shot_at(ImpactSurface::Sand);
    s.fov = 10;
    fx->shot(t.world(), s);
    EXPECT_NEAR(fx->recoil().x, ShotEffects::kKickUp * 0.25f, 1e-5);
}

// At low quality no casings are thrown and puffs use half the particles.
TEST_F(ShotEffectsFixture, LowQualityIsCheaper) {
    fx->shot(t.world(), shot_at(ImpactSurface::Metal));
    const int high_particles = fx->live_particles();
    fx->scene_unloaded(t.world());  // as a scene load does
    t->prefs().set_string("settings.quality", "low");
    fx->shot(t.world(), shot_at(ImpactSurface::Metal));
    EXPECT_EQ(fx->live_casings(), 0);
    EXPECT_LT(fx->live_particles(), high_particles);
    EXPECT_GT(fx->live_particles(), 0);
    EXPECT_EQ(fx->counts().casings, 1);
}

// Effects never touch the game: the game's random source is not drawn from, and a scene load
// clears them and starts their own source again, so a level replayed shows the same effects.
TEST_F(ShotEffectsFixture, CosmeticAndRepeatable) {
    const std::string rng = t->random().state();
    auto draw_some = [&] {
        for (int i = 0; i < 5; ++i) fx->shot(t.world(), shot_at(ImpactSurface(i % 3)));
        t.step(3);
        RenderFrame f = frame();
        std::vector<float> xs;
        for (const Particle& p : f.particles) xs.push_back(p.position.x);
        return xs;
    };
    const std::vector<float> first = draw_some();
    EXPECT_EQ(t->random().state(), rng);
    fx->scene_unloaded(t.world());  // as a scene load does
    EXPECT_EQ(fx->live_particles(), 0);
    EXPECT_EQ(draw_some(), first);
}

// The shipped level 3 with the autopilot: every shot fired flashes, every third one is a
// tracer, the shots that met soldiers raise flesh puffs, and the rocket troops' rockets
// trail smoke.
TEST(ShotEffectsLevel, ShotsAndRocketsOnTheShippedLevel) {
    TestWorld t;
    match(t.world()).Levelselected = 3;
    t.load_scene(2);
    Autopilot pilot;
    const ShotEffects& fx = shot_effects(t.world());
    bool smoke_seen = false;
    for (int frame = 0; frame < 60 * 30 && !match(t.world()).gamewin; ++frame) {
        t.step(1, 1.0f / 60, [&](InputState& in) { pilot.feed(t.world(), in); });
        if (fx.counts().rocket_trails > 0 && !smoke_seen) {
            t.step(10);
            RenderFrame f;
            build_render_frame(t.world(), f);
            int grey = 0;
            for (const Particle& p : f.particles) grey += !p.additive && std::fabs(p.color.r - p.color.b) < 0.05f;
            smoke_seen = grey > 5;
        }
    }
    const CombatLog& log = combat_log(t.world());
    ASSERT_GT(log.shots, 10);
    EXPECT_EQ(fx.counts().flashes, log.shots);
    EXPECT_EQ(fx.counts().tracers, log.shots / 3);
    EXPECT_GE(fx.counts().puffs[int(ImpactSurface::Flesh)], log.hits);
    EXPECT_GT(fx.counts().rocket_trails, 0);
    EXPECT_TRUE(smoke_seen);
}
