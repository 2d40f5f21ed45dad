// Built-in meshes and text layout, CPU side (no GL needed).
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/render/mesh_internal.h"
#include "platform/render/text.h"
#include "platform/render/window.h"

namespace dg {
namespace {

struct Size { MeshKind kind; Vec3 min, max; };

class MeshShapeTest : public ::testing::TestWithParam<Size> {};

TEST_P(MeshShapeTest, HasTheDocumentedExtentUnitNormalsAndOutwardWinding) {
    const Size& s = GetParam();
    MeshData m = build_mesh(s.kind);
    ASSERT_FALSE(m.indices.empty());
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : m.vertices) {
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
        EXPECT_NEAR(v.normal.length(), 1.0f, 1e-4f);
    }
    for (float d : {lo.x - s.min.x, lo.y - s.min.y, lo.z - s.min.z, hi.x - s.max.x, hi.y - s.max.y, hi.z - s.max.z})
        EXPECT_NEAR(d, 0.0f, 1e-4f);
    // left-handed: a front face's cross(b - a, c - a) points against its outward normal
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                         &c = m.vertices[m.indices[i + 2]];
        Vec3 face = cross(b.position - a.position, c.position - a.position);
        EXPECT_LT(dot(face, a.normal + b.normal + c.normal), 0.0f) << "triangle " << i / 3;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MeshShapeTest,
    ::testing::Values(Size{MeshKind::Box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Size{MeshKind::Sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Size{MeshKind::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      Size{MeshKind::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      Size{MeshKind::Cone, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Size{MeshKind::Plane, {-5, 0, -5}, {5, 0, 5}},
                      Size{MeshKind::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}));

TEST(TextLayoutTest, SizeGrowsWithTheFontSizeAndLines) {
    TextSystem ts;
    if (!ts.ok()) GTEST_SKIP() << ts.error();
    Vec2 small = ts.text_size("Score", 14), big = ts.text_size("Score", 28);
    EXPECT_GT(small.x, 20);
    EXPECT_NEAR(big.x / small.x, 2.0f, 0.25f);
    EXPECT_NEAR(big.y / small.y, 2.0f, 0.2f);
    EXPECT_NEAR(ts.text_size("a\nb", 14).y, 2 * small.y, 0.01f);
}

TEST(TextLayoutTest, WordWrapBreaksAtBlanksWithinTheWidth) {
    TextSystem ts;
    if (!ts.ok()) GTEST_SKIP() << ts.error();
    std::vector<GlyphQuad> q;
    ts.layout("one two three four five six", 16, {0, 0, 80, 200}, TextAnchor::UpperLeft, true, q);
    float max_x = 0, max_y = 0;
    for (auto& g : q) {
        max_x = std::max(max_x, g.x1);
        max_y = std::max(max_y, g.y1);
    }
    EXPECT_LE(max_x, 81);
    EXPECT_GT(max_y, 2 * ts.line_height(16)) << "more than two lines";
}

TEST(TextLayoutTest, FontComesFromFontconfig) {
    std::string path = find_font_file("DejaVu Sans");
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find("DejaVuSans"), std::string::npos) << path;
}

// A real SDL window with its GL context; SDL's offscreen video driver needs no display.
TEST(WindowTest, OpensDrawsAndReportsEvents) {
    const char* prev = std::getenv("SDL_VIDEODRIVER");
    if (!std::getenv("DISPLAY") && !prev) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string error;
    auto win = Window::create({.width = 160, .height = 120, .title = "dg test"}, error);
    if (!prev) unsetenv("SDL_VIDEODRIVER");
    if (!win) GTEST_SKIP() << "no window here: " << error;
    EXPECT_EQ(win->width(), 160);
    EXPECT_EQ(win->height(), 120);
    RenderFrame f;
    f.width = 160;
    f.height = 120;
    f.cameras.push_back({});
    f.cameras[0].clear_color = {0, 1, 0, 1};
    win->renderer().draw(f);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(win->renderer().read_pixels(px, w, h));
    EXPECT_EQ(px[1], 255);
    win->present();
    // A frame shown is drawn while this thread goes on; the renderer's next call waits for
    // it, and the frame handed back is an older one (none was shown before).
    win->show(f);
    EXPECT_TRUE(f.cameras.empty());
    EXPECT_EQ(win->renderer().stats().frames, 2);
    InputState in;
    WindowEvents ev;
    win->poll_events(in, ev);
    EXPECT_FALSE(ev.quit_requested);
    EXPECT_EQ(ev.width, 160);
}

TEST(FrameLimiterTest, NeverRunsFasterThanItsRate) {
    FrameLimiter limiter(200);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 11; ++i) limiter.wait();  // the first wait starts the cadence
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(s, 0.049);
}

TEST(FrameLimiterTest, MakesUpAFewLateFramesAndStartsAfreshAfterALongerPause) {
    using ms = std::chrono::milliseconds;
    FrameLimiter limiter(100);  // a frame every 10 ms
    const FrameLimiter::Clock::time_point t0{std::chrono::seconds(100)};
    const struct {
        int now, wake;  // ms after t0: when wait() is called, the beat it sleeps to (past: none)
    } frames[] = {
        {0, 0},      // the first frame starts the cadence
        {3, 10},     // early: sleeps to the beat
        {45, 20},    // 25 ms late: no sleep...
        {46, 30},    // ...nor for the frames it owes...
        {47, 40},
        {48, 50},    // ...until back on the beat
        {200, 200},  // 90 ms late, beyond the frames made up: a fresh cadence, no burst
        {201, 210},
        {215, 220},  // late within a frame: the next beat as ever
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.now);
        EXPECT_EQ(std::chrono::duration_cast<ms>(limiter.next_wake(t0 + ms(f.now)) - t0).count(), f.wake);
    }
}

}  // namespace
}  // namespace dg
