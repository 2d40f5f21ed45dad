/*
 * Checks an orbit camera by loading small JSON scenes, stepping the world and comparing the
 * camera's pose and fields with worked values. Most tests go through the Orbit helper, which owns
 * its own world, so that each camera starts from the same state. The camera reads its angles and
 * the accelerometer calibration at creation, so a test has to set up rotation or acceleration
 * before the load; distance, turn and following show only after a step.
 */
#include "camera/CameraRotation.h"

#include <gtest/gtest.h>

#include "support/field_names.h"
#include "core/MatchState.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

void expect_vec(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// An orbit camera around "Target" at (5, 0, 5), created with Euler `rot`.
struct Orbit {
    TestWorld t;
    // `extra` is pasted straight after the target's closing brace, so a non-empty value has to
    // begin with a comma.
    explicit Orbit(const char* rot = "[30, 45, 0]", const char* extra = "") {
        t.load(std::string(R"({"objects": [
            {"name": "Target", "position": [5, 0, 5]},
            {"name": "Cam", "rotation": )") +
               rot + R"(, "components": [
                {"type": "CameraRotation", "target": {"ref": "Target"})" +
               extra + "}]}]}");
    }
    float field(const char* n) { return t.fields("Cam", "CameraRotation")[n].get<float>(); }
    Transform& cam() { return t.find("Cam")->transform(); }
    Transform& target() { return t.find("Target")->transform(); }
    float distance() { return dg::distance(cam().position(), target().position()); }
};

}  // namespace

TEST(CameraRotation, CreationReadsTheObjectAndTheFirstStepPlacesItBehindTheTarget) {
    Orbit o;
    // The names cross over: field x holds the yaw, taken from Euler y (45), and field y the pitch,
    // taken from Euler x (30).
    EXPECT_NEAR(o.field("x"), 45, 1e-3f);
    EXPECT_NEAR(o.field("y"), 30, 1e-3f);
    EXPECT_FLOAT_EQ(o.field("distanceCurrent"), 12.5f);
    std::vector<std::string> declared{
        "target",           "distanceMin", "distanceMax", "-distanceInitial",
        "yMinLimit",        "yMaxLimit",   "-x",          "-y",
        "-distanceCurrent", "-left",       "-right",      "-calibrationMatrix"};
    EXPECT_EQ(dg::test::FieldNames::of(*o.t.find("Cam")->get_component<CameraRotation>()),
              declared);

    o.t.step();
    // One late update has already taken 0.08 degrees off the yaw. The camera sits 12.5 units
    // behind the target along its own view axis.
    Quat r = Quat::euler(30, 45 - 0.08f, 0);
    EXPECT_NEAR(angle_between(o.cam().rotation(), r), 0, 1e-2f);
    expect_vec(o.cam().position(), Vec3{5, 0, 5} + r * Vec3{0, 0, -12.5f});
    // Always looking at the target.
    expect_vec(o.cam().forward(), (o.target().position() - o.cam().position()).normalized());
}

TEST(CameraRotation, TurnsMinus8DegreesPer100LateUpdatesWhateverTheFrameRate) {
    // The turn is 0.08 degrees for each step, so 100 steps give 8 degrees at every dt. A turn
    // scaled by time would give three different totals.
    for (float dt : {1.0f / 60, 1.0f / 20, 0.3f}) {
        Orbit o;
        float x0 = o.field("x");
        o.t.step(100, dt);
        EXPECT_NEAR(o.field("x") - x0, -8, 1e-3f) << "dt " << dt;
    }
}

TEST(CameraRotation, PauseAndStoppedTimeHoldItEvenWhenTheTargetMoves) {
    Orbit o;
    o.t.step(3);
    Vec3 pos = o.cam().position();
    Quat rot = o.cam().rotation();
    float x = o.field("x");

    // Each hold is tried alone: first the pause flag, then time scale 0 with the flag lowered
    // again. The target moves in both, so a camera that still followed would be noticed.
    match(o.t.world()).isPause = true;
    o.target().set_position({50, 0, 0});
    o.t.step(10);
    match(o.t.world()).isPause = false;
    o.t->set_time_scale(0);
    o.target().set_position({-50, 0, 0});
    o.t.step(10, 1.0f / 60, [](InputState& in) { in.add_axis("Mouse ScrollWheel", 5); });
    EXPECT_EQ(o.cam().position(), pos);
    EXPECT_EQ(o.cam().rotation(), rot);
    EXPECT_FLOAT_EQ(o.field("x"), x);
    EXPECT_FLOAT_EQ(o.field("distanceCurrent"), 12.5f);

    o.t->set_time_scale(1);
    o.t.step();
    // Only one step's turn is added, so the twenty held steps are not caught up.
    EXPECT_NEAR(o.field("x"), x - 0.08f, 1e-4f);
    EXPECT_NEAR(o.distance(), 12.5f, 1e-3f) << "follows the target again";
}

TEST(CameraRotation, WheelForwardBringsItNearerWithinTheLimits) {
    Orbit o;
    auto wheel = [&](float v) {
        o.t.step(1, 1.0f / 60, [&](InputState& in) { in.add_axis("Mouse ScrollWheel", v); });
    };
    // Each unit moves the camera one unit nearer: 12.5 becomes 11.5, then 10.5, and the third
    // would reach 9.5 but stops at 10. Going back 20 would give 30 and stops at 15.
    wheel(1);
    EXPECT_FLOAT_EQ(o.field("distanceCurrent"), 11.5f);
    wheel(1);
    wheel(1);
    EXPECT_FLOAT_EQ(o.field("distanceCurrent"), 10) << "never nearer than 10";
    EXPECT_NEAR(o.distance(), 10, 1e-3f);
    wheel(-20);
    EXPECT_FLOAT_EQ(o.field("distanceCurrent"), 15) << "never farther than 15";
    EXPECT_NEAR(o.distance(), 15, 1e-3f);
}

TEST(CameraRotation, PitchAtCreationIsWrappedOnceAndLimited) {
    struct Case {
        const char* rot;
        float pitch;
    } cases[] = {{"[30, 0, 0]", 30}, {"[350, 0, 0]", 80}, {"[0, 0, 0]", 0}, {"[-50, 0, 0]", 80}};
    for (const auto& c : cases) {
        Orbit o(c.rot);
        o.t.step();
        EXPECT_NEAR(o.field("y"), c.pitch, 1e-3f) << c.rot;
        EXPECT_NEAR(o.cam().euler_angles().x, c.pitch, 1e-2f) << c.rot;
    }
}

TEST(CameraRotation, WithoutATargetTheCameraStaysWhereItIs) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "Target"}, {"name": "Cam", "position": [1, 2, 3],
        "components": [{"type": "CameraRotation"}]}]})");
    t.step(5);
    EXPECT_EQ(t.find("Cam")->transform().position(), (Vec3{1, 2, 3}));
    Orbit o;
    o.t->destroy(o.t.find("Target"));
    o.t.step();
    // The pose to compare with is taken one step after the destroy, so only later movement would
    // fail the test.
    Vec3 pos = o.cam().position();
    o.t.step(5);
    EXPECT_EQ(o.cam().position(), pos);
}

TEST(CameraRotation, FreezesTheBodyAndCalibratesTheAccelerometer) {
    TestWorld t;
    // Has to come before the load, because the calibration uses the reading present when the
    // camera is created.
    t->input().set_acceleration({0, -1, 0});  // phone held upright
    t.load(R"({"objects": [{"name": "Cam", "components": [{"type": "Rigidbody"},
        {"type": "CameraRotation"}]}]})");
    EXPECT_TRUE(t.find("Cam")->get_component<RigidBody>()->freezeRotation);
    auto* c = t.find("Cam")->get_component<CameraRotation>();
    // The pose at calibration reads as flat; a reading turned with the phone stays turned.
    expect_vec(c->getAccelerometer({0, -1, 0}), {0, 0, -1}, 1e-5f);
    // The same quarter turn about x as above: it takes -y to -z, and therefore +z to -y.
    expect_vec(c->getAccelerometer({0, 0, 1}), {0, -1, 0}, 1e-5f);
    // One turn is added first: -365 + 360 = -5, which is inside the limits.
    EXPECT_FLOAT_EQ(CameraRotation::ClampAngle(-365, -360, 360), -5);
}
