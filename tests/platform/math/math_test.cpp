#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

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

// Our types are glm's layout, and where an operation is glm's own formula or ours in
// another summation order, the two agree to rounding; the conventions (left-handed,
// Euler z-x-y, degrees) read the same through glm.
TEST(Math, AgreesWithGlmAndConvertsBothWays) {
    const Quat a = Quat::euler(12, -47, 130), b = Quat::euler(-80, 20, 5);
    const Vec3 v{0.3f, -2, 5};
    EXPECT_EQ(Vec3(v.to_glm()), v);
    const glm::quat ga = a.to_glm(), gb = b.to_glm();
    EXPECT_EQ(ga.x, a.x);
    EXPECT_EQ(ga.w, a.w);
    const glm::quat gab = ga * gb;
    const Quat ab = a * b;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((&ab.x)[i], gab[i], 1e-6f);
    expect_vec(a * v, Vec3(ga * v.to_glm()));
    const glm::quat euler = glm::angleAxis(glm::radians(-47.0f), glm::vec3(0, 1, 0)) *
                            glm::angleAxis(glm::radians(12.0f), glm::vec3(1, 0, 0)) *
                            glm::angleAxis(glm::radians(130.0f), glm::vec3(0, 0, 1));
    expect_vec(a * v, Vec3(euler * v.to_glm()));
    expect_vec(Quat::look_rotation({1, 2, 3}) * Vec3::up(),
               Vec3(glm::quatLookAtLH(glm::normalize(glm::vec3(1, 2, 3)), glm::vec3(0, 1, 0)) *
                    glm::vec3(0, 1, 0)));

    const Mat4 m = Mat4::trs({1, 2, 3}, a, {2, 1, 0.5f}), n = Mat4::trs(v, b, {1, 3, 1});
    const glm::mat4 gm = m.to_glm();
    EXPECT_EQ(Mat4(gm).m[3][1], 2.0f);
    const Mat4 mn = m * n, gmn(gm * n.to_glm());
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(mn.m[c][r], gmn.m[c][r]);
    expect_vec(m.transform_point(v), Vec3(glm::vec3(gm * glm::vec4(v.to_glm(), 1))), 1e-5f);
    const Mat4 p = Mat4::perspective(40, 1.5f, 0.3f, 400);
    const glm::mat4 gp = glm::perspectiveLH_NO(glm::radians(40.0f), 1.5f, 0.3f, 400.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(p.m[c][r], gp[c][r], 1e-5f);
    const glm::mat4 gi = glm::inverse(gm);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(m.inverse().m[c][r], gi[c][r], 1e-5f);
}

// The game's positions, rotations, replays and report figures come out of these roundings:
// the same inputs must keep giving the same bits (a glm formula summing in another order
// would not). The figure is a hash of every operation's result over fixed inputs.
TEST(Math, ResultsKeepTheirExactBits) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(int(seed >> 8) % 6001 - 3000) / 1000.0f;
    };
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const auto& value) {
        unsigned char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    };
    for (int i = 0; i < 2000; ++i) {
        const Quat a = Quat::euler(next() * 100, next() * 100, next() * 100);
        const Quat b = Quat{next(), next(), next(), next()}.normalized();
        const Vec3 v{next(), next(), next()}, w{next(), next(), next()};
        const Mat4 m = Mat4::trs(v, a, {next(), next(), next()});
        mix(a * b);
        mix(a * v);
        mix(v.normalized());
        mix(dot(v, w));
        mix(cross(v, w));
        mix(v.length());
        mix(m * Mat4::trs(w, b, {1, 2, 3}));
        mix(m.inverse());
        mix(m.transform_point(w));
        mix(Mat4::perspective(40, 1.7f, 0.3f, 400) * Mat4::view(v, a));
        mix(slerp(a, b, 0.3f));
        mix(a.euler_angles());
        mix(Quat::look_rotation(v, w));
        mix(Quat::from_to(v, w));
        mix(Quat::angle_axis(next() * 90, v));
    }
    EXPECT_EQ(h, 0xbcf97c2c6b0a3295ull) << std::hex << h;
}
