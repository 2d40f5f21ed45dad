// The climber: straight up under physics, the hand-over at the top, and the fall of a
// climber that is shot on the way up.
#include "enemies/StairSoldierAI.h"

#include "enemies/SoldierAI.h"
#include "enemies/enemy_scene.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

/// A climber "C" at the origin below "Top" (0, 5, 0), handing over to its own SoldierAI.
void load_stairs(TestWorld& t) {
    add_flash(t);
    json climb = soldier_fields("StairSoldierAI", "C", "Top", 0.5f);
    // The climber hands over to the SoldierAI on its own object. That one starts disabled and
    // shares the goal and the range, so it is already in range when the climb ends.
    climb["SoldAIscriptInvoke"] = {{"ref", "C"}, {"component", "SoldierAI"}};
    json take_over = soldier_fields("SoldierAI", "C", "Top", 0.5f);
    take_over["enabled"] = false;
    t.load(scene({player_station({0, 6, 20}), capsule({0, 6, 20}), fire_sound(),
                  point("Top", {0, 5, 0}), make_soldier("C", {0, 0, 0}, {climb, take_over})}));
}

TEST(StairSoldierAI, ClimbsStraightUpAndHandsOverAtTheTop) {
    TestWorld t;
    load_stairs(t);
    SoldierAI& s = *t.find("C")->get_component<SoldierAI>();
    t.run_for(1.0f);
    Vec3 p = t.find("C")->transform().position();
    EXPECT_GT(p.y, 0.55f);
    EXPECT_LT(p.y, 0.81f);
    EXPECT_NEAR(p.x, 0, 1e-4f);
    EXPECT_NEAR(p.z, 0, 1e-4f);
    EXPECT_TRUE(anim(t, "C").is_playing("Walk"));
    EXPECT_FALSE(s.enabled());
    EXPECT_FLOAT_EQ(health(t), 1000.0f);
    // The climb to y 4.5 takes about 6.7 s at roughly 0.67 units a second. Seven seconds in all
    // leave only a short time for the SoldierAI to fire, so a slower climb would break the checks
    // below.
    t.run_for(6.0f);
    EXPECT_EQ(t.fields("C", "StairSoldierAI")["climbUp"], false);
    EXPECT_TRUE(s.enabled());
    EXPECT_NEAR(t.find("C")->transform().position().y, 4.5f, 0.05f) << "stops at the range";
    EXPECT_LT(health(t), 1000.0f) << "the SoldierAI fires";
}

TEST(StairSoldierAI, AShotClimberGetsGravityAndAPushEveryFrame) {
    struct Case {
        // The list differs from the one that stops a ground soldier: "Daying_on_back" lets that
        // one walk on but makes a climber fall.
        const char* clip;
        bool falls;
    } cases[] = {{"Daying_on_belt", true},
                 {"Daying_squat", true},
                 {"Daying_on_back", true},
                 {"MRG_Daying_squat", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        TestWorld t;
        load_stairs(t);
        t.run_for(1.0f);
        shoot(anim(t, "C"), c.clip);
        // The sideways speed is sampled twice, a quarter of a second apart. A single push would
        // leave both samples about equal, while a push in every frame keeps adding to the speed.
        t.run_for(0.25f);
        RigidBody& b = body(t, "C");
        float vx1 = b.velocity().x;
        t.run_for(0.25f);
        float vx2 = b.velocity().x;
        // make_soldier creates the body without gravity, so it can only be on if the climber
        // switched it on after the shot.
        EXPECT_EQ(b.useGravity, c.falls);
        if (c.falls) {
            EXPECT_LT(vx1, -1.0f);
            EXPECT_LT(vx2, vx1 - 1.0f) << "the push goes on every frame";
            EXPECT_LT(b.velocity().y, -1.0f) << "falling";
            EXPECT_FALSE(anim(t, "C").is_playing("Walk"));
        } else {
            EXPECT_NEAR(vx2, 0, 1e-4f);
            EXPECT_TRUE(anim(t, "C").is_playing("Walk"));
        }
    }
}

TEST(StairSoldierAI, PushesDoNotPileUpWhileTimeStandsStill) {
    TestWorld t;
    load_stairs(t);
    t.run_for(1.0f);
    shoot(anim(t, "C"), "Daying_on_belt");
    t.run_for(0.25f);
    RigidBody& b = body(t, "C");
    // The climber has been pushed for a quarter of a second by now, so this speed is the base for
    // both the frozen and the resumed frames.
    const float before = b.velocity().x;
    t->set_time_scale(0);
    t.step(120);
    EXPECT_EQ(b.velocity().x, before);
    t->set_time_scale(1);
    t.step(3);
    // Three frames of push (0.6 units per second here), not the 120 frozen ones as well.
    EXPECT_LT(b.velocity().x, before);
    // Three pushes add 1.8, which stays inside the limit of 2. The 120 frozen frames would add 72
    // more.
    EXPECT_GT(b.velocity().x, before - 2.0f);
}

}  // namespace
}  // namespace dg
