/*
 * Checks small scene components by loading a JSON scene into a TestWorld, stepping frames and
 * looking at the objects that result. Each step is given a chosen frame time, and some tests also
 * set the time scale to 0, which tells behaviour tied to scaled time from behaviour tied to the
 * frame count. Objects are looked up again by path or name after stepping, since a component may
 * have moved or destroyed them.
 */
#include <gtest/gtest.h>

#include "core/MatchState.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

TEST(AutoDestroy, CountsDownScaledTimeAndGoesWhenBelowZero) {
    {
        TestWorld t;
        t.load(R"({"objects": [{"name": "E", "components": [{"type": "AutoDestroy", "time": 0.5}]}]})");
        ObjectRef e = t.find("E");
        // 0.5 and 0.125 are exact in binary, so four frames leave exactly 0 with no rounding error
        // to tip it below.
        t.step(4, 0.125f);
        EXPECT_TRUE(e) << "exactly 0 is not below 0";
        EXPECT_FLOAT_EQ(t.fields("E", "AutoDestroy")["time"].get<float>(), 0.0f);
        t.step(1, 0.125f);
        EXPECT_FALSE(e);
    }
    {
        TestWorld t;
        t.load(R"({"objects": [{"name": "E", "components": [{"type": "AutoDestroy"}]}]})");
        ObjectRef e = t.find("E");
        t->set_time_scale(0);
        t.step(30);
        EXPECT_TRUE(e) << "stopped time holds the countdown";
        t->set_time_scale(1);
        t.step(1);
        EXPECT_FALSE(e) << "time 0 goes in the first frame with a frame time";
    }
}

TEST(DetachChildrenAndDestroy, ChildrenMoveToTheParentKeepingTheirPlace) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "P", "position": [10, 0, 0], "children": [
      {"name": "G", "position": [0, 5, 0], "rotation": [0, 90, 0], "components": [{"type": "DetachChildrenAndDestroy"}],
       "children": [{"name": "c1", "position": [1, 0, 0]}, {"name": "c2"}, {"name": "c3"}]}]}]})");
    // G's 90 degree turn about y carries c1's local (1, 0, 0) to (0, 0, -1), so its world position
    // is (10, 5, -1) before the move.
    Vec3 before = t.path("P/G/c1")->transform().position();
    t.step();
    t.step();
    EXPECT_FALSE(t.path("P/G"));
    for (const char* n : {"P/c1", "P/c2", "P/c3"}) EXPECT_TRUE(t.path(n)) << n;
    Vec3 after = t.path("P/c1")->transform().position();
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.z, before.z, 1e-4f);
    EXPECT_NEAR(after.x, 10, 1e-4f);
    EXPECT_NEAR(after.z, -1, 1e-4f);
}

TEST(DetachChildrenAndDestroy, TopLevelObjectLeavesTopLevelChildren) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "G", "components": [{"type": "DetachChildrenAndDestroy"}],
       "children": [{"name": "a"}, {"name": "b"}]}]})");
    t.step(2);
    EXPECT_TRUE(t.path("a"));
    EXPECT_TRUE(t.path("b"));
    EXPECT_FALSE(t.find("G"));
}

TEST(Spinners, TurnPerFrameNotPerSecondAndWhileTimeIsStopped) {
    struct Case {
        const char* type;
        Vec3 axis;
        float per_frame;
    } cases[] = {{"rotate", {1, 0, 0}, 1}, {"Rotate1", {0, 0, 1}, -5}, {"Rotate2", {0, 1, 0}, 11}};
    for (const auto& c : cases) {
        for (float fps : {60.0f, 30.0f}) {
            TestWorld t;
            t.load(std::string(R"({"objects": [{"name": "S", "components": [{"type": ")") + c.type +
                   R"("}]}]})");
            t->set_time_scale(0);
            // This gives 6 frames at 60 fps and 3 at 30. Rotate2 should therefore turn 66 and 33
            // degrees, where a per-second rate would give equal angles.
            t.step(int(fps) / 10, 1.0f / fps);  // a tenth of a second
            Quat q = t.find("S")->transform().local_rotation();
            Quat want = Quat::angle_axis(c.per_frame * fps / 10, c.axis);
            EXPECT_NEAR(angle_between(q, want), 0, 0.05f) << c.type << " at " << fps;
        }
    }
}

