// What the frame gathers from the scene at each level of detail.
#include "platform/render/scene_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/anim/renderers.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

// One burst of long-lived particles sprayed all round (a covering cloud and additive
// sparks), bursts that live 24 frames, a steady stream, and a jet that sends every particle
// the same way.
constexpr const char* kEmitters = R"({"objects": [
  {"name": "Dust", "components": [{"type": "ParticleSystem", "playOnAwake": true,
     "duration": 0.1, "emissionRate": 0, "burstCount": 400, "lifetime": 10, "speed": 2,
     "spreadAngle": 180, "gravity": 0.5, "startColor": [0.6, 0.5, 0.4, 0.6],
     "endColor": [0.6, 0.5, 0.4, 0.6], "maxParticles": 400}]},
  {"name": "Sparks", "components": [{"type": "ParticleSystem", "playOnAwake": true,
     "duration": 0.1, "emissionRate": 0, "burstCount": 400, "lifetime": 10, "speed": 3,
     "spreadAngle": 40, "startColor": [0.5, 0.3, 0.1, 1], "endColor": [0.5, 0.3, 0.1, 1],
     "additive": true, "maxParticles": 400}]},
  {"name": "Bursts", "components": [{"type": "ParticleSystem", "playOnAwake": true, "looping": true,
     "duration": 0.05, "emissionRate": 0, "burstCount": 27, "lifetime": 0.4, "spreadAngle": 180,
     "gravity": 1, "maxParticles": 1000}]},
  {"name": "Stream", "components": [{"type": "ParticleSystem", "playOnAwake": true, "looping": true,
     "duration": 1, "emissionRate": 240, "lifetime": 10, "spreadAngle": 25, "maxParticles": 1000}]},
  {"name": "Jet", "components": [{"type": "ParticleSystem", "playOnAwake": true,
     "duration": 0.1, "emissionRate": 0, "burstCount": 50, "lifetime": 10, "spreadAngle": 0,
     "maxParticles": 50}]}]})";

std::vector<Particle> drawn(TestWorld& t, const char* name, RenderQuality q) {
    std::vector<Particle> out;
    append_particles_at(*t.find(name)->get_component<ParticleSystem>(), q, out);
    return out;
}

}  // namespace

TEST(SceneRenderParticles, HighAndMediumDrawEveryParticleAsItIs) {
    TestWorld t;
    t.load(kEmitters);
    t.step(3);
    for (const char* name : {"Dust", "Sparks", "Bursts", "Stream", "Jet"}) {
        std::vector<Particle> all;
        t.find(name)->get_component<ParticleSystem>()->append_particles(all);
        ASSERT_FALSE(all.empty());
        for (RenderQuality q : {RenderQuality::High, RenderQuality::Medium}) {
            std::vector<Particle> got = drawn(t, name, q);
            ASSERT_EQ(got.size(), all.size()) << name;
            for (size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].position, all[i].position);
                EXPECT_EQ(got[i].color, all[i].color);
                EXPECT_EQ(got[i].size, all[i].size);
            }
        }
    }
    RenderFrame f;
    build_render_frame(t.world(), f);
    size_t all = 0;
    for (const char* name : {"Dust", "Sparks", "Bursts", "Stream", "Jet"})
        all += t.find(name)->get_component<ParticleSystem>()->particles().size();
    EXPECT_EQ(f.particles.size(), all) << "the default is high";
}

TEST(SceneRenderParticles, LowDrawsHalfASprayEachKeptOneStandingForTwoAndTheSameOnesAllAlong) {
    TestWorld t;
    t.load(kEmitters);
    t.step(3);
    struct Case {
        const char* name;
        Color want;
    } cases[] = {{"Dust", {0.6f, 0.5f, 0.4f, 0.6f * 1.4f}}, {"Sparks", {1.0f, 0.6f, 0.2f, 1.0f}}};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(cases[c].name);
        std::vector<Particle> low = drawn(t, cases[c].name, RenderQuality::Low);
        EXPECT_GT(low.size(), 160u);
        EXPECT_LT(low.size(), 240u);
        for (const Particle& p : low) {
            EXPECT_NEAR(p.color.r, cases[c].want.r, 1e-5f);
            EXPECT_NEAR(p.color.g, cases[c].want.g, 1e-5f);
            EXPECT_NEAR(p.color.b, cases[c].want.b, 1e-5f);
            EXPECT_NEAR(p.color.a, cases[c].want.a, 1e-5f);
        }
    }
    // A particle's pick holds over its life while it flies and falls and older ones die
    // before it (27 at a time): none blinks in and out. Particles are told apart by their
    // sideways velocity, which nothing changes.
    auto picks = [&] {
        const auto& live = t.find("Bursts")->get_component<ParticleSystem>()->particles();
        std::vector<Particle> low = drawn(t, "Bursts", RenderQuality::Low);
        std::map<std::pair<float, float>, bool> kept;
        for (const LiveParticle& l : live) {
            if (l.age == 0) continue;  // just out, all at the emitter: not told apart by place
            bool in = std::any_of(low.begin(), low.end(), [&](const Particle& p) { return p.position == l.position; });
            kept[{l.velocity.x, l.velocity.z}] = in;
        }
        return kept;
    };
    t.step(30);
    const auto first = picks();
    for (int frame = 0; frame < 12; ++frame) {
        t.step();
        int both = 0, drawn_both = 0;
        for (const auto& [v, in] : picks()) {
            auto it = first.find(v);
            if (it == first.end()) continue;
            ++both;
            drawn_both += in;
            EXPECT_EQ(in, it->second);
        }
        EXPECT_GT(both, 50);
        EXPECT_GT(drawn_both, 10);
        EXPECT_LT(drawn_both, both - 10);
    }
    // A stream (a few at a time, the gun's flash and smoke) and a jet that sends every
    // particle the same way are drawn whole.
    for (const char* name : {"Stream", "Jet"})
        EXPECT_EQ(drawn(t, name, RenderQuality::Low).size(),
                  t.find(name)->get_component<ParticleSystem>()->particles().size());

    RenderFrame f;
    build_render_frame(t.world(), f, RenderQuality::Low);
    EXPECT_EQ(f.particles.size(), drawn(t, "Dust", RenderQuality::Low).size() +
                                      drawn(t, "Sparks", RenderQuality::Low).size() +
                                      drawn(t, "Bursts", RenderQuality::Low).size() +
                                      drawn(t, "Stream", RenderQuality::Low).size() + 50u);
}
