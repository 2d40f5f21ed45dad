/*
 * Checks how mouse and touch movement turn a gun camera, by feeding input into single steps and
 * reading back the stored angles and the object's rotation. The fixture's make() sets platform and
 * screen before it loads the scene, because the drag area is worked out once, when the component
 * is created. Movement then passes through the pause and time checks, the drag area, the
 * sensitivity and the angle limits before it reaches rotationX and rotationY. Where a second setup
 * is needed, a test builds another world beside the fixture's.
 */
#include "camera/MouseLock.h"

#include <gtest/gtest.h>

#include "support/field_names.h"
#include "core/MatchState.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

// A gun camera carrying MouseLock on a 1000 x 500 screen: the drag area is x < 850.
struct MouseLockFixture : ::testing::Test {
    TestWorld t;
    // Points into the world held by `t` and is set by make(); once that world is replaced it must
    // not be used until make() has run again.
    MouseLock* look = nullptr;

    // `fields` is pasted behind the type name, so a non-empty value has to begin with a comma.
    void make(Platform p, const std::string& fields = "", const char* rot = "[0, 0, 0]") {
        t->set_platform(p);
        t->set_screen_size(1000, 500);
        t.load(std::string(R"({"objects": [{"name": "Gun", "rotation": )") + rot +
               R"(, "components": [{"type": "MouseLock")" + fields + "}]}]}");
        look = t.find("Gun")->get_component<MouseLock>();
        ASSERT_NE(look, nullptr);
    }
    void mouse(float x, float y, float mx, float my) {
        t.step(1, 1.0f / 60, [&](InputState& in) {
            in.set_mouse_position({x, y});
            if (mx != 0) in.add_axis("Mouse X", mx);
            if (my != 0) in.add_axis("Mouse Y", my);
        });
    }
    /// Movement only; the position stays where the input has it.
    void mouse_motion(float mx, float my) {
        t.step(1, 1.0f / 60, [&](InputState& in) {
            in.add_axis("Mouse X", mx);
            in.add_axis("Mouse Y", my);
        });
    }
    Vec3 forward() { return t.find("Gun")->transform().forward(); }
};

void expect_quat(Quat a, Quat b) { EXPECT_NEAR(angle_between(a, b), 0, 1e-2f); }

}  // namespace

// Only one turn is ever added or removed: 725 becomes 365, still too large, and is cut to 360.
// Exactly 360 is not wrapped, while 370 becomes 10 and so fits under a limit of 20.
TEST(MouseLockClampAngle, WrapsOnceThenLimits) {
    struct Case {
        float angle, min, max, want;
    } cases[] = {
        {365, -360, 360, 5},     {-365, -360, 360, -5}, {725, -360, 360, 360},
        {-725, -360, 360, -360}, {360, -360, 360, 360}, {-360, -360, 360, -360},
        {25, -20, 20, 20},       {-25, -20, 20, -20},   {370, -20, 20, 10},
        {7, -20, 20, 7},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MouseLock::ClampAngle(c.angle, c.min, c.max), c.want)
            << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(MouseLockFixture, CreationTakesTheDragAreaAndTheRotationAndFreezesTheBody) {
    t->set_screen_size(1000, 500);
    // Loaded by hand instead of through make(), because the object needs a body beside the
    // MouseLock.
    t.load(R"({"objects": [{"name": "Gun", "rotation": [0, 30, 0],
        "components": [{"type": "Rigidbody"}, {"type": "MouseLock"}]}]})");
    auto f = t.fields("Gun", "MouseLock");
    // 85 percent of the 1000 pixel width gives 850; the height is used in full.
    EXPECT_EQ(f["rectRotate"], nlohmann::json::parse("[0, 0, 850, 500]")) << f.dump();
    EXPECT_TRUE(t.find("Gun")->get_component<RigidBody>()->freezeRotation);
    expect_quat(t.find("Gun")->get_component<MouseLock>()->originalRotation, Quat::euler(0, 30, 0));
    std::vector<std::string> declared{"axes",      "sensitivityX",     "sensitivityY", "minimumX",
                                      "maximumX",  "minimumY",         "maximumY",     "rotationX",
                                      "rotationY", "originalRotation", "-rectRotate"};
    EXPECT_EQ(dg::test::FieldNames::of(*t.find("Gun")->get_component<MouseLock>()), declared);
    // The area is not recomputed when the screen changes later.
    t->set_screen_size(2000, 1000);
    t.step();
    EXPECT_EQ(t.fields("Gun", "MouseLock")["rectRotate"],
              nlohmann::json::parse("[0, 0, 850, 500]"));
}

TEST_F(MouseLockFixture, DesktopUsesTheMouseAtTwiceTheSensitivityAndIgnoresTouches) {
    make(Platform::Desktop, "", "[0, 30, 0]");
    // With both axes driven, the mouse counts at twice the sensitivity, which makes one degree per
    // unit against half a degree per pixel for touch.
    mouse(100, 100, 1, 0);
    EXPECT_FLOAT_EQ(look->rotationX, 1) << "one unit of Mouse X is one degree";
    t.step(1, 1.0f / 60, [](InputState& in) {
        in.set_mouse_position({100, 100});
        in.touch_begin(0, {100, 100});
    });
    t.step(1, 1.0f / 60, [](InputState& in) {
        in.set_mouse_position({100, 100});
        // On the phone these 40 pixels would turn the view by 20 degrees.
        in.touch_move(0, {140, 140});
    });
    EXPECT_FLOAT_EQ(look->rotationX, 1);
    EXPECT_FLOAT_EQ(look->rotationY, 0);
    // Right turns right, up tilts up, both around the creation rotation.
    mouse(100, 100, 9, 10);
    EXPECT_FLOAT_EQ(look->rotationX, 10);
    EXPECT_FLOAT_EQ(look->rotationY, 10);
    // The yaw adds to the creation angle, 30 + 10 = 40. The pitch goes in with its sign reversed,
    // because a positive Euler x tilts the view down.
    expect_quat(t.find("Gun")->transform().local_rotation(), Quat::euler(-10, 40, 0));
    EXPECT_GT(forward().y, 0);
}

TEST_F(MouseLockFixture, EditorCountsAsDesktop) {
    make(Platform::Editor);
    mouse(100, 100, 2, 0);
    EXPECT_FLOAT_EQ(look->rotationX, 2);
}

TEST_F(MouseLockFixture, MobileUsesTheFirstTouchAtHalfADegreePerPixel) {
    make(Platform::Mobile);
    t.step(1, 1.0f / 60, [](InputState& in) {
        in.set_mouse_position({100, 100});
        in.add_axis("Mouse X", 50);
        in.touch_begin(0, {100, 100});
    });
    EXPECT_FLOAT_EQ(look->rotationX, 0) << "the mouse is ignored on the phone";
    // The touch begins in one step and moves in the next, so there is a movement to measure: 1
    // pixel right gives 0.5 degrees and 4 pixels up give 2.
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_move(0, {101, 104}); });
    EXPECT_FLOAT_EQ(look->rotationX, 0.5f);
    EXPECT_FLOAT_EQ(look->rotationY, 2);
    EXPECT_GT(forward().x, 0) << "a drag to the right turns the view right";
    EXPECT_GT(forward().y, 0) << "a drag upward tilts the view up";
    // No touch at all: nothing changes.
    t.step(3);
    EXPECT_FLOAT_EQ(look->rotationX, 0.5f);
}

TEST_F(MouseLockFixture, YawOnlyFromTheMouseIsUnboundedButFromTouchWrappedAndLimited) {
    make(Platform::Desktop, R"(, "axes": 1)");
    // Driving yaw alone does not double the sensitivity: 3 x 400 units at 0.5 give 600. Mouse Y
    // gets 7 each time only to show that it is ignored.
    for (int i = 0; i < 3; ++i) mouse(100, 100, 400, 7);
    EXPECT_FLOAT_EQ(look->rotationX, 600) << "no wrap, no limit";
    EXPECT_FLOAT_EQ(look->rotationY, 0) << "pitch is not driven";
    expect_quat(t.find("Gun")->transform().local_rotation(), Quat::euler(0, 600, 0));

    TestWorld t2;
    t2->set_platform(Platform::Mobile);
    t2.load(R"({"objects": [{"name": "Gun", "components": [
        {"type": "MouseLock", "axes": 1, "minimumX": -100, "maximumX": 300}]}]})");
    auto* l2 = t2.find("Gun")->get_component<MouseLock>();
    t2.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(0, {10, 10}); });
    // At half a degree per pixel, 400 pixels give 200 and the next 200 pixels reach 300. The last
    // 140 would give 370, which is wrapped to 10 before the limits are applied, so it does not
    // stop at 300.
    t2.step(1, 1.0f / 60, [](InputState& in) { in.touch_move(0, {410, 10}); });
    EXPECT_FLOAT_EQ(l2->rotationX, 200);
    t2.step(1, 1.0f / 60, [](InputState& in) { in.touch_move(0, {610, 10}); });
    EXPECT_FLOAT_EQ(l2->rotationX, 300) << "300 limits at the maximum";
    t2.step(1, 1.0f / 60, [](InputState& in) { in.touch_move(0, {750, 10}); });
    EXPECT_FLOAT_EQ(l2->rotationX, 10) << "370 wraps to 10";
}

TEST_F(MouseLockFixture, PitchStopsAtTheLimitAndComesBackAtOnce) {
    make(Platform::Desktop);
    mouse(100, 100, 0, 25);
    EXPECT_FLOAT_EQ(look->rotationY, 20) << "25 stays at 20";
    // The limited value is what gets stored, so one unit down gives 19 at once. Had 25 been kept,
    // this would give 24 and still show 20.
    mouse(100, 100, 0, -1);
    EXPECT_FLOAT_EQ(look->rotationY, 19) << "no excess stored beyond the limit";
    // Pitch-only mode limits the same way.
    TestWorld t2;
    t2.load(R"({"objects": [{"name": "Gun", "components": [{"type": "MouseLock", "axes": 2}]}]})");
    auto* l2 = t2.find("Gun")->get_component<MouseLock>();
    // 50 units at 0.5 would give 25, which is cut to 20. The Mouse X movement must leave rotationX
    // at 0 in this mode.
    t2.step(1, 1.0f / 60, [](InputState& in) {
        in.set_mouse_position({10, 10});
        in.add_axis("Mouse X", 30);
        in.add_axis("Mouse Y", 50);
    });
    EXPECT_FLOAT_EQ(l2->rotationY, 20) << "one sensitivity, no doubling, then limited";
    EXPECT_FLOAT_EQ(l2->rotationX, 0);
    expect_quat(t2.find("Gun")->transform().local_rotation(), Quat::euler(-20, 0, 0));
}

TEST_F(MouseLockFixture, OnlyTheLeft85PercentTurns) {
    make(Platform::Desktop);
    // The last pixel inside the area still turns the view; 850 is already the first one outside.
    mouse(849, 499, 1, 0);
    EXPECT_FLOAT_EQ(look->rotationX, 1);
    mouse(850, 100, 1, 0);
    EXPECT_FLOAT_EQ(look->rotationX, 1) << "the right-hand strip never turns";
    TestWorld t2;
    t2->set_platform(Platform::Mobile);
    t2->set_screen_size(1000, 500);
    t2.load(R"({"objects": [{"name": "Gun", "components": [{"type": "MouseLock"}]}]})");
    auto* l2 = t2.find("Gun")->get_component<MouseLock>();
    t2.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(0, {900, 100}); });
    // Both ends of this 40 pixel drag lie on the strip, so it is dropped and not saved up for
    // later.
    t2.step(1, 1.0f / 60, [](InputState& in) { in.touch_move(0, {860, 100}); });
    EXPECT_FLOAT_EQ(l2->rotationX, 0);
    // Entering the area: the whole movement of that frame counts at once.
    t2.step(1, 1.0f / 60, [](InputState& in) { in.touch_move(0, {840, 100}); });
    EXPECT_FLOAT_EQ(l2->rotationX, -10);
}

TEST_F(MouseLockFixture, ACapturedPointerAimsWithEveryMovementStillWithinTheLimits) {
    make(Platform::Desktop);
    t->input().set_pointer_captured(true);  // parked off the screen, outside the drag area
    // 100 steps of 1 give a yaw of 100, and 100 steps of 0.5 would give a pitch of 50 but stop at
    // 20. No position is set, so the turn cannot depend on it.
    for (int i = 0; i < 100; ++i) mouse_motion(1, 0.5f);
    EXPECT_FLOAT_EQ(look->rotationX, 100) << "no pointer-position bound";
    EXPECT_FLOAT_EQ(look->rotationY, 20) << "the pitch limit holds";
    match(t.world()).isPause = true;
    mouse_motion(1, 0);
    EXPECT_FLOAT_EQ(look->rotationX, 100) << "paused: no turn";
    match(t.world()).isPause = false;
    t->input().set_pointer_captured(false);
    // 900 lies beyond the 850 edge, so this movement counts for nothing once the pointer is free
    // again.
    mouse(900, 100, 1, 0);
    EXPECT_FLOAT_EQ(look->rotationX, 100) << "released: the strip rule is back";
}

TEST_F(MouseLockFixture, AFirstFingerRestingOnTheStripBlocksASecondOne) {
    make(Platform::Mobile);
    // Only the first touch is looked at, and it rests outside the area. The second finger's 100
    // pixels inside it would otherwise turn the view by 50 degrees.
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(0, {900, 100}); });
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(1, {100, 100}); });
    for (int i = 1; i <= 5; ++i)
        t.step(1, 1.0f / 60, [&](InputState& in) { in.touch_move(1, {100.0f + 20 * i, 100}); });
    EXPECT_FLOAT_EQ(look->rotationX, 0);
    EXPECT_FLOAT_EQ(look->rotationY, 0);
}

TEST_F(MouseLockFixture, PauseAndStoppedTimeFreezeTheLook) {
    make(Platform::Desktop);
    mouse(100, 100, 3, 2);
    Quat before = t.find("Gun")->transform().local_rotation();
    // Pause and time scale 0 are tried one after the other, never together, so each has to hold
    // the view by itself.
    match(t.world()).isPause = true;
    mouse(100, 100, 5, 5);
    match(t.world()).isPause = false;
    t->set_time_scale(0);
    mouse(100, 100, 5, 5);
    EXPECT_FLOAT_EQ(look->rotationX, 3);
    EXPECT_FLOAT_EQ(look->rotationY, 2);
    EXPECT_EQ(t.find("Gun")->transform().local_rotation(), before);
    t->set_time_scale(1);
    // Gives 3 + 1 = 4; the movement made during the two holds is not added afterwards.
    mouse(100, 100, 1, 0);
    EXPECT_FLOAT_EQ(look->rotationX, 4) << "resumes from the same angles";
}

// ---- the player's aim settings ----

// The same input under different settings: each setting scales or flips only its own
// input kind, and 100 percent leaves the turn as the designer set it.
TEST_F(MouseLockFixture, AimSettingsScaleTheirOwnInput) {
    struct Case {
        const char* name;
        Platform platform;
        // Settings are percentages that multiply the plain turn: look 200 makes 10 into 20, scope
        // 25 makes it 2.5. In the last case touch gives 5 and 2, the scope's 200 doubles them to
        // 10 and 4, and the invert setting flips only the pitch.
        std::vector<std::pair<const char*, int>> prefs;
        bool zoomed;
        float yaw, pitch;  ///< after 10 units right and 4 up (mouse) or 10 px and 4 px (touch)
    } cases[] = {
        {"mouse, defaults", Platform::Desktop, {}, false, 10, 4},
        {"mouse, look 200", Platform::Desktop, {{"settings.lookSensitivity", 200}}, false, 20, 8},
        {"mouse, touch setting has no say", Platform::Desktop, {{"settings.touchSensitivity", 400}}, false, 10, 4},
        {"mouse, invert", Platform::Desktop, {{"settings.invertY", 1}}, false, 10, -4},
        {"mouse, zoomed, match zoom", Platform::Desktop, {{"settings.scopeSensitivity", 25}}, true, 2.5f, 1},
        {"mouse, scope only while zoomed", Platform::Desktop, {{"settings.scopeSensitivity", 25}}, false, 10, 4},
        {"touch, defaults", Platform::Mobile, {}, false, 5, 2},
        {"touch, touch 50", Platform::Mobile, {{"settings.touchSensitivity", 50}}, false, 2.5f, 1},
        {"touch, look setting has no say", Platform::Mobile, {{"settings.lookSensitivity", 400}}, false, 5, 2},
        {"touch, invert, zoomed 200", Platform::Mobile, {{"settings.invertY", 1}, {"settings.scopeSensitivity", 200}}, true, 10, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWorld fresh;
        // Each case gets a new world, so no preference or flag carries over from the one before.
        // The old world goes with `fresh` at the end of the pass, and `look` is out of date until
        // make() sets it.
        std::swap(t, fresh);
        // Preferences and the zoom flag are in place before make(), so the component finds them
        // from its creation on.
        for (auto& [k, v] : c.prefs) t->prefs().set_int(k, v);
        match(t.world()).isSnipper = c.zoomed;
        make(c.platform);
        if (c.platform == Platform::Mobile) {
            t.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(0, {100, 100}); });
            t.step(1, 1.0f / 60, [](InputState& in) { in.touch_move(0, {110, 104}); });
        } else {
            mouse(100, 100, 10, 4);
        }
        EXPECT_FLOAT_EQ(look->rotationX, c.yaw);
        EXPECT_FLOAT_EQ(look->rotationY, c.pitch);
    }
}
