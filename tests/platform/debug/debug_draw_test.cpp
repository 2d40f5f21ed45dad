// Debug drawing: colliders in the pose the physics world gives them, rays to their hit or
// their length, only this frame's rays, and nothing at all while it is off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/debug/debug_draw.h"
#include "platform/render/scene_render.h"
#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

float max_x(const std::vector<DebugLine>& lines) {
    float m = -1e30f;
    for (const DebugLine& l : lines) m = std::max({m, l.from.x, l.to.x});
    return m;
}

}  // namespace

// One shape at a time, moved, turned and scaled: the outermost point of its wire along x is
// where a ray cast from +x meets the physics shape, and the wire has its expected lines.
TEST(DebugDraw, CollidersAreDrawnWhereThePhysicsShapesAre) {
    struct Case {
        const char* collider;
        size_t lines;
    } cases[] = {
        {R"({"type": "BoxCollider", "center": [0.5, 0, 0.25], "size": [1, 2, 3]})", 12},
        {R"({"type": "SphereCollider", "center": [0, 1, 0], "radius": 0.75})", 3 * 24},
        {R"({"type": "CapsuleCollider", "center": [0, 0, 0.5], "radius": 0.4, "height": 3,
             "direction": 2})", 2 * 24 + 4 + 4 * 12},
    };
    for (const Case& c : cases) {
        TestWorld t;
        t.load(std::string(R"({"objects": [{"name": "Shape", "position": [2, 1, -1],
            "rotation": [0, 90, 0], "scale": [2, 1.5, 0.5], "components": [)") +
               c.collider + "]}]}");
        DebugDraw& d = use_debug_draw(t.world());
        d.set_enabled(true);
        t.step();
        ASSERT_EQ(d.collider_count(), 1u) << c.collider;
        ASSERT_EQ(d.lines().size(), c.lines) << c.collider;
        for (const DebugLine& l : d.lines()) EXPECT_EQ(l.color, kColliderColor);
        // Through the shape's centre, which lies on the world's y = centre line of the shape.
        Vec3 centre{};
        for (const DebugLine& l : d.lines()) centre += l.from;
        centre = centre / float(d.lines().size());
        RayHit hit;
        ASSERT_TRUE(raycast(t.world(), {50, centre.y, centre.z}, {-1, 0, 0}, hit)) << c.collider;
        EXPECT_NEAR(max_x(d.lines()), hit.point.x, 2e-3f) << c.collider;
    }
}

TEST(DebugDraw, TriggersAreAmberAndCollidersOutOfTheSimulationAreLeftOut) {
    TestWorld t;
    t.load(R"({"objects": [
        {"name": "Trigger", "components": [{"type": "SphereCollider", "isTrigger": true}]},
        {"name": "Off", "components": [{"type": "BoxCollider", "enabled": false}]},
        {"name": "Hidden", "active": false, "components": [{"type": "BoxCollider"}]}]})");
    DebugDraw& d = use_debug_draw(t.world());
    d.set_enabled(true);
    t.step();
    EXPECT_EQ(d.collider_count(), 1u);
    ASSERT_EQ(d.lines().size(), 3u * 24);
    EXPECT_EQ(d.lines()[0].color, kTriggerColor);
}

TEST(DebugDraw, RaysGoToTheirHitOrTheirLengthAndLastOneFrame) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "Wall", "position": [0, 0, 10],
        "components": [{"type": "BoxCollider", "size": [10, 10, 1]}]}]})");
    World& w = t.world();
    DebugDraw& d = use_debug_draw(w);
    d.set_enabled(true);
    t.step();
    const size_t wall = d.lines().size();

    // Rays of the coming frame, as behaviours cast them during it.
    const uint64_t next = w.frame_count() + 1;
    RayHit hit, miss;
    ASSERT_TRUE(raycast(w, {0, 0, 0}, {0, 0, 1}, hit));
    d.add_ray(next, {0, 0, 0}, {0, 0, 1}, kInfinity, hit);
    ASSERT_FALSE(raycast(w, {0, 0, 0}, {0, 0, -1}, miss));
    d.add_ray(next, {0, 0, 0}, {0, 0, -1}, kInfinity, miss);
    d.add_ray(next, {0, 0, 0}, {0, 2, 0}, 7.0f, miss);
    t.step();
    EXPECT_EQ(d.ray_count(), 3u);
    ASSERT_EQ(d.lines().size(), wall + 4 + 1 + 1);
    const DebugLine* rays = d.lines().data() + wall;
    EXPECT_EQ(rays[0].color, kRayHitColor);
    EXPECT_NEAR(rays[0].to.z, 9.5f, 1e-3f);  // the wall's near face
    for (int i = 1; i < 4; ++i) EXPECT_EQ(rays[i].color, kRayHitColor) << "the cross at the hit";
    EXPECT_EQ(rays[4].color, kRayMissColor);
    EXPECT_NEAR(rays[4].to.z, -kUnlimitedRayLength, 1e-3f);
    EXPECT_NEAR(rays[5].to.y, 7.0f, 1e-4f);

    t.step();
    EXPECT_EQ(d.ray_count(), 0u) << "a frame without rays draws none";
    EXPECT_EQ(d.lines().size(), wall);

    nlohmann::json report;
    d.report(w, report);
    EXPECT_EQ(report["debugDraw"]["enabled"], true);
    EXPECT_EQ(report["debugDraw"]["colliders"], 1);
    EXPECT_EQ(report["debugDraw"]["lines"], wall);
    EXPECT_EQ(report["debugDraw"]["frames"], 3);
}

TEST(DebugDraw, OffKeepsNothingAndRaysWithoutItAreIgnored) {
    TestWorld t;
    t.load(R"({"objects": [{"name": "Box", "components": [{"type": "BoxCollider"}]}]})");
    World& w = t.world();
    debug_ray(w, {}, {0, 0, 1}, RayHit{});  // no debug drawing in this World: nothing happens
    EXPECT_EQ(w.system<DebugDraw>(), nullptr);

    DebugDraw& d = use_debug_draw(w);
    EXPECT_EQ(&use_debug_draw(w), &d) << "one per World";
    d.set_enabled(true);
    t.step();
    EXPECT_FALSE(d.lines().empty());
    RenderFrame drawn;
    build_render_frame(w, drawn);
    EXPECT_EQ(drawn.debug_lines.size(), d.lines().size()) << "a frame built from the scene has them";
    d.toggle();
    EXPECT_TRUE(d.lines().empty()) << "turned off: the lines go at once";
    t.step();
    EXPECT_TRUE(d.lines().empty());
    RenderFrame frame;
    build_render_frame(w, frame);
    EXPECT_TRUE(frame.debug_lines.empty());
}
