// The scene's surroundings as the GL renderer draws them offscreen: the sky and its sun,
// ground shadows along the light, contact shading and repeating detail textures, and what
// the quality levels leave out.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/gl_look.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "support/offscreen_gl.h"

namespace dg {
namespace {

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
    int grey(int x, int y) const { return (at(x, y)[0] + at(x, y)[1] + at(x, y)[2]) / 3; }
};

class LookTest : public OffscreenGlTest {
protected:
    void SetUp() override {
        OffscreenGlTest::SetUp();
        if (IsSkipped()) return;
        r().set_quality(RenderQuality::High);
    }
    void TearDown() override {
        if (ctx_) r().set_quality(RenderQuality::High);
    }
    Pixels render(const RenderFrame& f) {
        r().draw(f);
        Pixels p;
        EXPECT_TRUE(r().read_pixels(p.rgba, p.w, p.h));
        return p;
    }

    /// A white ground plane at y = 0 seen straight from above (world +x is screen right,
    /// +z screen up), unlit so only shadows change it, light slanting towards +x.
    static RenderFrame ground(int size = 128) {
        RenderFrame f;
        f.width = f.height = size;
        RenderCamera cam;
        cam.position = {0, 10, 0};
        cam.rotation = Quat::euler(90, 0, 0);
        cam.fov_y = 40;
        f.cameras.push_back(cam);
        MeshDraw g;
        g.mesh = MeshKind::Plane;
        g.material = {Color::white(), nullptr, false, false};
        f.meshes.push_back(g);
        f.light.direction = {1, -1, 0};
        f.shadows = {true, 0.0f, 0.5f};
        return f;
    }
    static MeshDraw box(Vec3 at, Vec3 size = Vec3::one()) {
        MeshDraw b;
        b.world = Mat4::trs(at, Quat::identity(), size);
        b.material.color = {0.9f, 0.1f, 0.1f, 1};
        return b;
    }
};

// Pixel column of world x on the ground in `ground()`'s view.
int column(float x, int size = 128) {
    return int(std::lround((0.5f + 0.5f * x / (10 * std::tan(20 * kDeg2Rad))) * size));
}

TEST_F(LookTest, AShapeCastsItsShadowAlongTheLightOntoTheGroundOnce) {
    RenderFrame f = ground();
    f.meshes.push_back(box({0, 1.5f, 0}));  // floating: its shadow falls 1 to 2 m towards +x
    Pixels one = render(f);
    EXPECT_EQ(r().stats().shadows, 1);
    const int y = 64;
    EXPECT_GT(one.grey(column(-2.5f), y), 240) << "no shadow against the light";
    int shade = one.grey(column(1.5f), y);
    EXPECT_NEAR(shade, 128, 12) << "half the light taken away";
    EXPECT_GT(one.grey(column(3.0f), y), 240) << "nor beyond the shadow";

    // a second shape over the same ground: the shadows overlap but do not stack
    f.meshes.push_back(box({0.2f, 1.6f, 0}));
    Pixels two = render(f);
    EXPECT_EQ(r().stats().shadows, 2);
    EXPECT_NEAR(two.grey(column(1.5f), y), shade, 3);

    f.shadows.enabled = false;
    Pixels none = render(f);
    EXPECT_EQ(r().stats().shadows, 0);
    EXPECT_GT(none.grey(column(1.5f), y), 240);
}

TEST_F(LookTest, AShadowFollowsItsCasterAndTheLightFromFrameToFrame) {
    // The outline of a caster that stands still is kept between frames: it must still be
    // made again when the caster or the light moves, or when another shape takes its
    // place in the list. A box from 0.25 to 1.25 m up: with the light towards +x its
    // shadow runs from 0.25 m behind its middle to 1.75 m past it.
    RenderFrame f = ground();
    f.meshes.push_back(box({-2, 0.75f, 0}));
    const int y = 64;
    auto shaded = [&](const Pixels& p, float x) { return p.grey(column(x), y) < 200; };
    Pixels still = render(f);
    EXPECT_TRUE(shaded(still, -0.9f));
    EXPECT_TRUE(shaded(render(f), -0.9f)) << "the kept outline";

    f.meshes[1].world = Mat4::trs({1, 0.75f, 0}, Quat::identity(), Vec3::one());
    Pixels moved = render(f);
    EXPECT_FALSE(shaded(moved, -0.9f)) << "not where the box was";
    EXPECT_TRUE(shaded(moved, 2.2f));

    f.light.direction = {-1, -1, 0};
    Pixels turned = render(f);
    EXPECT_FALSE(shaded(turned, 2.2f)) << "the light now slants the other way";
    EXPECT_TRUE(shaded(turned, -0.3f));
    EXPECT_FALSE(shaded(turned, -2.3f));

    f.meshes[1].mesh = MeshKind::Sphere;  // another shape at the same place in the list
    f.meshes[1].world = Mat4::trs({0, 0.75f, 0}, Quat::identity(), {4, 1, 1});
    EXPECT_TRUE(shaded(render(f), -2.3f)) << "the sphere's shadow reaches further";
}

TEST(ShadowOutline, TheConvexHullOfTheFlattenedCornersCounterClockwise) {
    struct Case {
        const char* what;
        std::vector<float> points;
        std::vector<float> hull;
    } cases[] = {
        {"a square with a point inside and a corner twice",
         {1, 1, 0, 0, 0.5f, 0.5f, 1, 0, 0, 1, 1, 1}, {0, 0, 1, 0, 1, 1, 0, 1}},
        {"points along the edges are dropped", {0, 0, 2, 0, 1, 0, 2, 2, 0, 2, 1, 2}, {0, 0, 2, 0, 2, 2, 0, 2}},
        {"a box seen along the light: top and bottom fall together",
         {0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1}, {0, 0, 1, 0, 1, 1, 0, 1}},
        {"a line has no area", {0, 0, 1, 1, 2, 2}, {0, 0, 2, 2}},
        {"one point", {3, 4}, {3, 4}},
    };
    for (Case& c : cases) {
        size_t n = convex_hull_2d(c.points.data(), c.points.size() / 2);
        EXPECT_EQ(std::vector<float>(c.points.begin(), c.points.begin() + 2 * n), c.hull) << c.what;
    }
}

TEST(SkyOutline, TheSkyIsDrawnOnlyWhereTheViewLooksOutAboveTheGround) {
    auto outline = [](float pitch) {  // degrees down, 60 degree view, far plane at 1000
        Mat4 vp = Mat4::perspective(60, 1, 0.3f, 1000) * Mat4::view({0, 20, 0}, Quat::euler(pitch, 0, 0));
        std::vector<float> corners(10);
        corners.resize(size_t(2 * sky_outline(vp.inverse(), 20, 1000, corners.data())));
        return corners;
    };
    EXPECT_EQ(outline(-60).size(), 8u) << "looking up: the whole view";
    EXPECT_TRUE(outline(80).empty()) << "looking down: none";
    // level: the line lies a little below the middle of the view, across it
    std::vector<float> level = outline(0);
    ASSERT_EQ(level.size(), 8u);
    float lowest = 1;
    for (size_t i = 1; i < level.size(); i += 2) lowest = std::min(lowest, level[i]);
    EXPECT_LT(lowest, -0.1f);
    EXPECT_GT(lowest, -0.3f);
    // rolled: the line crosses the view slanting, leaving a five-cornered outline
    Mat4 rolled = Mat4::perspective(60, 1, 0.3f, 1000) * Mat4::view({0, 20, 0}, Quat::euler(-20, 0, 30));
    float corners[10];
    EXPECT_EQ(sky_outline(rolled.inverse(), 20, 1000, corners), 5);
}

TEST_F(LookTest, LowQualityAndOverlayCamerasDrawNoShadowsNorSky) {
    RenderFrame f = ground();
    f.meshes.push_back(box({0, 1.5f, 0}));
    f.sky.enabled = true;
    r().set_quality(RenderQuality::Low);
    Pixels low = render(f);
    EXPECT_EQ(r().stats().shadows, 0);
    EXPECT_GT(low.grey(column(1.5f), 64), 240);

    r().set_quality(RenderQuality::Medium);
    f.cameras[0].clear = CameraClear::DepthOnly;
    render(f);
    EXPECT_EQ(r().stats().shadows, 0) << "an overlay camera shows no ground";
}

TEST_F(LookTest, OnlySolidLitShapesOfModestSizeCastShadows) {
    struct Case {
        const char* what;
        MeshKind mesh;
        bool lit, transparent;
        float scale;
        bool casts;
    } cases[] = {
        {"a box", MeshKind::Box, true, false, 1, true},
        {"a soldier's capsule", MeshKind::Capsule, true, false, 0.3f, true},
        {"the ground", MeshKind::Plane, true, false, 1, false},
        {"a sprite", MeshKind::Quad, true, false, 1, false},
        {"glass", MeshKind::Box, true, true, 1, false},
        {"an unlit marker", MeshKind::Sphere, false, false, 1, false},
        {"a hill", MeshKind::Sphere, true, false, 60, false},
    };
    for (const Case& c : cases) {
        MeshDraw d;
        d.mesh = c.mesh;
        d.world = Mat4::trs({}, Quat::identity(), Vec3::one() * c.scale);
        d.material.lit = c.lit;
        d.material.transparent = c.transparent;
        EXPECT_EQ(casts_ground_shadow(d), c.casts) << c.what;
    }
}

TEST_F(LookTest, TheSkyRisesFromHorizonToZenithWithTheSunWhereTheLightComesFrom) {
    RenderFrame f;
    f.width = 96;
    f.height = 96;
    RenderCamera cam;
    cam.rotation = Quat::euler(-30, 0, 0);  // looking 30 degrees up, along +z
    cam.fov_y = 90;
    f.cameras.push_back(cam);
    f.sky = {true, {0.1f, 0.2f, 0.8f, 1}, {0.9f, 0.8f, 0.6f, 1}, {1, 1, 0, 1}, 4};
    f.light.direction = {0, -0.5f, 1};  // the sun behind the camera: out of view
    Pixels sky = render(f);
    const uint8_t* top = sky.at(48, 0);
    const uint8_t* bottom = sky.at(48, 95);  // 15 degrees below the horizon
    EXPECT_LT(top[0], 120);
    EXPECT_GT(top[2], 150) << "blue towards the zenith";
    EXPECT_NEAR(bottom[0], 230, 8) << "haze at and below the horizon";
    EXPECT_NEAR(bottom[2], 153, 8);

    f.light.direction = Quat::euler(-30, 0, 0) * Vec3{0, 0, -1};  // from straight ahead
    Pixels sun = render(f);
    EXPECT_GT(sun.at(48, 48)[0], 250);
    EXPECT_GT(sun.at(48, 48)[1], 250);
    EXPECT_LT(sun.at(48, 48)[2], 30) << "the yellow disc in the middle";

    r().set_quality(RenderQuality::Low);
    Pixels low = render(f);
    EXPECT_NEAR(low.at(48, 0)[0], 230, 2) << "Low clears to the horizon colour";
    EXPECT_NEAR(low.at(48, 48)[2], 153, 2);
}

TEST_F(LookTest, ContactShadingDarkensShapesTowardsTheGround) {
    RenderFrame f;
    f.width = f.height = 96;
    RenderCamera cam;
    cam.position = {0, 1, -4};
    cam.fov_y = 40;
    f.cameras.push_back(cam);
    MeshDraw tall = box({0, 1, 0}, {1, 2, 1});
    tall.material.color = Color::white();
    f.meshes.push_back(tall);
    f.light.direction = {0, 0, 1};  // lights the face we see evenly
    Pixels even = render(f);
    f.contact_shade = 0.5f;
    f.contact_height = 2;
    Pixels shaded = render(f);
    const int low_row = 80, high_row = 20;  // near the foot and near the top of the face
    EXPECT_NEAR(even.grey(48, low_row), even.grey(48, high_row), 3);
    EXPECT_LT(shaded.grey(48, low_row), even.grey(48, low_row) - 40);
    EXPECT_NEAR(shaded.grey(48, high_row), even.grey(48, high_row), 25);
}

TEST_F(LookTest, ADetailTextureRepeatsAtItsSizeInTheWorldExceptAtLow) {
    Texture checker;
    checker.width = checker.height = 2;
    checker.rgba = {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255};
    checker.tile = 2;  // a 2 m repeat: 1 m squares
    RenderFrame f = ground();
    f.shadows.enabled = false;
    f.meshes[0].material.texture = &checker;
    auto changes = [](const Pixels& p) {
        int n = 0;
        for (int x = 1; x < p.w; ++x) n += (p.grey(x, 64) > 128) != (p.grey(x - 1, 64) > 128);
        return n;
    };
    // the view spans 7.3 m of ground: about seven squares across
    int tiled = changes(render(f));
    EXPECT_GE(tiled, 5);
    EXPECT_LE(tiled, 9);
    checker.tile = 0;
    r().invalidate_texture(&checker);
    EXPECT_LE(changes(render(f)), 1) << "stretched once over the whole plane";
    checker.tile = 2;
    r().invalidate_texture(&checker);
    r().set_quality(RenderQuality::Low);
    Pixels plain = render(f);
    EXPECT_EQ(changes(plain), 0);
    EXPECT_GT(plain.grey(64, 64), 250) << "the surface's plain colour";
}

TEST_F(LookTest, ARimLightsTheEdgesOfFiguresAtHighOnly) {
    RenderFrame f;
    f.width = f.height = 96;
    RenderCamera cam;
    cam.position = {0, 0, -4};
    cam.fov_y = 40;
    f.cameras.push_back(cam);
    MeshDraw head;
    head.mesh = MeshKind::Sphere;
    head.world = Mat4::trs({}, Quat::identity(), Vec3::one() * 1.5f);
    head.material.color = {0.3f, 0.3f, 0.3f, 1};
    f.meshes.push_back(head);
    f.light.direction = {0, 0, 1};  // from behind the camera: the middle lit, the edge not
    Pixels plain = render(f);
    f.meshes[0].material.rim = true;
    Pixels rim = render(f);
    const int edge_x = 48 + 23, y = 48;  // just inside the outline (radius 24.7 px)
    EXPECT_GT(rim.grey(edge_x, y), plain.grey(edge_x, y) + 15) << "the edge brightens";
    EXPECT_NEAR(rim.grey(48, y), plain.grey(48, y), 4) << "the face towards the camera does not";
    r().set_quality(RenderQuality::Medium);
    Pixels medium = render(f);
    EXPECT_NEAR(medium.grey(edge_x, y), plain.grey(edge_x, y), 2);
}

}  // namespace
}  // namespace dg
