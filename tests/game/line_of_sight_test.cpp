// The shipped level's cabin frames the view without covering its middle: wherever the gun
// camera turns within its limits (the orbit moves cabin and camera together, so these are
// all the views there are), no part of the cabin or the helicopter's outside shows in the
// middle of the picture.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/MouseLock.h"
#include "platform/anim/renderers.h"
#include "platform/render/camera.h"
#include "support/test_world.h"

using namespace dg;

namespace {

/// Points on the surface of a built-in mesh shape, object space.
std::vector<Vec3> surface(const std::string& shape) {
    std::vector<Vec3> out;
    const int n = 12;
    if (shape == "Sphere") {
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j < 2 * n; ++j) {
                float lat = 3.14159265f * float(i) / n, lon = 3.14159265f * float(j) / n;
                out.push_back(Vec3{std::sin(lat) * std::cos(lon), std::cos(lat),
                                   std::sin(lat) * std::sin(lon)} *
                              0.5f);
            }
        return out;
    }
    const float half_y = shape == "Cylinder" ? 1.0f : 0.5f;  // a cylinder is 2 tall
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            for (int k = 0; k <= n; ++k) {
                float x = float(i) / n - 0.5f, y = (float(j) / n - 0.5f) * 2 * half_y,
                      z = float(k) / n - 0.5f;
                bool face = i == 0 || i == n || j == 0 || j == n || k == 0 || k == n;
                if (face) out.push_back({x, y, z});
            }
    return out;
}

}  // namespace

TEST(LineOfSight, TheCabinStaysOutOfTheMiddleOfTheViewAtEveryTurn) {
    test::TestWorld t;
    match(t.world()).Levelselected = 3;
    t.load_scene(2);
    t.step();
    ObjectRef cam_obj = t.path("Helicopter/Player/Main Camera");
    ASSERT_TRUE(cam_obj);
    Camera* cam = cam_obj->get_component<Camera>();
    ASSERT_TRUE(cam);
    std::vector<MeshRenderer*> parts;
    t->walk_scene([&](SceneObject& o) {
        for (ObjectRef p = o.ref(); p; p = p->transform().parent())
            if (p->name() == "heliInterier") {
                if (auto* m = o.get_component<MeshRenderer>()) parts.push_back(m);
                break;
            }
    });
    ASSERT_GT(parts.size(), 10u);
    // The look is turned by mouse movement over the drag area (one unit of movement is one
    // degree): first to the lower limits, then up from there.
    const MouseLock* look = cam_obj->get_component<MouseLock>();
    ASSERT_TRUE(look);
    // The whole sweep of each angle with the other at rest (turned to a corner, down and to
    // the side, the gunner may see his cabin's floor and sill: that is the frame).
    std::vector<std::pair<float, float>> turns;
    for (int k = 0; k <= 8; ++k) {
        turns.push_back({look->minimumX + (look->maximumX - look->minimumX) * float(k) / 8, 0});
        turns.push_back({0, look->minimumY + (look->maximumY - look->minimumY) * float(k) / 8});
    }
    for (auto [yaw, pitch] : turns) {
        t.step(1, 1.0f / 60, [&](InputState& in) {
            in.set_mouse_position({100, 100});
            in.add_axis("Mouse X", -1000);
            in.add_axis("Mouse Y", -1000);
        });
        t.step(1, 1.0f / 60, [&](InputState& in) {
            in.set_mouse_position({100, 100});
            in.add_axis("Mouse X", yaw - look->minimumX);
            in.add_axis("Mouse Y", pitch - look->minimumY);
        });
        ASSERT_FLOAT_EQ(look->rotationX, yaw);
        ASSERT_FLOAT_EQ(look->rotationY, pitch);
        SCOPED_TRACE("yaw " + std::to_string(yaw) + ", pitch " + std::to_string(pitch));
        for (MeshRenderer* m : parts) {
            int inside = 0;
            for (Vec3 p : surface(m->mesh)) {
                Vec3 v = cam->world_to_viewport_point(m->object().transform().transform_point(p));
                if (v.z > 0.3f && v.x > 0.3f && v.x < 0.7f && v.y > 0.3f && v.y < 0.7f) ++inside;
            }
            EXPECT_EQ(inside, 0) << m->object().name() << " shows in the middle of the view";
        }
    }
}
