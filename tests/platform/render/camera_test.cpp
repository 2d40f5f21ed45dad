#include "platform/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_world.h"

using namespace dg;
using dg::test::TestWorld;

namespace {

void expect_vec(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// One camera at `pos` turned by Euler `rot`, on a 1280 x 720 screen.
struct CameraFixture : ::testing::Test {
    TestWorld t;
    Camera* cam = nullptr;
    void make(const char* extra_fields, const char* pos = "[0, 0, 0]",
              const char* rot = "[0, 0, 0]") {
        t->set_screen_size(1280, 720);
        t.load(std::string(R"({"objects": [{"name": "Cam", "position": )") + pos +
               R"(, "rotation": )" + rot + R"(, "components": [{"type": "Camera")" + extra_fields +
               "}]}]}");
        cam = t.find("Cam")->get_component<Camera>();
        ASSERT_NE(cam, nullptr);
    }
};

}  // namespace

TEST_F(CameraFixture, DefaultsAreThoseOfAnEngineCamera) {
    make("");
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 1000);
    EXPECT_FLOAT_EQ(cam->depth, 0);
    EXPECT_EQ(cam->rect, (Rect{0, 0, 1, 1}));
    EXPECT_NEAR(cam->aspect(), 16.0f / 9.0f, 1e-6f);
}

TEST_F(CameraFixture, CentreRayRunsAlongForwardFromTheNearPlane) {
    make("", "[1, 2, 3]", "[10, 30, 5]");
    Ray r = cam->viewport_point_to_ray({0.5f, 0.5f});
    Vec3 fwd = cam->transform().forward();
    expect_vec(r.direction, fwd);
    expect_vec(r.origin, Vec3{1, 2, 3} + fwd * 0.3f);
    // The screen centre in pixels is the same ray.
    Ray s = cam->screen_point_to_ray({640, 360});
    expect_vec(s.direction, fwd);
}

TEST_F(CameraFixture, OffCentreRaysFollowTheVerticalFieldOfViewAndAspect) {
    make(R"(, "fieldOfView": 40)");
    float ty = std::tan(20 * kDeg2Rad);
    float tx = ty * 16.0f / 9.0f;
    struct Case {
        Vec2 vp;
        Vec3 view_dir;  // before normalising
    } cases[] = {
        {{1.0f, 0.5f}, {tx, 0, 1}},   // right edge: ~32.9 degrees to the right
        {{0.5f, 0.0f}, {0, -ty, 1}},  // bottom edge: 20 degrees down
        {{1.0f, 1.0f}, {tx, ty, 1}},  // top-right corner
        {{0.25f, 0.75f}, {-tx / 2, ty / 2, 1}},
    };
    for (const auto& c : cases) {
        Ray r = cam->viewport_point_to_ray(c.vp);
        expect_vec(r.direction, c.view_dir.normalized());
        expect_vec(r.origin, c.view_dir * 0.3f);
    }
    Vec3 edge = cam->viewport_point_to_ray({1, 0.5f}).direction;
    float yaw = std::atan2(edge.x, edge.z) * kRad2Deg;
    EXPECT_NEAR(yaw, 32.905f, 1e-2f);
}

TEST_F(CameraFixture, WorldToScreenOfPointsAhead) {
    make(R"(, "fieldOfView": 40)", "[0, 1, 0]", "[0, 90, 0]");  // looking along +x
    float ty = std::tan(20 * kDeg2Rad);
    // Straight ahead lands on the screen centre, z = distance along forward.
    expect_vec(cam->world_to_screen_point({10, 1, 0}), {640, 360, 10}, 1e-3f);
    // On the upper edge of the view, 10 ahead; left-handed: +z is to the camera's left here.
    expect_vec(cam->world_to_screen_point({10, 1 + 10 * ty, 0}), {640, 720, 10}, 1e-2f);
    expect_vec(cam->world_to_viewport_point({10, 1, -10 * ty * 16 / 9}), {1, 0.5f, 10}, 1e-4f);
    // Behind the camera: negative z.
    EXPECT_LT(cam->world_to_viewport_point({-5, 1, 0}).z, 0);
    // In the camera's own plane the numbers stay finite.
    Vec3 p = cam->world_to_viewport_point({0, 2, 0});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(CameraFixture, RayAndProjectionRoundTrip) {
    make(R"(, "fieldOfView": 40, "rect": [0.5, 0, 0.5, 1])", "[3, -2, 7]", "[-15, 200, 8]");
    EXPECT_NEAR(cam->aspect(), 640.0f / 720.0f, 1e-6f);
    Mat4 vp_mat = cam->projection_matrix() * cam->view_matrix();
    for (Vec2 v : {Vec2{0.5f, 0.5f}, Vec2{0.1f, 0.9f}, Vec2{0.8f, 0.3f}, Vec2{0, 1}}) {
        Ray r = cam->viewport_point_to_ray(v);
        for (float d : {1.0f, 25.0f, 400.0f}) {
            Vec3 w = r.point_at(d);
            Vec3 back = cam->world_to_viewport_point(w);
            EXPECT_NEAR(back.x, v.x, 1e-4f);
            EXPECT_NEAR(back.y, v.y, 1e-4f);
            expect_vec(cam->viewport_to_world_point(back), w, 1e-2f);
            // Screen pixels sit inside the right half of the screen.
            Vec3 s = cam->world_to_screen_point(w);
            EXPECT_NEAR(s.x, 640 + v.x * 640, 1e-2f);
            EXPECT_NEAR(s.y, v.y * 720, 1e-2f);
            // The matrices agree with the direct projection.
            Vec4 c = vp_mat.transform({w.x, w.y, w.z, 1});
            EXPECT_NEAR((c.x / c.w + 1) * 0.5f, v.x, 1e-3f);
            EXPECT_NEAR((c.y / c.w + 1) * 0.5f, v.y, 1e-3f);
            EXPECT_NEAR(c.w, back.z, 1e-2f);
        }
    }
}

TEST(CameraMain, TaggedEnabledCameraOnAnActiveObjectWins) {
    TestWorld t;
    EXPECT_EQ(main_camera(t.world()), nullptr);
    t.load(R"({"objects": [
        {"name": "Plain", "components": [{"type": "Camera"}]},
        {"name": "OffTagged", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
        {"name": "Hidden", "tag": "MainCamera", "active": false, "components": [{"type": "Camera"}]},
        {"name": "Holder", "children": [
            {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]}]}]})");
    Camera* m = main_camera(t.world());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->object().name(), "Main");
    // Without a tagged one, the first enabled camera in scene order serves.
    t.path("Holder/Main")->set_active(false);
    m = main_camera(t.world());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->object().name(), "Plain");
    t.find("Plain")->get_component<Camera>()->set_enabled(false);
    EXPECT_EQ(main_camera(t.world()), nullptr);
}
