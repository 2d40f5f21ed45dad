#include "camera/CabinSway.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/MatchState.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

const char* kCabin = R"({"objects": [
    {"name": "Rig", "rotation": [0, 30, 0], "children": [
        {"name": "heliInterier", "position": [1, 2, 3],
         "components": [{"type": "CabinSway", "frame": {"ref": "Rig/heliInterier/Frame"}, "orbit": {"ref": "Rig"}}],
         "children": [{"name": "Frame", "children": [{"name": "Sill"}]}]}]}]})";

float angle_from_rest(const Quat& q) { return angle_between(q, Quat::identity()); }

}  // namespace

// The frame sways within its bounds and comes back to the same pose for the same heading and
// clock; the cabin object the rules place does not move, and a paused game holds the pose.
TEST(CabinSway, SwaysTheFrameOnlyWithinItsBoundsAndHoldsWhenPaused) {
    TestWorld t;
    t.load(kCabin);
    ObjectRef cabin = t.find("heliInterier");
    ObjectRef frame = t.find("Frame");
    const CabinSway* sway = cabin->get_component<CabinSway>();
    ASSERT_TRUE(sway);
    float largest = 0, highest = 0;
    for (int i = 0; i < 240; ++i) {
        t.find("Rig")->transform().set_local_rotation(Quat::euler(0, 30 - 0.08f * float(i), 0));
        t.step();
        EXPECT_EQ(cabin->transform().local_position(), (Vec3{1, 2, 3}));
        EXPECT_EQ(cabin->transform().local_rotation(), Quat::identity());
        largest = std::max(largest, angle_from_rest(frame->transform().local_rotation()));
        highest = std::max(highest, std::fabs(frame->transform().local_position().y));
    }
    EXPECT_GT(largest, 0.05f);
    EXPECT_LT(largest, 2 * (sway->swayDegrees + sway->shiverDegrees));
    EXPECT_GT(highest, 0.5f * sway->bobHeight);
    EXPECT_LE(highest, sway->bobHeight + 1e-6f);

    const Quat held = frame->transform().local_rotation();
    t->set_time_scale(0);
    t.step(10);
    EXPECT_EQ(frame->transform().local_rotation(), held);

    Vec3 e1, p1, e2, p2;
    sway->pose(12.5f, 3.25, e1, p1);
    sway->pose(12.5f, 3.25, e2, p2);
    EXPECT_EQ(e1.x, e2.x);
    EXPECT_EQ(p1.y, p2.y);
}

// On the shipped level the cabin's meshes sway while the rules' cabin object stays at rest.
TEST(CabinSway, TheShippedCabinSwaysAndItsPlaceStays) {
    TestWorld t;
    match(t.world()).Levelselected = 1;
    t.load_scene(2);
    ObjectRef cabin = t.find("heliInterier");
    ObjectRef frame = t.path("Helicopter/Player/heliInterier/Frame");
    ASSERT_TRUE(cabin);
    ASSERT_TRUE(frame);
    const Vec3 rest = cabin->transform().local_position();
    t.run_for(3);
    EXPECT_EQ(cabin->transform().local_position(), rest);
    EXPECT_GT(angle_from_rest(frame->transform().local_rotation()), 0.01f);
    EXPECT_TRUE(t.path("Helicopter/Player/heliInterier/Frame/PillarL"));
}
