// The immediate-mode GUI as behaviours see it: events per frame, clicks, drawing, windows.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/gui_system.h"
#include "support/test_world.h"

namespace dg {
namespace {

/// A behaviour whose on_gui runs a test function.
class GuiProbe : public Component {
    DG_COMPONENT(GuiProbe, "GuiProbe")
public:
    std::function<void(Gui&)> draw;
    void on_gui() override {
        if (draw) draw(gui(world()));
    }
};

/// The same, declared to only draw: it sees the repaint event alone.
class DrawingProbe : public GuiProbe {
public:
    bool gui_draws_only() const override { return true; }
};

constexpr float kH = 720;

/// Pointer input at a GUI point (top-left origin), as the mouse.
std::function<void(InputState&)> mouse(float x, float y, bool held) {
    return [=](InputState& in) {
        in.set_mouse_position({x, kH - y});
        in.set_mouse_button(MouseButton::Left, held);
    };
}

struct GuiFixture : ::testing::Test {
    test::TestWorld t;
    GuiProbe* probe(std::function<void(Gui&)> f, const char* name = "Probe") {
        ObjectRef o = t->create_object(name);
        auto* p = o->add_component<GuiProbe>();
        p->draw = std::move(f);
        return p;
    }
    const DrawList2D& list() { return t->system<GuiSystem>()->draw_list(); }
};

TEST_F(GuiFixture, EventsOfAFrameFollowThePointerAndDrawingHoldsOneFrame) {
    std::vector<std::string> events;
    probe([&](Gui& g) {
        events.push_back(gui_event_name(g.event()));
        g.label({0, 0, 10, 10}, "x");
    });
    std::vector<std::string> drawing_events;
    ObjectRef drawing = t->create_object("Drawing");
    drawing->add_component<DrawingProbe>()->draw = [&](Gui& g) {
        drawing_events.push_back(gui_event_name(g.event()));
        g.label({0, 20, 10, 10}, "y");
    };
    t.step(1);  // start step; the first GUI pass runs in this frame
    struct Case {
        std::function<void(InputState&)> input;
        std::vector<std::string> expect;
    } cases[] = {
        {nullptr, {"layout", "repaint"}},
        {mouse(5, 5, true), {"layout", "mouse_down", "repaint"}},
        {mouse(5, 5, true), {"layout", "repaint"}},  // held still: no drag
        {mouse(9, 5, true), {"layout", "mouse_drag", "repaint"}},
        {mouse(9, 5, false), {"layout", "mouse_up", "repaint"}},
    };
    for (auto& c : cases) {
        events.clear();
        drawing_events.clear();
        t.step(1, 1.0f / 60, c.input);
        EXPECT_EQ(events, c.expect);
        EXPECT_EQ(drawing_events, std::vector<std::string>{"repaint"});
        // Only the repaint pass adds commands, and the list is rebuilt every frame.
        ASSERT_EQ(list().size(), 2u);
        EXPECT_EQ(list()[0].text, "x");
        EXPECT_EQ(list()[1].text, "y");
    }
}

TEST_F(GuiFixture, ButtonClicksOnReleaseOnlyWhenPressAndReleaseAreInside) {
    const Rect r{100, 100, 50, 50};
    struct Click {
        std::string event;  ///< the pass's event
        std::string after;  ///< the event once the button has returned
    };
    std::vector<Click> clicks;
    probe([&](Gui& g) {
        std::string before = gui_event_name(g.event());
        if (g.button(r, "OK")) clicks.push_back({before, gui_event_name(g.event())});
    });
    t.step(1);
    struct Case {
        const char* what;
        Vec2 press, release;
        bool same_frame;
        bool clicked;
    } cases[] = {
        {"inside, inside", {120, 120}, {130, 140}, false, true},
        {"inside, outside", {120, 120}, {200, 120}, false, false},
        {"outside, inside", {50, 50}, {120, 120}, false, false},
        {"inside, same frame", {120, 120}, {120, 120}, true, true},
    };
    for (auto& c : cases) {
        clicks.clear();
        if (c.same_frame) {
            t.step(1, 1.0f / 60, [&](InputState& in) {
                in.set_mouse_position({c.press.x, kH - c.press.y});
                in.set_mouse_button(MouseButton::Left, true);
                in.set_mouse_button(MouseButton::Left, false);
            });
        } else {
            t.step(1, 1.0f / 60, mouse(c.press.x, c.press.y, true));
            EXPECT_TRUE(clicks.empty()) << c.what << ": reported on the press";
            t.step(1, 1.0f / 60, mouse(c.release.x, c.release.y, true));
            t.step(1, 1.0f / 60, mouse(c.release.x, c.release.y, false));
        }
        ASSERT_EQ(clicks.size(), c.clicked ? 1u : 0u) << c.what;
        if (c.clicked) {
            EXPECT_EQ(clicks[0].event, "mouse_up") << c.what;
            EXPECT_EQ(clicks[0].after, "used") << c.what;  // later controls leave it alone
        }
        t.step(2);  // nothing more after the release
        EXPECT_EQ(clicks.size(), c.clicked ? 1u : 0u) << c.what;
    }
}

TEST_F(GuiFixture, PressOnOneButtonAndReleaseOnAnotherClicksNeither) {
    int a = 0, b = 0;
    probe([&](Gui& g) {
        if (g.button(Rect{0, 0, 50, 50}, "A")) ++a;
        if (g.button(Rect{60, 0, 50, 50}, "B")) ++b;
    });
    t.step(1);
    t.step(1, 1.0f / 60, mouse(10, 10, true));
    t.step(1, 1.0f / 60, mouse(70, 10, false));
    EXPECT_EQ(a + b, 0);
    // A press and release on B then clicks B alone.
    t.step(1, 1.0f / 60, mouse(70, 10, true));
    t.step(1, 1.0f / 60, mouse(70, 10, false));
    EXPECT_EQ(b, 1);
}

TEST_F(GuiFixture, TheSameRectangleDrawnTwiceIsTwoControls) {
    // A picture button drawn again over an overlay keeps one click per press.
    int first = 0, second = 0;
    probe([&](Gui& g) {
        if (g.button(Rect{0, 0, 50, 50}, "A")) ++first;
        if (g.button(Rect{0, 0, 50, 50}, "A")) ++second;
    });
    t.step(1);
    t.step(1, 1.0f / 60, mouse(10, 10, true));
    t.step(1, 1.0f / 60, mouse(10, 10, false));
    EXPECT_EQ(first, 1);  // the first control takes the press; the event is used
    EXPECT_EQ(second, 0);
}

TEST_F(GuiFixture, TouchActsAsTheMouseOnMobile) {
    t->set_platform(Platform::Mobile);
    int clicks = 0;
    probe([&](Gui& g) {
        if (g.button(Rect{100, 100, 50, 50}, "OK")) ++clicks;
    });
    t.step(1);
    // The mouse does nothing on the phone.
    t.step(1, 1.0f / 60, mouse(120, 120, true));
    t.step(1, 1.0f / 60, mouse(120, 120, false));
    EXPECT_EQ(clicks, 0);
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(3, {120, kH - 120}); });
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_end(3, {125, kH - 120}); });
    EXPECT_EQ(clicks, 1);
    // A tap that begins and ends within one frame is a click too.
    t.step(1, 1.0f / 60, [](InputState& in) {
        in.touch_begin(4, {120, kH - 120});
        in.touch_end(4, {120, kH - 120});
    });
    EXPECT_EQ(clicks, 2);
}

TEST_F(GuiFixture, NegativeSizesAreKeptSoThePictureCoversTheBandBeforeTheCorner) {
    Texture fill{"fill", 4, 4, std::vector<uint8_t>(64, 255)};
    probe([&](Gui& g) {
        g.draw_texture({42.48f, 116.25f, 194.31f, -18.0f}, &fill);
        g.draw_texture({10, 10, -20, 5}, &fill);
        g.draw_texture({0, 0, 5, 5}, nullptr);  // a missing picture draws nothing
    });
    t.step(2);
    ASSERT_EQ(list().size(), 2u);
    const DrawCmd2D& c = list()[0];
    EXPECT_EQ(c.kind, DrawCmd2D::Kind::Texture);
    EXPECT_EQ(c.texture, &fill);
    EXPECT_EQ(c.rect, (Rect{42.48f, 116.25f, 194.31f, -18.0f}));
    // The band is 98.25 .. 116.25: above y, not below it.
    EXPECT_TRUE(c.rect.contains({100, 98.5f}));
    EXPECT_TRUE(c.rect.contains({100, 116.0f}));
    EXPECT_FALSE(c.rect.contains({100, 117.0f}));
    EXPECT_FALSE(c.rect.contains({100, 98.0f}));
    EXPECT_TRUE(list()[1].rect.contains({-5, 12}));
    EXPECT_FALSE(list()[1].rect.contains({15, 12}));
}

TEST_F(GuiFixture, LabelsUseTheStyleFontSizeAndCustomStylesByIndex) {
    GuiSkin s;
    s.name = "hud";
    s.custom_styles = {{"small", 23, TextAnchor::UpperLeft},
                       {"big", 37, TextAnchor::MiddleCenter, Color::red()},
                       {"plain", 0}};
    GuiSkin* skin = t->resources().put_skin(s);
    probe([&](Gui& g) {
        g.set_skin(SkinRef{skin});
        g.label({0, 0, 100, 20}, "a", g.custom_style(0));
        g.label({0, 0, 100, 20}, "b", g.custom_style(1));
        g.label({0, 0, 100, 20}, "c", g.custom_style(2));
        g.label({0, 0, 100, 20}, "d", g.custom_style(7));  // no such style: the label style
        g.label({0, 0, 100, 20}, "");                      // empty text draws nothing
    });
    t.step(2);
    ASSERT_EQ(list().size(), 4u);
    EXPECT_EQ(list()[0].font_size, 23);
    EXPECT_EQ(list()[1].font_size, 37);
    EXPECT_EQ(list()[1].alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(list()[1].color, Color::red());
    EXPECT_EQ(list()[2].font_size, 14);  // 0 means the default size
    EXPECT_EQ(list()[3].font_size, 14);
    // One notice for the bad index, not one per pass.
    EXPECT_EQ(t->log().count("GUI skin hud has no custom style 7; using its label style"), 1u);
    // Font sizes set on the shared skin at run time are what the next pass draws.
    skin->custom_styles[0].font_size = 25;
    t.step(1);
    EXPECT_EQ(list()[0].font_size, 25);
}

TEST_F(GuiFixture, TintMultipliesEverythingDrawnAfterItAndDoesNotLeakToTheNextBehaviour) {
    Texture pic{"pic", 1, 1, {255, 255, 255, 255}};
    const Color tint{0, 1, 0, 0.5f};
    probe([&](Gui& g) {
        g.draw_texture({0, 0, 1, 1}, &pic);  // before the tint
        g.set_color(tint);
        g.draw_texture({0, 0, 1, 1}, &pic);
        GuiStyle s;
        s.text_color = {0.5f, 0.5f, 1, 1};
        g.label({0, 0, 1, 1}, "t", s);
    }, "A");
    probe([&](Gui& g) {
        EXPECT_EQ(g.color(), Color::white());
        EXPECT_EQ(&g.skin(), &g.default_skin());
        g.draw_texture({0, 0, 1, 1}, &pic);
    }, "B");
    t.step(2);
    ASSERT_EQ(list().size(), 4u);
    EXPECT_EQ(list()[0].color, Color::white());
    EXPECT_EQ(list()[1].color, tint);
    EXPECT_EQ(list()[2].color, (Color{0, 0.5f, 0, 0.5f}));
    EXPECT_EQ(list()[3].color, Color::white());
}

TEST_F(GuiFixture, PictureButtonDrawsStyleBackgroundThenThePicture) {
    Texture bg{"bg", 1, 1, {0, 0, 0, 255}}, pic{"pic", 1, 1, {255, 255, 255, 255}};
    GuiStyle s;
    s.background = &bg;
    probe([&](Gui& g) {
        g.button({1172, 360, 92.16f, 92.16f}, &pic, s);
        g.button({0, 0, 10, 10}, &pic, GuiStyle{});
    });
    t.step(2);
    ASSERT_EQ(list().size(), 3u);
    EXPECT_EQ(list()[0].texture, &bg);
    EXPECT_EQ(list()[1].texture, &pic);
    EXPECT_EQ(list()[1].rect, (Rect{1172, 360, 92.16f, 92.16f}));
    EXPECT_EQ(list()[2].texture, &pic);
}

// ---------------------------------------------------------------- windows

struct WindowCase {
    const char* what;
    bool drag_area;   ///< the contents call drag_window
    Rect area;        ///< window coordinates
    Vec2 press;       ///< screen point
    Rect expect;      ///< rectangle after moving the pointer by (30, 20)
};

TEST_F(GuiFixture, WindowMovesOnlyWhenTheDragStartsInsideItsDragArea) {
    const Rect start{10, 10, 75, 50};
    WindowCase cases[] = {
        {"whole screen as drag area", true, {0, 0, 1280, 720}, {20, 20}, {40, 30, 75, 50}},
        {"press outside the window", true, {0, 0, 1280, 720}, {200, 200}, start},
        {"title bar only, pressed below it", true, {0, 0, 75, 15}, {20, 40}, start},
        {"title bar only, pressed on it", true, {0, 0, 75, 15}, {20, 15}, {40, 30, 75, 50}},
        {"no drag area", false, {}, {20, 20}, start},
    };
    for (const WindowCase& c : cases) {
        test::TestWorld w;
        Rect rect = start;
        ObjectRef o = w->create_object("Win");
        o->add_component<GuiProbe>()->draw = [&](Gui& g) {
            rect = g.window(0, rect, [&](int) {
                g.label({0, 0, rect.width, rect.height}, "60.0 FPS");
                if (c.drag_area) g.drag_window(c.area);
            });
        };
        w.step(1);
        w.step(1, 1.0f / 60, mouse(c.press.x, c.press.y, true));
        w.step(1, 1.0f / 60, mouse(c.press.x + 10, c.press.y + 5, true));
        w.step(1, 1.0f / 60, mouse(c.press.x + 30, c.press.y + 20, true));
        w.step(1, 1.0f / 60, mouse(c.press.x + 30, c.press.y + 20, false));
        EXPECT_EQ(rect, c.expect) << c.what;
        // After the release, moving the pointer leaves the window where it is.
        w.step(1, 1.0f / 60, mouse(c.press.x + 300, c.press.y + 200, false));
        EXPECT_EQ(rect, c.expect) << c.what;
    }
}

TEST_F(GuiFixture, WindowContentsAreWindowRelativeAndClipped) {
    Rect rect{100, 50, 80, 40};
    int clicks = 0;
    probe([&](Gui& g) {
        rect = g.window(3, rect, [&](int id) {
            EXPECT_EQ(id, 3);
            g.label({0, 0, 80, 40}, "in");
            if (g.button(Rect{10, 10, 20, 20}, "b")) ++clicks;
            // Parts of a control outside the window take no pointer.
            if (g.button(Rect{70, 30, 50, 50}, "c")) clicks += 100;
        }, "title");
    });
    t.step(2);
    // window background, title, label, button background + text x2
    ASSERT_GE(list().size(), 3u);
    EXPECT_EQ(list()[0].rect, (Rect{100, 50, 80, 40}));
    EXPECT_EQ(list()[1].text, "title");
    EXPECT_EQ(list()[2].text, "in");
    EXPECT_EQ(list()[2].rect, (Rect{100, 50, 80, 40}));
    EXPECT_EQ(list()[2].clip, (Rect{100, 50, 80, 40}));
    t.step(1, 1.0f / 60, mouse(115, 65, true));
    t.step(1, 1.0f / 60, mouse(115, 65, false));
    EXPECT_EQ(clicks, 1);
    t.step(1, 1.0f / 60, mouse(190, 85, true));  // inside c's rect, outside the window
    t.step(1, 1.0f / 60, mouse(190, 85, false));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace dg
