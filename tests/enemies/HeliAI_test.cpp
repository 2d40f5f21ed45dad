// The helicopter's flight step (arrival below its target, departure above it) and the two
// rotors.
#include "enemies/HeliAI.h"

#include "enemies/HeliAIReturn.h"
#include "enemies/enemy_scene.h"

namespace dg {
namespace {

using namespace test::enemies;
using test::TestWorld;

/// "Heli" at the origin flying with `type` towards "Goal" at `goal`.
void load_flight(TestWorld& t, const char* type, Vec3 goal, float vertical, float speed) {
    t.load(scene({point("Goal", goal),
                  json{{"name", "Heli"},
                       {"components", json::array({json{{"type", type},
                                                        {"verticalDistance", vertical},
                                                        {"maxMovementSpeed", speed},
                                                        {"target", obj_ref("Goal")}}})}}}));
}

TEST(HeliAI, FlightStepTakesTheSignedMinimumOnEachAxis) {
    // Goal 100 along +x and 100 along -z, speed 10, one frame of 0.1 s: on x the speed limit
    // wins (10 x 0.707 x 0.1), on z the whole remaining distance per second (-100 x 0.1).
    struct Case {
        const char* type;
        Vec3 goal;
        float vertical;
        Vec3 step;
    } cases[] = {
        {"HeliAI", {100, 0, -100}, 0, {0.70711f, 0, -10}},
        {"HeliAIReturn", {100, 0, -100}, 0, {0.70711f, 0, -10}},
        // Arrival heads 30 below its target: the goal lies 10 down (negative: whole distance).
        {"HeliAI", {0, 20, 0}, 30, {0, -1, 0}},
        // Departure heads 30 above: 50 up, limited to the speed.
        {"HeliAIReturn", {0, 20, 0}, 30, {0, 1, 0}},
        // At the goal point it stays put.
        {"HeliAI", {0, 5, 0}, 5, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " to " + std::to_string(c.goal.y));
        TestWorld t;
        load_flight(t, c.type, c.goal, c.vertical, 10);
        t.step(1, 0.1f);
        Vec3 p = t.find("Heli")->transform().position();
        EXPECT_NEAR(p.x, c.step.x, 1e-4f);
        EXPECT_NEAR(p.y, c.step.y, 1e-4f);
        EXPECT_NEAR(p.z, c.step.z, 1e-4f);
        EXPECT_EQ(t.find("Heli")->transform().rotation(), Quat::identity());
    }
}

TEST(HeliAI, FlightStandsStillWhileTimeIsStopped) {
    TestWorld t;
    load_flight(t, "HeliAI", {100, 0, 100}, 0, 10);
    t->set_time_scale(0);
    t.step(10);
    EXPECT_EQ(t.find("Heli")->transform().position(), Vec3{});
}

TEST(HeliRotors, MainRotorFollowsGameTimeTailRotorFlipsEveryFrameEvenWhenStopped) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "Top"}, {"name": "Tail"},
      {"name": "Heli", "components": [
        {"type": "HeliMainWing", "topfan": {"ref": "Top"}},
        {"type": "HeliBackWingSpin", "backFan": {"ref": "Tail"}}]}]})");
    Transform& top = t.find("Top")->transform();
    Transform& tail = t.find("Tail")->transform();
    t.step(1, 0.01f);  // 10 degrees of main rotor; tail 180 - 10 about x
    EXPECT_NEAR(angle_between(top.local_rotation(), Quat::angle_axis(10, {0, 0, 1})), 0, 0.01f);
    EXPECT_NEAR(angle_between(tail.local_rotation(), Quat::angle_axis(170, {1, 0, 0})), 0, 0.01f);
    t->set_time_scale(0);
    Quat main_before = top.local_rotation();
    Quat tail_before = tail.local_rotation();
    t.step();
    EXPECT_NEAR(angle_between(top.local_rotation(), main_before), 0, 1e-3f) << "main rotor stands";
    EXPECT_NEAR(
        angle_between(tail.local_rotation(), tail_before * Quat::angle_axis(180, {1, 0, 0})), 0,
        0.01f)
        << "tail rotor turns 180 about its local x";
    t.step();
    EXPECT_NEAR(angle_between(tail.local_rotation(), tail_before), 0, 0.01f);
}

}  // namespace
}  // namespace dg
