#include <gtest/gtest.h>

#include "platform/math/math.h"

using namespace dg;

static void expect_vec(Vec3 a, Vec3 b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerTurnsVectorsAsHandComputed) {
    struct Case {
        Vec3 euler, v, expected;
    } cases[] = {
        {{90, 0, 0}, Vec3::forward(), {0, -1, 0}},  // pitch down
        {{0, 90, 0}, Vec3::forward(), {1, 0, 0}},   // yaw right
        {{0, 0, 90}, Vec3::right(), {0, 1, 0}},     // roll
        // z first, then x: right -> up -> forward. x first would give up.
        {{90, 0, 90}, Vec3::right(), {0, 0, 1}},
        // x first, then y: forward -> down, unchanged by the yaw.
        {{90, 90, 0}, Vec3::forward(), {0, -1, 0}},
        {{0, 180, 0}, Vec3::forward(), {0, 0, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        expect_vec(Quat::euler(c.euler) * c.v, c.expected);
    }
}

TEST(Math, EulerAnglesRoundTripIntoZeroTo360) {
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{30, 45, 60}, {30, 45, 60}},
        {{-10, 0, 0}, {350, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{10, 370, -5}, {10, 10, 355}},
    };
    for (const auto& c : cases) {
        Vec3 e = Quat::euler(c.in).euler_angles();
        expect_vec(e, c.out, 1e-3f);
    }
}

TEST(Math, LookRotationAndSlerp) {
    Quat q = Quat::look_rotation({1, 0, 0});
    expect_vec(q * Vec3::forward(), {1, 0, 0});
    expect_vec(q * Vec3::up(), {0, 1, 0});
    Quat half = slerp(Quat::identity(), Quat::euler(0, 90, 0), 0.5f);
    EXPECT_NEAR(half.euler_angles().y, 45.0f, 1e-3f);
    EXPECT_NEAR(angle_between(Quat::identity(), Quat::euler(0, 90, 0)), 90.0f, 1e-3f);
    expect_vec(Quat::from_to({0, 0, -1}, {1, 0, 0}) * Vec3{0, 0, -1}, {1, 0, 0});
}

TEST(Math, MatrixInverseAndProjection) {
    Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 2, 2});
    Vec3 p{0.5f, -1, 4};
    expect_vec(m.inverse().transform_point(m.transform_point(p)), p, 1e-4f);
    Mat4 view = Mat4::view({0, 0, -10}, Quat::identity());
    expect_vec(view.transform_point({0, 0, 0}), {0, 0, 10});
    // A point straight ahead projects to the centre of the view.
    Mat4 proj = Mat4::perspective(40, 16.0f / 9.0f, 0.1f, 1000);
    Vec4 c = proj.transform({0, 0, 10, 1});
    EXPECT_NEAR(c.x / c.w, 0, 1e-6f);
    EXPECT_NEAR(c.y / c.w, 0, 1e-6f);
}

TEST(Math, RectContainsIsHalfOpen) {
    Rect r{0, 0, 100, 50};
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_TRUE(r.contains({99.9f, 49.9f}));
    EXPECT_FALSE(r.contains({100, 10}));
    EXPECT_FALSE(r.contains({-0.1f, 10}));
}
