// The GL renderer drawn offscreen (EGL surfaceless): what a player would see in a screenshot.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/render/gl_internal.h"
#include "platform/render/mesh_internal.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "support/offscreen_gl.h"

namespace dg {
namespace {

// Pixels read back from a drawn frame: 4 bytes each, rows packed without padding. Row 0 is the top
// of the screen, so x and y here are the same coordinates that 2D commands use in their rects.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // Pixel (5, 2) of a 320 wide image starts at byte (2 * 320 + 5) * 4 = 2580. There is no bounds
    // check, and the pointer lasts only as long as `rgba` is neither resized nor destroyed.
    const uint8_t* at(int x, int y) const { return rgba.data() + (size_t(y) * size_t(w) + size_t(x)) * 4; }
    // Each channel must be within `tol` on its own, and alpha is not compared. The default of 40
    // leaves room for filtering and blending; tests of flat colours pass about 3, which is little
    // more than rounding.
    bool near(int x, int y, int r, int g, int b, int tol = 40) const {
        const uint8_t* p = at(x, y);
        return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
    }
    // Counting pixels lets a test say that something shows without fixing where its edges fall,
    // which may differ a little between GL drivers.
    template <class Pred>
    int count(Pred pred) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += pred(at(x, y)) ? 1 : 0;
        return n;
    }
};

// The floor of 120 for red still accepts the shaded sides of the scene's box, whose full colour is
// about (230, 26, 26). White and yellow fail on their green.
bool reddish(const uint8_t* p) { return p[0] > 120 && p[1] < 80 && p[2] < 80; }

// Pixels that differ between two pictures, as a bounding box; empty box when identical.
struct Box {
    // The start values are inside out, so the first differing pixel replaces all four through min
    // and max. While the box is empty they mean nothing, and height() gives a large negative
    // number, so check empty() first.
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, n = 0;
    bool empty() const { return n == 0; }
    // Both edges are inclusive, hence the + 1: a box on a single row has y0 == y1 and height 1.
    int height() const { return y1 - y0 + 1; }
};
// Walks the size of `a`, so `b` must be at least as large; the tests compare frames of one size.
// With one frame drawn without an object and one with it, the box is the area the object touched.
Box diff_box(const Image& a, const Image& b) {
    Box box;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            // The three channel differences are summed and must exceed 24: 8 in each channel is
            // ignored, 9 in each (27) counts. Small rounding noise therefore does not stretch the
            // box.
            if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
                ++box.n;
            }
        }
    return box;
}

// Fixture for tests that draw a frame and judge its pixels. The renderer comes from the base class
// through r(), and its stats after render() describe the frame just drawn.
class RenderTest : public OffscreenGlTest {
protected:
    Image render(const RenderFrame& f) {
        r().draw(f);
        Image img;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns an Image.
        EXPECT_TRUE(r().read_pixels(img.rgba, img.w, img.h));
        return img;
    }

    // A small lit scene: a red box on a green ground, seen from behind and above.
    static RenderFrame scene(int w = 320, int h = 240) {
        RenderFrame f;
        f.width = w;
        f.height = h;
        RenderCamera cam;
        // From 6 units back and 1.5 up, a pitch of 10 degrees lowers the view axis by 6 * tan(10)
        // = 1.06 by the time it reaches z = 0. It passes there at height 0.44, so the centre pixel
        // (160, 120) falls on the box.
        cam.position = {0, 1.5f, -6};
        cam.rotation = Quat::euler(10, 0, 0);
        cam.fov_y = 40;
        cam.clear_color = {0.1f, 0.1f, 0.2f, 1};
        f.cameras.push_back(cam);
        MeshDraw ground;
        ground.mesh = MeshKind::Plane;
        ground.world = Mat4::trs({0, -0.5f, 0}, Quat::identity(), {2, 1, 2});
        ground.material.color = {0.1f, 0.6f, 0.1f, 1};
        f.meshes.push_back(ground);
        MeshDraw box;
        box.mesh = MeshKind::Box;
        box.world = Mat4::trs({0, 0, 0}, Quat::euler(0, 30, 0), Vec3::one());
        box.material.color = {0.9f, 0.1f, 0.1f, 1};
        f.meshes.push_back(box);
        return f;
    }

};

TEST_F(RenderTest, LitSceneWithLabelIsNotBlankAndLabelSitsInItsRect) {
    RenderFrame f = scene();
    Image plain = render(f);
    EXPECT_GT(plain.count(reddish), 500) << "the red box shows";
    // Green above 60 with red below 60 picks the ground but not the box, nor the dark blue clear
    // colour, whose green is about 26.
    EXPECT_GT(plain.count([](const uint8_t* p) { return p[1] > 60 && p[0] < 60; }), 1000)
        << "the green ground shows";

    DrawCmd2D label;
    label.kind = DrawCmd2D::Kind::Text;
    label.rect = {20, 10, 200, 40};
    label.text = "SCORE 120";
    label.font_size = 24;
    label.color = Color::white();
    f.draw2d.push_back(label);
    Image labelled = render(f);
    // The two frames differ only by the label, so the box bounds the label's own pixels whatever
    // the scene behind it looks like.
    Box b = diff_box(plain, labelled);
    ASSERT_FALSE(b.empty()) << "the label drew something";
    EXPECT_GT(b.n, 100);
    // The rect {20, 10, 200, 40} spans x 20 .. 219 and y 10 .. 49. The box edges are inclusive, so
    // the right and bottom limits are strict.
    EXPECT_GE(b.x0, 20);
    EXPECT_GE(b.y0, 10);
    EXPECT_LT(b.x1, 220);
    EXPECT_LT(b.y1, 50);
    EXPECT_LT(b.x0, 30) << "upper-left alignment starts at the left edge";
}

TEST_F(RenderTest, NarrowFieldOfViewZoomsIn) {
    RenderFrame f = scene();
    f.cameras[0].fov_y = 40;
    Image wide = render(f);
    f.cameras[0].fov_y = 10;
    Image zoom = render(f);
    EXPECT_GT(diff_box(wide, zoom).n, 5000);
    // Going from 40 to 10 degrees magnifies by tan(20) / tan(5), about 4.2 times per axis and 17
    // times in area. The box then outgrows the frame and is cut off, so the test asks for only 4
    // times the pixels.
    EXPECT_GT(zoom.count(reddish), 4 * wide.count(reddish)) << "the box fills more of the view";
}

TEST_F(RenderTest, MeshNotSubmittedDisappears) {
    RenderFrame f = scene();
    Image shown = render(f);
    // The box was pushed last by scene(), so this removes it and leaves the ground.
    f.meshes.pop_back();  // the box's renderer is hidden
    Image hidden = render(f);
    EXPECT_GT(shown.count(reddish), 500);
    EXPECT_EQ(hidden.count(reddish), 0);
}

TEST_F(RenderTest, LightingShadesFacesDifferently) {
    RenderFrame f = scene();
    // With the ground erased the box moves from index 1 to index 0, which the lines below use.
    f.meshes.erase(f.meshes.begin());  // no ground
    f.meshes[0].material.color = Color::white();
    f.light.direction = {1, -0.5f, 0.2f};
    Image lit = render(f);
    // the box turned 30 degrees shows two side faces; the one facing the light is brighter
    int cx = 160, cy = 120;
    // The material is white, so the red channel alone tells how bright a face is. The points 25
    // pixels either side of the centre fall on the two different side faces.
    int left = lit.at(cx - 25, cy)[0], right = lit.at(cx + 25, cy)[0];
    // The absolute difference keeps the test independent of which of the two faces is the bright
    // one.
    EXPECT_GT(std::abs(left - right), 20) << left << " vs " << right;
    // Control case: with lighting off both points must be plain white, so the difference seen
    // above came from the light and not from the shape or the background.
    f.meshes[0].material.lit = false;
    Image unlit = render(f);
    EXPECT_TRUE(unlit.near(cx - 25, cy, 255, 255, 255, 3));
    EXPECT_TRUE(unlit.near(cx + 25, cy, 255, 255, 255, 3));
}

TEST_F(RenderTest, QuadFacesTheCameraLookingAlongZ) {
    RenderFrame f;
    f.width = 64;
    f.height = 64;
    // A default camera sits at the origin and looks along +z, so a quad at z = 3 covers the centre
    // of the 64 x 64 picture.
    f.cameras.push_back({});
    f.cameras[0].clear_color = Color::black();
    MeshDraw q;
    q.mesh = MeshKind::Quad;
    q.world = Mat4::trs({0, 0, 3}, Quat::identity(), Vec3::one());
    q.material = {Color::red(), nullptr, false, false};
    f.meshes.push_back(q);
    Image front = render(f);
    EXPECT_TRUE(front.near(32, 32, 255, 0, 0, 3));
    // turned around, the one-sided quad is culled
    f.meshes[0].world = Mat4::trs({0, 0, 3}, Quat::euler(0, 180, 0), Vec3::one());
    Image back = render(f);
    // A culled quad leaves the black clear colour at the centre.
    EXPECT_TRUE(back.near(32, 32, 0, 0, 0, 3));
    // mirrored by a negative scale it still faces the camera
    f.meshes[0].world = Mat4::trs({0, 0, 3}, Quat::identity(), {-1, 1, 1});
    Image mirrored = render(f);
    EXPECT_TRUE(mirrored.near(32, 32, 255, 0, 0, 3));
}

TEST_F(RenderTest, FogHidesFarObjects) {
    RenderFrame f = scene();
    // The fog range ends at 3 while the box is about 6 units from the camera, so the box must take
    // the fog colour completely: 0.5 * 255 is about 128 in each channel.
    f.fog = {true, {0.5f, 0.5f, 0.5f, 1}, 1, 3};
    Image fogged = render(f);
    EXPECT_EQ(fogged.count(reddish), 0);
    EXPECT_TRUE(fogged.near(160, 120, 128, 128, 128, 6));
}

TEST_F(RenderTest, TextAtTwoSizesDiffersInHeight) {
    RenderFrame f;
    f.width = 400;
    f.height = 200;
    f.cameras.push_back({});
    // The same frame without text is the baseline for both sizes.
    Image empty = render(f);
    DrawCmd2D t;
    t.kind = DrawCmd2D::Kind::Text;
    t.rect = {10, 10, 380, 180};
    t.text = "Kills 4/8";
    t.font_size = 16;
    f.draw2d = {t};
    Box small = diff_box(empty, render(f));
    f.draw2d[0].font_size = 48;
    Box big = diff_box(empty, render(f));
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(big.empty());
    // The sizes are 48 and 16, so the heights should be near a ratio of 3. The range of 2 to 4
    // absorbs the rounding of glyphs to whole pixels, which weighs most on the small text.
    EXPECT_GT(big.height(), 2 * small.height());
    EXPECT_LT(big.height(), 4 * small.height());
}

TEST_F(RenderTest, TextAnchorsPlaceTextInsideTheRect) {
    RenderFrame f;
    f.width = 300;
    f.height = 200;
    f.cameras.push_back({});
    Image empty = render(f);
    DrawCmd2D t;
    t.kind = DrawCmd2D::Kind::Text;
    t.rect = {50, 50, 200, 100};
    t.text = "Pause";
    t.font_size = 20;
    t.alignment = TextAnchor::LowerRight;
    f.draw2d = {t};
    Box lr = diff_box(empty, render(f));
    ASSERT_FALSE(lr.empty());
    // The rect ends at x = 250 and y = 150, and the text must end close to that corner without
    // passing it. The vertical range is wider because "Pause" has no letter below the baseline, so
    // the line can leave a gap under it.
    EXPECT_GT(lr.x1, 240);
    EXPECT_LE(lr.x1, 250);
    EXPECT_GT(lr.y1, 135);
    EXPECT_LE(lr.y1, 150);
    f.draw2d[0].alignment = TextAnchor::MiddleCenter;
    Box mc = diff_box(empty, render(f));
    // The middle of the rect is (50 + 200 / 2, 50 + 100 / 2) = (150, 100). The drawn pixels need
    // not be centred within their line's height, hence the looser vertical tolerance.
    EXPECT_NEAR((mc.x0 + mc.x1) / 2.0, 150, 4);
    EXPECT_NEAR((mc.y0 + mc.y1) / 2.0, 100, 6);
}

// Fixture for the 2D commands. Its frames hold no meshes and a black background, so the expected
// colours can be worked out exactly from the commands.
class Render2DTest : public RenderTest {
protected:
    RenderFrame blank() {
        RenderFrame f;
        f.width = 320;
        f.height = 240;
        RenderCamera c;
        c.clear_color = Color::black();
        f.cameras.push_back(c);
        return f;
    }
    // Leaves the other fields at their defaults; tests set the fill amount or clip on the returned
    // command.
    static DrawCmd2D fill(Rect r, Color c) {
        DrawCmd2D d;
        d.kind = DrawCmd2D::Kind::Fill;
        d.rect = r;
        d.color = c;
        return d;
    }
};

TEST_F(Render2DTest, NegativeHeightCoversTheBandAboveY) {
    RenderFrame f = blank();
    // Starting at y = 200 with height -40, the band covers y 160 .. 200. The probes at 161 and 199
    // lie just inside it, those at 155 and 205 just outside.
    f.draw2d.push_back(fill({100, 200, 50, -40}, Color::green()));
    Image img = render(f);
    EXPECT_TRUE(img.near(125, 180, 0, 255, 0, 3));
    EXPECT_TRUE(img.near(125, 161, 0, 255, 0, 3));
    EXPECT_TRUE(img.near(125, 199, 0, 255, 0, 3));
    EXPECT_TRUE(img.near(125, 155, 0, 0, 0, 3));
    EXPECT_TRUE(img.near(125, 205, 0, 0, 0, 3));
}

TEST_F(Render2DTest, NegativeWidthMirrorsTheTexture) {
    Texture tex;
    tex.width = 2;
    tex.height = 1;
    tex.rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red | blue
    RenderFrame f = blank();
    DrawCmd2D d;
    d.kind = DrawCmd2D::Kind::Texture;
    d.texture = &tex;
    d.rect = {200, 50, -100, 50};  // covers x 100 .. 200, mirrored
    f.draw2d.push_back(d);
    d.rect = {200, 120, 100, 50};  // covers x 200 .. 300, as is
    f.draw2d.push_back(d);
    Image img = render(f);
    // The probes sit 10 pixels from the outer ends of each rect, away from the middle where
    // filtering may mix the two texels, and the default tolerance of 40 is enough to tell red from
    // blue.
    EXPECT_TRUE(img.near(110, 75, 0, 0, 255)) << "mirrored: blue on the left";
    EXPECT_TRUE(img.near(190, 75, 255, 0, 0)) << "mirrored: red on the right";
    EXPECT_TRUE(img.near(210, 145, 255, 0, 0));
    EXPECT_TRUE(img.near(290, 145, 0, 0, 255));
    // Just left of x = 100: the mirrored picture must not reach past its rect.
    EXPECT_TRUE(img.near(95, 75, 0, 0, 0, 3));
}

TEST_F(Render2DTest, FillAmountTintAndClip) {
    RenderFrame f = blank();
    DrawCmd2D bar = fill({20, 20, 200, 20}, {1, 1, 0, 1});
    // A quarter of 200 pixels is 50, so the bar covers x 20 .. 70: the probe at 65 is yellow and
    // the one at 75 is still black.
    bar.fill_amount = 0.25f;
    f.draw2d.push_back(bar);
    // White at alpha 0.5 over black gives 0.5 * 255, about 128.
    DrawCmd2D half = fill({20, 60, 100, 20}, {1, 1, 1, 0.5f});
    f.draw2d.push_back(half);
    DrawCmd2D clipped = fill({20, 100, 200, 100}, Color::red());
    // The clip keeps x 50 .. 80 and y 120 .. 150 of a fill that is much larger. (60, 130) is
    // inside, (40, 130) is left of it and (60, 160) is below it, though both of these lie within
    // the fill's own rect.
    clipped.clip = {50, 120, 30, 30};
    f.draw2d.push_back(clipped);
    Image img = render(f);
    EXPECT_TRUE(img.near(30, 30, 255, 255, 0, 3));
    EXPECT_TRUE(img.near(65, 30, 255, 255, 0, 3));
    EXPECT_TRUE(img.near(75, 30, 0, 0, 0, 3)) << "fill stops at a quarter";
    EXPECT_TRUE(img.near(50, 70, 128, 128, 128, 4)) << "half-transparent white";
    EXPECT_TRUE(img.near(60, 130, 255, 0, 0, 3));
    EXPECT_TRUE(img.near(40, 130, 0, 0, 0, 3)) << "clipped away";
    EXPECT_TRUE(img.near(60, 160, 0, 0, 0, 3)) << "clipped away";
}

TEST_F(Render2DTest, APictureShowsItsTexelsAtItsSizeAndTheirMeanWhereDrawnSmaller) {
    // Red and green columns one texel wide: at its size each pixel is one column, and drawn
    // at a tenth of its size the mipmaps give their mean (a read of the full-size picture
    // alone gives mostly one colour there), whichever of the two was drawn last, in the
    // same call, in another call or in the frame before.
    Texture stripes;
    stripes.width = stripes.height = 64;
    // Even columns are green and odd ones red. The rect of `full` starts at x = 20, so pixel 40
    // shows column 20 (green) and pixel 41 shows column 21 (red).
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (uint8_t c : {uint8_t(x % 2 ? 255 : 0), uint8_t(x % 2 ? 0 : 255), uint8_t(0), uint8_t(255)})
                stripes.rgba.push_back(c);
    DrawCmd2D full;
    full.kind = DrawCmd2D::Kind::Texture;
    full.texture = &stripes;
    full.rect = {20, 20, 64, 64};
    DrawCmd2D small = full;
    small.rect = {200, 20, 6, 6};
    auto columns = [](const Image& img) {
        return img.near(40, 50, 0, 255, 0, 3) && img.near(41, 50, 255, 0, 0, 3);
    };
    // Equal parts of (255, 0, 0) and (0, 255, 0) average to about (128, 128, 0). Picking a single
    // column would miss this by some 127 in two channels, far more than the tolerance of 16.
    auto mean = [](const Image& img) { return img.near(200, 22, 128, 128, 0, 16); };

    RenderFrame f = blank();
    f.draw2d = {full, small};
    Image both = render(f);
    EXPECT_TRUE(columns(both));
    EXPECT_TRUE(mean(both));
    // Each size now has a frame to itself, so filtering chosen for one frame must not carry over
    // into the next.
    f.draw2d = {full};
    EXPECT_TRUE(columns(render(f)));
    f.draw2d = {small};
    EXPECT_TRUE(mean(render(f))) << "drawn smaller after it was drawn at its size";
    DrawCmd2D words;
    words.kind = DrawCmd2D::Kind::Text;
    words.text = "x";
    words.rect = {100, 100, 40, 40};
    f.draw2d = {full, words, small};  // the words' atlas in between: two calls
    Image split = render(f);
    EXPECT_TRUE(columns(split));
    EXPECT_TRUE(mean(split));
    // `stripes` is local to the test, so the renderer is told to let go of it before it is
    // destroyed.
    r().invalidate_texture(&stripes);
}

TEST_F(Render2DTest, PlatesJoinTheCallsOfPicturesAndWordsAndKeepTheirOrder) {
    Texture tex;
    tex.width = tex.height = 1;
    tex.rgba = {0, 0, 255, 255};
    RenderFrame f = blank();
    // Fills that come before or after words or a picture are expected to share that draw call.
    // Sharing must not change the order: later commands still blend over earlier ones.
    f.draw2d.push_back(fill({10, 10, 100, 60}, Color::red()));
    DrawCmd2D words;  // plate, words: one call
    words.kind = DrawCmd2D::Kind::Text;
    words.text = "MMMM";
    words.font_size = 30;
    words.rect = {10, 10, 100, 60};
    words.color = Color::white();
    f.draw2d.push_back(words);
    DrawCmd2D picture;
    picture.kind = DrawCmd2D::Kind::Texture;
    picture.texture = &tex;
    picture.rect = {150, 10, 60, 60};
    f.draw2d.push_back(picture);
    f.draw2d.push_back(fill({180, 10, 60, 60}, {0, 1, 0, 0.5f}));  // picture, plate: a second
    f.draw2d.push_back(fill({0, 200, 10, 10}, Color::red()));
    Image img = render(f);
    // Two calls for five commands: the first plate with the words, then the picture with the two
    // plates that follow it.
    EXPECT_EQ(r().stats().draw_calls, 2);
    EXPECT_TRUE(img.near(160, 40, 0, 0, 255, 3)) << "the picture";
    // The plate spans x 180 .. 240 and the picture ends at 210, so x = 200 is in the overlap. Half
    // green over blue gives (0, 128, 128); drawn in the wrong order, the pixel would be pure blue.
    EXPECT_TRUE(img.near(200, 40, 0, 128, 128, 4)) << "the later fill blended over it";
    EXPECT_TRUE(img.near(230, 40, 0, 128, 0, 4)) << "and over the clear colour";
    int white = 0, red = 0;
    for (int x = 10; x < 110; ++x)
        for (int y = 10; y < 70; ++y) {
            white += img.near(x, y, 255, 255, 255, 8);
            red += img.near(x, y, 255, 0, 0, 3);
        }
    // The plate has 100 * 60 = 6000 pixels. White proves that the words lie on top, and the red
    // left around them proves that the plate was drawn in the same call.
    EXPECT_GT(white, 50) << "the words over their plate";
    EXPECT_GT(red, 1000);

    // words after the picture need their atlas: a third call; the next plate rides along,
    // and so does a picture without a texture (drawn as a plain quad of its tint)
    f.draw2d.push_back(words);
    f.draw2d.push_back(fill({0, 220, 10, 10}, Color::red()));
    DrawCmd2D plain;
    plain.kind = DrawCmd2D::Kind::Texture;
    plain.rect = {20, 220, 10, 10};
    plain.color = Color::green();
    f.draw2d.push_back(plain);
    // The last call already uses the words' atlas, so these words join it as well and the count
    // stays at 3.
    f.draw2d.push_back(words);
    Image last = render(f);
    EXPECT_EQ(r().stats().draw_calls, 3);
    EXPECT_TRUE(last.near(25, 225, 0, 255, 0, 3)) << "the plain picture";
}

// The four results are left, top, right and bottom as fractions of the picture's size. They are
// written only for the caller to use when the function returns true.
TEST(ClearCore, TheClearMiddleOfAPictureLessOneTexelEachSide) {
    // 16 x 8, opaque but for the clear texels [4, 11] x [2, 5]
    std::vector<uint8_t> rgba(16 * 8 * 4, 255);
    auto clear = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) rgba[(y * 16 + x) * 4 + 3] = 0;
    };
    float c[4];
    EXPECT_FALSE(clear_core_uv(rgba.data(), 16, 8, c)) << "all opaque";
    clear(8, 4, 8, 4);
    // Taking one texel off each side of a 1 x 1 area leaves no area at all, so there is no core to
    // report.
    EXPECT_FALSE(clear_core_uv(rgba.data(), 16, 8, c)) << "one clear texel leaves nothing";
    clear(4, 2, 11, 5);
    clear(0, 0, 15, 0);  // a clear top row, not joined to the middle by clear columns
    ASSERT_TRUE(clear_core_uv(rgba.data(), 16, 8, c));
    // The clear texels [4, 11] x [2, 5] shrink to [5, 10] x [3, 4]. The right and bottom values
    // are the far edges of the last texels, so they are 11/16 and 5/8, not 10/16 and 4/8.
    EXPECT_FLOAT_EQ(c[0], 5.0f / 16);
    EXPECT_FLOAT_EQ(c[1], 3.0f / 8);
    EXPECT_FLOAT_EQ(c[2], 11.0f / 16);
    EXPECT_FLOAT_EQ(c[3], 5.0f / 8);
    rgba[(5 * 16 + 11) * 4 + 3] = 1;  // the faintest texel at a corner stops that side
    // Texel (11, 5) is the lower right corner of the clear area. With alpha 1 it no longer counts
    // as clear, so a core still exists but its right side has to move in.
    ASSERT_TRUE(clear_core_uv(rgba.data(), 16, 8, c));
    EXPECT_LT(c[2], 11.0f / 16);
    EXPECT_FALSE(clear_core_uv(nullptr, 16, 8, c));
}

TEST_F(Render2DTest, APictureWithAClearMiddleLooksTheSameDrawnAsItsBand) {
    // A vignette: clear in the middle, red towards the edges. Drawn over a pattern, it must
    // leave the same pixels as the same picture whose centre texel is not quite clear (so
    // drawn whole), but for where that one texel reaches.
    Texture vignette;
    vignette.width = 32;
    vignette.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
            // `e` is 0 at the centre and 1 on the border, taking whichever axis is further out.
            // Alpha stays 0 up to e = 0.6 and then rises: e = 0.8 gives 0.5 * 255 = 127. That
            // leaves a clear rectangle in the middle.
            float e = std::max(std::fabs(x / 31.0f - 0.5f), std::fabs(y / 15.0f - 0.5f)) * 2;
            auto a = uint8_t(std::clamp((e - 0.6f) / 0.4f, 0.0f, 1.0f) * 255);
            vignette.rgba.insert(vignette.rgba.end(), {220, uint8_t(x * 8), 10, a});
        }
    Texture whole = vignette;
    // Sets the alpha of texel (16, 8) to 1, almost invisible but enough to keep the middle from
    // counting as clear.
    whole.rgba[(8 * 32 + 16) * 4 + 3] = 1;
    struct Case {
        const char* what;
        Rect rect;
        float fill;
    };
    const Case cases[] = {
        {"the whole screen", {0, 0, 320, 240}, 1},
        {"mirrored both ways", {300, 230, -280, -200}, 1},
        {"a part of it filled", {10, 20, 300, 200}, 0.7f},
        {"smaller than the picture (minified)", {100, 100, 24, 12}, 1},
    };
    for (const Case& c : cases) {
        auto draw = [&](const Texture* t) {
            RenderFrame f = blank();
            // Eight bars of 40 pixels fill the 320 wide screen, with red rising and blue falling
            // from left to right. On a background that varies, misplaced or doubled blending shows
            // as a difference.
            for (int i = 0; i < 8; ++i)
                f.draw2d.push_back(fill({i * 40.0f, 0, 40, 240}, {i / 8.0f, 0.5f, 1 - i / 8.0f, 1}));
            DrawCmd2D d;
            d.kind = DrawCmd2D::Kind::Texture;
            d.texture = t;
            d.rect = c.rect;
            d.fill_amount = c.fill;
            d.color = {1, 1, 1, 0.8f};
            f.draw2d.push_back(d);
            return render(f);
        };
        Image band = draw(&vignette), full = draw(&whole);
        // the centre texel's reach: within two texels of its middle
        float cx = c.rect.x + c.rect.width * 16.5f / 32, cy = c.rect.y + c.rect.height * 8.5f / 16;
        // Two texels' worth of pixels each way, which for the whole screen is 20 by 30. A mirrored
        // rect has a negative size, and without fabs the comparison below could never skip a
        // pixel.
        float rx = std::fabs(c.rect.width) * 2 / 32, ry = std::fabs(c.rect.height) * 2 / 16;
        int off = 0;
        for (int y = 0; y < band.h; ++y)
            for (int x = 0; x < band.w; ++x) {
                if (std::fabs(x + 0.5f - cx) < rx && std::fabs(y + 0.5f - cy) < ry) continue;
                const uint8_t *p = band.at(x, y), *q = full.at(x, y);
                // A summed difference of 1 is allowed, a single rounding step in one channel,
                // since the two pictures are drawn with different geometry.
                off += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 1;
            }
        EXPECT_EQ(off, 0) << c.what;
        // Guards against both pictures being missing, which would also compare equal. The
        // background's green is about 128 everywhere, more than 120 away from 0, so the bare
        // background fails here and only the blended red edge passes.
        EXPECT_TRUE(band.near(int(c.rect.x + c.rect.width * 0.05f), int(c.rect.y + c.rect.height * 0.5f), 220, 0, 0, 120))
            << c.what << ": the red edge is drawn";
    }
}

TEST_F(RenderTest, CamerasDrawByDepthIntoTheirViewports) {
    RenderFrame f = scene();
    RenderCamera overlay = f.cameras[0];
    overlay.depth = 1;
    // Viewports are fractions of the screen with y counted from the bottom, unlike pixel rows
    // here. This one covers pixels x 240 .. 319 and y 0 .. 59.
    overlay.viewport = {0.75f, 0.75f, 0.25f, 0.25f};  // top-right corner
    overlay.clear_color = {1, 1, 0, 1};
    f.cameras.insert(f.cameras.begin(), overlay);  // submitted first, drawn last
    Image img = render(f);
    // The corner pixel may show the overlay's clear colour, its box or its ground; each of these
    // means that the overlay was drawn over the first camera.
    EXPECT_TRUE(img.near(310, 5, 255, 255, 0, 3) || reddish(img.at(310, 5)) ||
                img.at(310, 5)[1] > 60);
    EXPECT_FALSE(img.near(5, 235, 255, 255, 0, 30));
    int yellow = img.count([](const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] < 15; });
    EXPECT_GT(yellow, 100);
    // The viewport is 80 x 60 pixels, so more yellow than that would mean the overlay's clear had
    // spilled outside it.
    EXPECT_LE(yellow, 80 * 60);
}

TEST_F(RenderTest, ACameraClearingTheWholeScreenHidesTheCamerasBeforeIt) {
    RenderFrame f = scene();
    RenderCamera cover = f.cameras[0];
    cover.depth = 1;
    cover.clear_color = {1, 1, 0, 1};
    cover.culling_mask = 0;  // sees nothing: the yellow of its clear alone
    f.cameras.push_back(cover);
    Image img = render(f);
    // The second camera clears the full screen, so whatever the first one draws would be lost, and
    // the renderer is expected to skip it. The second draws nothing either, since its mask is 0.
    EXPECT_EQ(r().stats().draw_calls, 0);  // the first camera's meshes cost nothing
    EXPECT_TRUE(img.near(160, 120, 255, 255, 0, 3));
    EXPECT_TRUE(img.near(5, 235, 255, 255, 0, 3));

    // Clearing depth alone (or colour over part of the screen) keeps what lies below.
    f.cameras[1].clear = CameraClear::DepthOnly;
    img = render(f);
    EXPECT_GT(r().stats().draw_calls, 0);
    EXPECT_FALSE(img.near(160, 120, 255, 255, 0, 30));
    f.cameras[1].clear = CameraClear::Color;
    // Height 0.5 from the bottom covers rows 120 .. 239. The probe at row 5 is in the upper half,
    // where the first camera's picture must remain.
    f.cameras[1].viewport = {0, 0, 1, 0.5f};
    img = render(f);
    EXPECT_GT(r().stats().draw_calls, 0);
    EXPECT_FALSE(img.near(160, 5, 255, 255, 0, 30));
}

TEST_F(RenderTest, BatchesMeshesByMaterialAndDrawsEffectsInOneCallEach) {
    RenderFrame f = scene();
    // Shapes alternate and seven different colours are used, so the batch limit below holds only
    // if colour does not split a batch.
    for (int i = 0; i < 200; ++i) {
        MeshDraw m;
        m.mesh = i % 2 ? MeshKind::Sphere : MeshKind::Capsule;
        m.world = Mat4::trs({float(i % 20) - 10, 0, float(i / 20) * 2}, Quat::identity(), Vec3::one() * 0.3f);
        m.material.color = {float(i % 7) / 7, 0.5f, 0.5f, 1};
        f.meshes.push_back(m);
    }
    for (int i = 0; i < 500; ++i)
        f.particles.push_back({{float(i % 25) * 0.2f, 1, float(i / 25) * 0.3f}, 0.2f, {1, 0.7f, 0.2f, 0.8f}, i % 2 == 0});
    std::vector<TrailPoint> pts = {{{-1, 1, 0}, 0.1f, {1, 1, 1, 0}}, {{0, 1.2f, 1}, 0.1f, {1, 1, 1, 1}}};
    f.add_trail(pts.data(), uint32_t(pts.size()));
    f.add_trail(pts.data(), uint32_t(pts.size()), true);
    Image img = render(f);
    RenderStats s = r().stats();
    // 200 shapes plus the scene's ground and box.
    EXPECT_EQ(s.meshes, 202);
    // plane, box, and the spheres and capsules at their levels of detail
    EXPECT_GE(s.mesh_batches, 4);
    // One batch each for plane and box, then two round shapes at up to three levels of detail
    // each: 8 at most for 202 meshes.
    EXPECT_LE(s.mesh_batches, 2 + 2 * 3);
    // The two single calls are for all 500 particles and for both trails, even though the last
    // flag differs among the particles and between the trails.
    EXPECT_EQ(s.draw_calls, s.mesh_batches + 1 + 1);
    EXPECT_GT(s.triangles, 200 * 60);
}

// Triangles drawn for one sphere of radius 0.5 at `distance` straight ahead.
int sphere_triangles(RenderBackend& r, float distance, RenderQuality q, Vec3 side = {}) {
    RenderFrame f;
    f.width = 320;
    f.height = 240;
    f.cameras.push_back({});
    MeshDraw m;
    m.mesh = MeshKind::Sphere;
    m.world = Mat4::trs(Vec3{0, 0, distance} + side, Quat::identity(), Vec3::one());
    f.meshes.push_back(m);
    r.set_quality(q);
    r.draw(f);
    // Quality stays set on the renderer between frames, so it goes back to High for whatever is
    // drawn next. The stats read afterwards still belong to the frame drawn at `q`.
    r.set_quality(RenderQuality::High);
    return r.stats().triangles;
}

TEST_F(RenderTest, RoundShapesLoseSidesWithDistanceAndQuality) {
    int near = sphere_triangles(r(), 2, RenderQuality::High);
    int middle = sphere_triangles(r(), 12, RenderQuality::High);
    int far = sphere_triangles(r(), 60, RenderQuality::High);
    EXPECT_GT(near, middle);
    EXPECT_GT(middle, far);
    EXPECT_GT(far, 0);
    EXPECT_LT(sphere_triangles(r(), 12, RenderQuality::Low), middle);
    EXPECT_EQ(render_quality_from_name("low"), RenderQuality::Low);
    EXPECT_EQ(render_quality_from_name("medium"), RenderQuality::Medium);
    EXPECT_EQ(render_quality_from_name("high"), RenderQuality::High);
    // A name that is not known falls back to High.
    EXPECT_EQ(render_quality_from_name("ultra"), RenderQuality::High);
}

// Triangles drawn for one shape, seen from the origin along +z at 320 x 240.
int shape_triangles(RenderBackend& r, MeshKind kind, const Mat4& world) {
    RenderFrame f;
    f.width = 320;
    f.height = 240;
    f.cameras.push_back({});
    MeshDraw m;
    m.mesh = kind;
    m.world = world;
    f.meshes.push_back(m);
    r.draw(f);
    return r.stats().triangles;
}

TEST_F(RenderTest, ALongRoundShapeTakesTheSidesItsRingsNeedNotItsLength) {
    // Each shape's widest ring, at its nearest, is as wide on screen as a unit sphere's at
    // `like` metres, so it takes the sphere's level of detail there.
    struct Case {
        const char* what;
        MeshKind kind;
        Mat4 world;
        float like;
    } cases[] = {
        {"a capsule across the view", MeshKind::Capsule, Mat4::trs({0, 0, 12}, Quat::identity(), Vec3::one()), 11.5f},
        {"a thin pole", MeshKind::Cylinder, Mat4::trs({0, 0, 10}, Quat::identity(), {0.1f, 3, 0.1f}), 70},
        {"a flat cone", MeshKind::Cone, Mat4::trs({0, 0, 9}, Quat::identity(), {1, 0.2f, 1}), 8.9f},
        {"a long cylinder pointing at the camera, by its near end", MeshKind::Cylinder,
         Mat4::trs({0, 0, 15}, Quat::euler(90, 0, 0), {1, 10, 1}), 5},
    };
    for (const Case& c : cases) {
        int sphere = sphere_triangles(r(), c.like, RenderQuality::High);
        int level = -1;
        // The renderer does not report the level it chose, so it is found by matching the triangle
        // count against each level's mesh. That needs the levels to differ in count; -1 means that
        // none matched.
        for (int l = 0; l < mesh_detail_levels(MeshKind::Sphere); ++l)
            if (build_mesh(MeshKind::Sphere, l).triangle_count() == sphere) level = l;
        ASSERT_GE(level, 0) << c.what;
        EXPECT_EQ(shape_triangles(r(), c.kind, c.world), build_mesh(c.kind, level).triangle_count()) << c.what;
    }
}

TEST_F(RenderTest, ShapesOutsideTheViewAreNotDrawnButOnesReachingIntoItAre) {
    EXPECT_EQ(sphere_triangles(r(), -5, RenderQuality::High), 0) << "behind the camera";
    EXPECT_EQ(sphere_triangles(r(), 5, RenderQuality::High, {20, 0, 0}), 0) << "far to the right";
    // The side offset is added to the distance, so this sphere sits at z = 500 + 1000 = 1500.
    EXPECT_EQ(sphere_triangles(r(), 500, RenderQuality::High, {0, 0, 1000}), 0) << "past the far plane";
    // A long box whose centre lies off screen but whose end reaches into the view.
    RenderFrame f = scene();
    f.meshes.resize(1);
    Image bare = render(f);
    MeshDraw beam;
    // The beam runs from x = -11 to -1. At 8 units from the camera the view reaches about 8 *
    // tan(20) * 4 / 3 = 3.9 to each side, so the centre at -6 is outside while the right end is
    // inside. Culling by the centre alone would lose it.
    beam.world = Mat4::trs({-6, 0.5f, 2}, Quat::identity(), {10, 0.5f, 0.5f});
    beam.material.color = {0.9f, 0.1f, 0.1f, 1};
    f.meshes.push_back(beam);
    Image with_beam = render(f);
    EXPECT_GT(diff_box(bare, with_beam).n, 100);
}

TEST_F(RenderTest, ParticlesAndTrailsShowUp) {
    RenderFrame f = scene();
    f.meshes.clear();
    Image empty = render(f);
    f.particles.push_back({{-1, 1, 0}, 1.0f, {1, 1, 1, 1}, true});
    // The camera looks along +z with x to the right, so a particle at x = -1 must stay left of the
    // middle column, 160. The trail from x = 1 to 2 must stay right of it.
    Box p = diff_box(empty, render(f));
    EXPECT_GT(p.n, 50);
    EXPECT_LT(p.x1, 160) << "left of centre";
    f.particles.clear();
    std::vector<TrailPoint> pts = {{{1, 1, 0}, 0.3f, {1, 1, 0, 1}}, {{2, 1, 0}, 0.3f, {1, 1, 0, 1}}};
    f.add_trail(pts.data(), 2);
    Box t = diff_box(empty, render(f));
    EXPECT_GT(t.n, 50);
    EXPECT_GT(t.x0, 160) << "right of centre";
}

TEST_F(RenderTest, TexturedMeshSamplesTheTexture) {
    Texture tex;
    tex.width = 1;
    tex.height = 1;
    tex.rgba = {0, 0, 255, 255};
    RenderFrame f = scene();
    f.meshes[1].material = {Color::white(), &tex, false, false};
    Image img = render(f);
    EXPECT_TRUE(img.near(160, 120, 0, 0, 255, 3));
    tex.rgba = {0, 255, 0, 255};
    // The pixels changed in place under the same Texture address, so the renderer has to be told
    // before it will take them up again.
    r().invalidate_texture(&tex);
    Image img2 = render(f);
    EXPECT_TRUE(img2.near(160, 120, 0, 255, 0, 3));
}

TEST_F(RenderTest, AFarTexturedMeshShowsItsTextureAveraged) {
    // Minified to a few pixels, the small mipmap levels are what shows. An odd-sized
    // picture needs every level down to 1 x 1 (a missing one samples black), and the
    // levels hold the mean of what they cover.
    auto picture = [](int w, int h, auto color) {
        Texture tex;
        tex.width = w;
        tex.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::array<uint8_t, 4> c = color(x, w);
                tex.rgba.insert(tex.rgba.end(), c.begin(), c.end());
            }
        return tex;
    };
    // Halving 37 x 21 and rounding down goes 18 x 10, 9 x 5, 4 x 2, 2 x 1, 1 x 1, so the odd sizes
    // and the uneven last steps are all exercised.
    Texture odd = picture(37, 21, [](int, int) { return std::array<uint8_t, 4>{0, 0, 255, 255}; });
    Texture stripes = picture(64, 64, [](int x, int) {
        return std::array<uint8_t, 4>{uint8_t(x % 2 ? 255 : 0), uint8_t(x % 2 ? 0 : 255), 0, 255};
    });
    RenderFrame f = scene();
    f.meshes.resize(1);
    f.meshes[0].mesh = MeshKind::Box;
    // The height 1.5 - 6 * tan(10) = 0.44 is where the view axis crosses z = 0, which puts the
    // tiny box exactly under the centre pixel. At that distance it is only about two pixels wide.
    f.meshes[0].world = Mat4::trs({0, 1.5f - 6 * std::tan(10 * kDeg2Rad), 0}, Quat::identity(), Vec3::one() * 0.03f);
    f.meshes[0].material = {Color::white(), &odd, false, false};
    EXPECT_TRUE(render(f).near(160, 120, 0, 0, 255, 8));
    f.meshes[0].material.texture = &stripes;  // red and green columns, yellow from afar
    // Half red and half green average to (128, 128, 0). A single texel read from the full-size
    // level would be pure red or pure green.
    EXPECT_TRUE(render(f).near(160, 120, 128, 128, 0, 16));
    r().invalidate_texture(&odd);
    r().invalidate_texture(&stripes);
}

TEST_F(RenderTest, ARepeatingTextureOfOneTintLooksTheSameHeldAsItsGrainAndAColouredOneKeepsItsColours) {
    // A warm tint times a grey pattern, repeating every half metre; its copy has one texel a
    // shade less than opaque, so it is held as it is: drawn over an opaque box they look alike.
    auto tinted = [](bool held_as_is) {
        Texture t;
        t.width = t.height = 8;
        t.tile = 0.5f;
        for (int i = 0; i < 64; ++i) {
            // `k` takes five values from 0.4 to 1 and scales the three channels together: k = 0.4
            // gives (100, 86, 48). Every texel is thus the same tint at another brightness, apart
            // from rounding.
            float k = 0.4f + 0.6f * float((i % 8 + i / 8) % 5) / 4;
            t.rgba.insert(t.rgba.end(), {uint8_t(250 * k + 0.5f), uint8_t(215 * k + 0.5f), uint8_t(120 * k + 0.5f), 255});
        }
        // One alpha of 254 is invisible here, because the colours match and an opaque box lies
        // behind, yet it changes how the texture is held.
        if (held_as_is) t.rgba[3] = 254;
        return t;
    };
    Texture grain = tinted(false), as_is = tinted(true);
    Texture stripes;  // red and white columns, two texels each
    stripes.width = stripes.height = 4;
    stripes.tile = 2;
    for (int i = 0; i < 16; ++i) {
        // Red and white cannot be one tint at different brightnesses, so reducing this texture to
        // a grey pattern would lose its colours.
        uint8_t other = i % 4 < 2 ? 0 : 255;
        stripes.rgba.insert(stripes.rgba.end(), {255, other, other, 255});
    }
    RenderFrame f = scene();
    f.meshes[1].world = Mat4::trs({0, 0, 0}, Quat::identity(), Vec3::one() * 1.5f);
    f.meshes[1].material = {Color{0.9f, 0.8f, 1, 1}, &grain, false, false};
    Image a = render(f);
    f.meshes[1].material.texture = &as_is;
    Image b = render(f);
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) most = std::max(most, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    // Rounding a grey pattern and a tint separately can shift a channel by a step or so; a wrong
    // tint or pattern would differ by far more than 3.
    EXPECT_LE(most, 3);
    f.meshes[1].material = {Color::white(), &stripes, false, false};
    Image c = render(f);
    int red = 0, white = 0;
    // Row 120 crosses the enlarged box, and the 80 columns around the centre must contain both
    // colours of the stripes.
    for (int x = 120; x < 200; ++x) {
        const uint8_t* p = c.at(x, 120);
        red += p[0] > 200 && p[1] < 60 && p[2] < 60;
        white += p[0] > 200 && p[1] > 200 && p[2] > 200;
    }
    EXPECT_GT(red, 10);
    EXPECT_GT(white, 10);
    for (const Texture* t : {&grain, &as_is, &stripes}) r().invalidate_texture(t);
}

TEST_F(RenderTest, TheWarmUpCountsNoFrameAndChangesNoLaterFrame) {
    // The warm-up calls belong to the GL base class and not to the general backend interface.
    // dynamic_cast gives null for a renderer of another kind, which the next line turns into a
    // clear failure.
    auto* gl = dynamic_cast<GlRendererBase*>(&r());
    ASSERT_NE(gl, nullptr);
    Image before = render(scene());
    RenderStats stats = r().stats();
    // a piece between two frames, as the window's render thread does, then the rest
    EXPECT_TRUE(gl->warm_up_step());
    EXPECT_TRUE(diff_box(before, render(scene())).empty());
    // Taken again because the frame drawn in between was counted. From here only warm_up() runs
    // before the comparison, so equal numbers mean that the warm-up itself added nothing.
    stats = r().stats();
    gl->warm_up();
    EXPECT_FALSE(gl->warm_up_step()) << "nothing is left once it is done";
    EXPECT_EQ(r().stats().frames, stats.frames);
    EXPECT_EQ(r().stats().draw_calls, stats.draw_calls);
    Image after = render(scene());
    EXPECT_TRUE(diff_box(before, after).empty());
}

TEST_F(RenderTest, ScreenshotWritesAPng) {
    // The returned image is not needed; drawing leaves the frame in the renderer for
    // save_screenshot() to read.
    render(scene());
    auto path = std::filesystem::temp_directory_path() / "dg_render_test_shot.png";
    std::string error;
    ASSERT_TRUE(save_screenshot(r(), path.string(), error)) << error;
    Texture back;
    ASSERT_TRUE(load_png(path.string(), back, error)) << error;
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 240);
    // The first pixel's alpha must be fully opaque, so the saved picture does not turn see-through
    // in an image viewer.
    EXPECT_EQ(back.rgba[3], 255);
    std::filesystem::remove(path);
}

// The null renderer lets code run without a GL context: it counts the lists in the frame but has
// no picture. Default meshes, particles and commands are enough, because only their number
// matters.
TEST(NullRendererTest, CountsWhatItIsGivenAndHasNoPixels) {
    NullRenderer n;
    RenderFrame f;
    f.meshes.resize(3);
    f.particles.resize(2);
    f.draw2d.resize(4);
    n.draw(f);
    EXPECT_EQ(n.stats().meshes, 3);
    EXPECT_EQ(n.stats().particles, 2);
    EXPECT_EQ(n.stats().commands_2d, 4);
    EXPECT_EQ(n.stats().frames, 1);
    std::vector<uint8_t> px;
    int w, h;
    EXPECT_FALSE(n.read_pixels(px, w, h));
    std::string error;
    // Saving has to fail because nothing can be read back, and the message must name that cause
    // and not a problem with the path.
    EXPECT_FALSE(save_screenshot(n, "/tmp/never.png", error));
    EXPECT_NE(error.find("no pixels"), std::string::npos);
}

}  // namespace
}  // namespace dg
