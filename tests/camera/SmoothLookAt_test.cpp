/*
 * Drives a SmoothLookAt camera through simulated frames and checks its angles, distance and drag
 * flags after each one. TouchOrbit builds the scene, feeds touches one frame at a time and reads
 * the component's state back as JSON, so the tests also see private fields such as x and y. Each
 * frame can change x twice, by the drag and by the orbit's own turn, so the expected values add up
 * both shares. Frames therefore count: a step added to a test shifts the later angles.
 */
#include "camera/SmoothLookAt.h"

#include <gtest/gtest.h>

#include "support/field_names.h"
#include "core/MatchState.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

// A touch orbit camera around "Target" at the origin, created with yaw 90 and pitch 10.
struct TouchOrbit {
    TestWorld t;
    // The text in `extra` lands inside the component's JSON object, right after "target", so it
    // must begin with a comma, as in `, "scrollSpeed": 2`. The platform is set before the load so
    // that the component is already created as on a mobile device.
    explicit TouchOrbit(const char* extra = "") {
        t->set_platform(Platform::Mobile);
        t.load(std::string(R"({"objects": [{"name": "Target"},
            {"name": "Cam", "rotation": [10, 90, 0], "components": [
                {"type": "SmoothLookAt", "target": {"ref": "Target"})") +
               extra + "}]}]}");
    }
    // Takes a new snapshot at each call; a value kept from an earlier one doesn't follow later
    // steps.
    nlohmann::json f() { return t.fields("Cam", "SmoothLookAt"); }
    float x() { return f()["x"].get<float>(); }
    float y() { return f()["y"].get<float>(); }
    float dist() { return f()["distanceCurrent"].get<float>(); }
    // Runs exactly one frame of 1/60 s with `feed` supplying its input, so each call also adds one
    // turn of the orbit.
    void touch(const std::function<void(InputState&)>& feed) { t.step(1, 1.0f / 60, feed); }
};

}  // namespace

TEST(SmoothLookAt, FieldsInDeclaredOrderAndCreationValues) {
    TouchOrbit o;
    std::vector<std::string> declared{
        "target", "distanceMin",      "distanceMax", "distanceInitial",  "scrollSpeed",
        "xSpeed", "ySpeed",           "yMinLimit",   "yMaxLimit",        "-x",
        "-y",     "-distanceCurrent", "startTime",   "startPos",         "left",
        "right",  "upperLeft",        "upperRight",  "calibrationMatrix"};
    // Compares order as well as names. The "-" marks the private fields x, y and distanceCurrent.
    EXPECT_EQ(dg::test::FieldNames::of(*o.t.find("Cam")->get_component<SmoothLookAt>()), declared);
    EXPECT_NEAR(o.x(), 90, 1e-3f);
    EXPECT_NEAR(o.y(), 10, 1e-3f);
    EXPECT_FLOAT_EQ(o.dist(), 12.5f);
    // Before any drag it turns at -0.3 per late update, whatever the frame time.
    o.t.step(10, 0.25f);
    // Ten updates of -0.3 take 90 to 87. The long 0.25 s frames would show up here if the turn
    // were scaled by time.
    EXPECT_NEAR(o.x(), 87, 1e-3f);
}

TEST(SmoothLookAt, ADragSteersAndItsDirectionPersists) {
    TouchOrbit o;
    o.touch([](InputState& in) { in.touch_begin(0, {100, 100}); });
    EXPECT_EQ(o.f()["startPos"], nlohmann::json::parse("[100, 100]"));
    // Read after the touch began, so that frame's own turn is already in x0.
    float x0 = o.x(), y0 = o.y();
    o.touch([](InputState& in) { in.touch_move(0, {145, 145}); });
    // The offset of 45 px divided by 90 gives 0.5. The orbit's rate has switched from -0.3 to +0.7
    // within the same frame, because the drag went right.
    EXPECT_NEAR(o.x(), x0 + 0.5f + 0.7f, 1e-4f) << "drag +0.5, then the orbit +0.7";
    // Dragging up lowers the pitch by the same 45 / 90, and nothing else moves y.
    EXPECT_NEAR(o.y(), y0 - 0.5f, 1e-4f);
    EXPECT_TRUE(o.f()["right"].get<bool>());
    EXPECT_FALSE(o.f()["left"].get<bool>());
    EXPECT_TRUE(o.f()["upperRight"].get<bool>());
    EXPECT_FALSE(o.f()["upperLeft"].get<bool>());
    // Lifted: the turn keeps its direction at 0.7 per late update.
    o.touch([](InputState& in) { in.touch_end(0, {145, 145}); });
    float x1 = o.x();
    o.t.step(10);
    EXPECT_NEAR(o.x(), x1 + 7, 1e-3f);
    // Each moving frame adds the whole offset from the start again, not this frame's step.
    o.touch([](InputState& in) { in.touch_begin(0, {300, 300}); });
    o.touch([](InputState& in) { in.touch_move(0, {120, 300}); });
    float x2 = o.x();
    o.touch([](InputState& in) { in.touch_move(0, {119, 300}); });
    // The start is x 300, so at 119 the offset is -181 px and the drag adds -181 / 90, about
    // -2.01, plus -0.7 for the orbit now turning left. Counting only this frame's single pixel
    // would give -1 / 90 instead.
    EXPECT_NEAR(o.x(), x2 - 181.0f / 90 - 0.7f, 1e-3f);
    EXPECT_TRUE(o.f()["left"].get<bool>());
}

TEST(SmoothLookAt, ZeroOffsetCountsAsRightward) {
    TouchOrbit o;
    o.touch([](InputState& in) { in.touch_begin(0, {100, 100}); });
    o.touch([](InputState& in) { in.touch_move(0, {100, 80}); });
    // The finger moved straight down, so the horizontal offset is 0 and falls on the right-hand
    // side of the choice. The vertical offset of -20 sets upperLeft.
    EXPECT_TRUE(o.f()["right"].get<bool>());
    EXPECT_TRUE(o.f()["upperLeft"].get<bool>()) << "downward drag";
    o.touch([](InputState& in) { in.touch_move(0, {100, 100}); });
    EXPECT_TRUE(o.f()["upperRight"].get<bool>()) << "back at the start: zero counts as up";
}

TEST(SmoothLookAt, ATouchThatBeginsAndLiftsWithoutMovingOnlySetsStartPos) {
    TouchOrbit o;
    // One ordinary frame runs before the snapshot, so the comparison starts from a camera that has
    // already been updated.
    o.t.step();
    auto before = o.f();
    o.touch([](InputState& in) { in.touch_begin(0, {200, 50}); });
    o.touch([](InputState&) {});  // resting
    o.touch([](InputState& in) { in.touch_end(0, {200, 50}); });
    auto after = o.f();
    EXPECT_EQ(after["startPos"], nlohmann::json::parse("[200, 50]"));
    for (const char* k : {"left", "right", "upperLeft", "upperRight", "y", "distanceCurrent"})
        EXPECT_EQ(after[k], before[k]) << k;
    // Three touch frames at -0.3 make -0.9. The rate stays at its starting value because no drag
    // has chosen a direction.
    EXPECT_NEAR(after["x"].get<float>(), before["x"].get<float>() - 0.9f, 1e-4f)
        << "only the orbit's own -0.3 per frame";
}

TEST(SmoothLookAt, PinchAndWheelSetTheDistanceWithinTheLimits) {
    TouchOrbit o(R"(, "scrollSpeed": 2)");
    o.touch([](InputState& in) {
        in.touch_begin(0, {100, 100});
        in.touch_begin(1, {200, 100});
    });
    o.touch([](InputState& in) { in.touch_move(1, {204, 100}); });
    // The distance starts at 12.5 and 4 px of spread take off 2, which is 0.5 per pixel in this
    // setup.
    EXPECT_NEAR(o.dist(), 10.5f, 1e-4f) << "spreading 100 -> 104 px brings it 2 nearer";
    EXPECT_NEAR(distance(o.t.find("Cam")->transform().position(), Vec3::zero()), 10.5f, 1e-3f);
    o.touch([](InputState& in) { in.touch_move(1, {224, 100}); });
    // Another 20 px would take off 10 and leave 0.5, so the limit holds it at 10.
    EXPECT_FLOAT_EQ(o.dist(), 10) << "never nearer than 10";
    o.touch([](InputState& in) { in.touch_move(1, {219, 100}); });
    // The gap shrinks from 124 to 119 px, which adds 2.5 to the limited 10. The overshoot of the
    // previous frame isn't remembered, or the result would be 3.
    EXPECT_NEAR(o.dist(), 12.5f, 1e-4f) << "pinching in moves it away";
    o.t.step(1, 1.0f / 60, [](InputState& in) { in.add_axis("Mouse ScrollWheel", -1); });
    EXPECT_NEAR(o.dist(), 14.5f, 1e-4f) << "wheel times scrollSpeed";
    o.t.step(1, 1.0f / 60, [](InputState& in) { in.add_axis("Mouse ScrollWheel", -1); });
    // A second notch would give 14.5 + 2 = 16.5, which is cut to 15.
    EXPECT_FLOAT_EQ(o.dist(), 15);
}

TEST(SmoothLookAt, KeepsTurningWhilePausedOrTimeStopped) {
    TouchOrbit o;
    float x0 = o.x();
    match(o.t.world()).isPause = true;
    o.t.step(5);
    // Cleared before time is stopped, so that each condition is tried alone. The two runs of five
    // frames at -0.3 add up to the -3 expected below.
    match(o.t.world()).isPause = false;
    o.t->set_time_scale(0);
    o.t.step(5);
    EXPECT_NEAR(o.x(), x0 - 3, 1e-3f);
}

// Uses a bare TestWorld because TouchOrbit always supplies a target. Both the position and the
// angle x must stay as they were, so the turn isn't building up unseen.
TEST(SmoothLookAt, WithoutATargetTheOrbitStandsStill) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "Cam", "position": [1, 2, 3],
        "components": [{"type": "SmoothLookAt"}]}]})");
    float x0 = t.fields("Cam", "SmoothLookAt")["x"].get<float>();
    t.step(5);
    EXPECT_EQ(t.find("Cam")->transform().position(), (Vec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(t.fields("Cam", "SmoothLookAt")["x"].get<float>(), x0);
}
