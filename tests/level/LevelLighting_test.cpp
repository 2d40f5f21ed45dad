// The level scene's lighting dressed in the time of day of the level being played.
#include "level/LevelLighting.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/MatchState.h"
#include "core/levels.h"
#include "platform/render/scene_render.h"
#include "support/test_world.h"

namespace dg {
namespace {

using test::TestWorld;

// Loads a scene with a Lighting and a LevelLighting on one object and checks what the first holds
// after a step. With a look for the level, its values replace the scene's and reach the render
// frame; without one, the scene's own values stay. The scene starts with intensity 0.7 and no sky,
// so either result can be told apart.
constexpr const char* kLit = R"({"objects": [
  {"name": "Lighting", "components": [{"type": "Lighting", "intensity": 0.7, "sky": false},
                                      {"type": "LevelLighting"}]}
]})";

TEST(LevelLighting, TheLevelsLookSetsSunSkyFogAndShadowsAndTheFrameCarriesThem) {
    for (int level : {1, 3, 4}) {
        SCOPED_TRACE(level);
        TestWorld t;
        // The level is chosen before the scene loads, so the lighting is dressed for it from the
        // first step.
        match(t.world()).Levelselected = level;
        t.load(kLit);
        t.step();
        // The expected values come from the same lookup, so this checks that they are carried
        // over, not the numbers in the table.
        const LevelLook look = level_look(t.world(), level);
        const Lighting& l = *t.find("Lighting")->get_component<Lighting>();
        EXPECT_EQ(l.direction, look.light_direction());
        EXPECT_EQ(l.color, look.sunColor);
        EXPECT_FLOAT_EQ(l.intensity, look.sunIntensity);
        EXPECT_EQ(l.ambient, look.ambient);
        EXPECT_TRUE(l.sky && l.fog && l.shadows);
        EXPECT_EQ(l.fogColor, look.skyHorizon) << "the fog melts into the horizon";
        EXPECT_FLOAT_EQ(l.shadowStrength, look.shadowStrength);

        RenderFrame f;
        build_render_frame(t.world(), f);
        EXPECT_TRUE(f.sky.enabled);
        EXPECT_EQ(f.sky.zenith, look.skyZenith);
        EXPECT_EQ(f.sky.sun, look.sunColor);
        EXPECT_TRUE(f.shadows.enabled);
        EXPECT_EQ(f.light.direction, look.light_direction()) << "the sun in the sky casts the shadows";
    }
}

TEST(LevelLighting, OutsideTheTableTheSceneKeepsItsOwnLighting) {
    // The lambda runs at once, so the folder and its levels.json exist before the world is built.
    // Level 1 is listed there, but with no look values.
    TestWorld t{[] {
        WorldOptions o = TestWorld::default_options();
        o.content_dir = test::temp_dir("lookless");
        std::ofstream(o.content_dir + "/levels.json") << R"({"beyondTable": {"killTargetPerLevel": 1,
            "killTargetBase": 0}, "levels": [{"level": 1, "intro": 2, "killTarget": 3, "briefing": "b"}]})";
        return o;
    }()};
    match(t.world()).Levelselected = 1;
    t.load(kLit);
    t.step();
    const Lighting& l = *t.find("Lighting")->get_component<Lighting>();
    EXPECT_FLOAT_EQ(l.intensity, 0.7f);
    EXPECT_FALSE(l.sky);
}

}  // namespace
}  // namespace dg
