// The helicopter trooper: making for its landing point, and what it does once landed by
// its distance to `player2`.
#include "enemies/HeliSoldierAI.h"

#include "enemies/SoldierAI.h"
#include "enemies/enemy_scene.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

/// A trooper "H" at the origin making for "Land" at (0, 0, land_z) with radius 1, firing
/// range 3 to "P2" at (0, 0, p2_z); its SoldierAI (disabled) would walk to "Far".
void load_trooper(TestWorld& t, float land_z, float p2_z) {
    add_flash(t);
    json jump = soldier_fields("HeliSoldierAI", "H", "Land", 1);
    jump["runDistance"] = 3;
    jump["player2"] = obj_ref("P2");
    jump["runAnim"] = {{"clip", "Run"}};
    jump["AIScriptInvoke"] = {{"ref", "H"}, {"component", "SoldierAI"}};
    json take_over = soldier_fields("SoldierAI", "H", "Far", 0.1f);
    take_over["enabled"] = false;
    t.load(
        scene({player_station({0, 1, 20}), capsule({0, 1, 20}), fire_sound(),
               point("Land", {0, 0, land_z}), point("P2", {0, 0, p2_z}), point("Far", {0, 0, 50}),
               make_soldier("H", {0, 0, 0}, {jump, take_over}, false, "HeliStandingEnemy")}));
}

TEST(HeliSoldierAI, LandedItHandsOverFiresOrBothByItsDistanceToPlayer2) {
    struct Case {
        float p2;  // distance to player2; attackDist 1, runDistance 3
        bool hands_over;
        bool fires;
    } cases[] = {{0.5f, false, true}, {5, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p2);
        TestWorld t;
        load_trooper(t, 0.5f, c.p2);
        t.step();
        EXPECT_EQ(t.fields("H", "HeliSoldierAI")["jump"], false);
        EXPECT_TRUE(body(t, "H").frozen());
        EXPECT_EQ(t.find("H")->get_component<SoldierAI>()->enabled(), c.hands_over);
        EXPECT_EQ(health(t) < 1000.0f, c.fires);
        if (c.fires) {
            EXPECT_FLOAT_EQ(health(t), 1000.0f - 0.08f);
            EXPECT_TRUE(anim(t, "H").is_playing("Fire"));
        }
        EXPECT_EQ(anim(t, "H").is_playing("Run"), !c.fires) << "firing stops the run clip";
    }
}

TEST(HeliSoldierAI, MakesForItsLandingPointUnlessAStoppingDeathClipPlays) {
    struct Case {
        const char* clip;  // "" not shot
        bool walks;
    } cases[] = {{"", true},
                 {"Daying_on_belt", false},
                 {"Daying_squat", false},
                 {"Daying_on_back", false},
                 {"MRG_Daying_squat", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        TestWorld t;
        load_trooper(t, 3, 10);
        t.step();
        if (*c.clip) shoot(anim(t, "H"), c.clip);
        t.run_for(1);
        float z = t.find("H")->transform().position().z;
        EXPECT_EQ(z > 0.5f, c.walks) << z;
        EXPECT_EQ(t.fields("H", "HeliSoldierAI")["jump"], true);
    }
    TestWorld t;
    load_trooper(t, 3, 10);
    t.run_for(4);
    EXPECT_EQ(t.fields("H", "HeliSoldierAI")["jump"], false) << "landed within the radius";
    EXPECT_TRUE(t.find("H")->get_component<SoldierAI>()->enabled());
    // The SoldierAI walks on to its own goal: move requests displace the frozen body.
    EXPECT_GT(t.find("H")->transform().position().z, 2.1f);
}

}  // namespace
}  // namespace dg
