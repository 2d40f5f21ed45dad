// The retained UI: clicks on the top-most clickable button, bindings by name, drawing
// and the report sections.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/gui/gui_system.h"
#include "support/test_world.h"

namespace dg {
namespace {

/// The behaviour that buttons call.
class UiProbe : public Component {
    DG_COMPONENT(UiProbe, "UiProbe")
public:
    // Each Hit method appends one entry, so comparing the whole vector checks which methods ran,
    // with what argument, in what order and how often.
    std::vector<std::string> calls;
    void Hit(std::string s) { calls.push_back("Hit " + s); }
    void HitInt(int v) { calls.push_back("HitInt " + std::to_string(v)); }
    // std::to_string writes six decimals, so 2.5 is recorded as "HitFloat 2.500000".
    void HitFloat(float v) { calls.push_back("HitFloat " + std::to_string(v)); }
    void HitBool(bool v) { calls.push_back(v ? "HitBool true" : "HitBool false"); }
    void HitNone() { calls.push_back("HitNone"); }
    const MethodTable* methods() const override {
        // Bindings find methods by the names in this table, so a new Hit method must be added here
        // before a scene can call it. Being static, the table is built on the first call and
        // shared by all probes, and the returned pointer stays valid.
        static const MethodTable t{DG_METHOD(UiProbe, Hit), DG_METHOD(UiProbe, HitInt),
                                   DG_METHOD(UiProbe, HitFloat), DG_METHOD(UiProbe, HitBool),
                                   DG_METHOD(UiProbe, HitNone)};
        return &t;
    }
};

/// Draws one immediate-mode label.
class Hud : public Component {
    DG_COMPONENT(Hud, "Hud")
public:
    void on_gui() override { gui(world()).label({0, 0, 10, 10}, "immediate"); }
};

/// Two overlapping buttons on one canvas; Front is later in scene order, so on top.
const char* kTwoButtons = R"({"objects": [
  {"name": "Target", "components": [{"type": "UiProbe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [
      {"type": "UIRect", "rect": [100, 100, 200, 100]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": {"ref": "Target"}, "component": "UiProbe",
        "method": "Hit", "argument": "back", "argumentKind": "string"}]}]},
    {"name": "Front", "components": [
      {"type": "UIRect", "rect": [150, 120, 200, 100]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": {"ref": "Target"}, "component": "UiProbe",
        "method": "Hit", "argument": "front", "argumentKind": "string"}]}]}
  ]}
]})";

struct UiFixture : ::testing::Test {
    test::TestWorld t;
    // Runs before each test body, because the scenes name UiProbe as a component type and the
    // loader has to know it by then.
    void SetUp() override { t->registry().add<UiProbe>(); }
    // Looks the probe up afresh on each call and dereferences it unchecked, so a scene with an
    // object named Target must be loaded first.
    UiProbe& target() { return *t.find("Target")->get_component<UiProbe>(); }
    /// Press and release at GUI points (top-left origin) over two frames.
    void click(Vec2 press, Vec2 release) {
        // GUI points count y from the top and input positions from the bottom. On a screen 720
        // high, GUI y 110 is passed as 610.
        float h = float(t->screen_height());
        t.step(1, 1.0f / 60, [&](InputState& in) {
            in.set_mouse_position({press.x, h - press.y});
            in.set_mouse_button(MouseButton::Left, true);
        });
        // The pointer moves and lets go in the same frame, so no frame shows it held at the
        // release point.
        t.step(1, 1.0f / 60, [&](InputState& in) {
            in.set_mouse_position({release.x, h - release.y});
            in.set_mouse_button(MouseButton::Left, false);
        });
    }
    void click(Vec2 p) { click(p, p); }
    const DrawList2D& list() { return t->system<GuiSystem>()->draw_list(); }
};

TEST_F(UiFixture, TopMostClickableButtonUnderThePointerGetsTheClick) {
    struct Case {
        const char* what;
        // Applied to the freshly loaded scene before its first step. Front is passed first,
        // although Back comes first in the scene.
        std::function<void(SceneObject& front, SceneObject& back)> change;
        std::vector<std::string> expect;
    } cases[] = {
        {"both clickable", [](SceneObject&, SceneObject&) {}, {"Hit front"}},
        {"front not interactable",
         [](SceneObject& f, SceneObject&) { f.get_component<Button>()->interactable = false; },
         {"Hit back"}},
        {"front inactive", [](SceneObject& f, SceneObject&) { f.set_active(false); },
         {"Hit back"}},
        {"front button disabled",
         [](SceneObject& f, SceneObject&) { f.get_component<Button>()->set_enabled(false); },
         {"Hit back"}},
        {"front image hidden",
         [](SceneObject& f, SceneObject&) { f.get_component<Image>()->set_enabled(false); },
         {"Hit back"}},
        {"neither interactable",
         [](SceneObject& f, SceneObject& b) {
             f.get_component<Button>()->interactable = false;
             b.get_component<Button>()->interactable = false;
         },
         {}},
        {"canvas inactive",
         [](SceneObject& f, SceneObject&) { f.transform().parent()->set_active(false); }, {}},
    };
    for (auto& c : cases) {
        // Each case gets a world of its own, so neither the recorded calls nor the changed buttons
        // carry over. The fixture's SetUp does not reach this world, hence the second
        // registration.
        test::TestWorld w;
        w->registry().add<UiProbe>();
        w.load(kTwoButtons);
        c.change(*w.path("Canvas/Front"), *w.path("Canvas/Back"));
        w.step(1);
        w.step(1, 1.0f / 60, [](InputState& in) {
            // GUI point (200, 150) lies in both buttons: Back covers x 100 to 300 and y 100 to
            // 200, Front x 150 to 350 and y 120 to 220. Which one is hit therefore depends only on
            // the change made by the case.
            in.set_mouse_position({200, 720 - 150});
            in.set_mouse_button(MouseButton::Left, true);
        });
        // No position is set here; the pointer stays where the press left it.
        w.step(1, 1.0f / 60, [](InputState& in) { in.set_mouse_button(MouseButton::Left, false); });
        EXPECT_EQ(w.find("Target")->get_component<UiProbe>()->calls, c.expect) << c.what;
    }
}

TEST_F(UiFixture, ClickNeedsPressAndReleaseOnTheSameButton) {
    t.load(kTwoButtons);
    t.step(1);
    // The points avoid the overlap. (120, 110) is left of and above Front, so only Back has it;
    // (320, 210) is past Back's right and bottom edges, so only Front has it.
    click({120, 110}, {320, 210});  // Back to Front
    click({120, 110}, {600, 600});  // Back to nothing
    click({600, 600}, {120, 110});  // nothing to Back
    EXPECT_TRUE(target().calls.empty());
    // Press and release need not be at the same point, only on the same button.
    click({120, 110}, {130, 115});  // within Back
    EXPECT_EQ(target().calls, std::vector<std::string>{"Hit back"});
    // Only on the release: a press that is still held has done nothing.
    t.step(1, 1.0f / 60, [&](InputState& in) {
        in.set_mouse_position({120, 720 - 110});
        in.set_mouse_button(MouseButton::Left, true);
    });
    EXPECT_EQ(target().calls.size(), 1u);
    // The held press shows in the button's state although no binding has been called yet.
    EXPECT_TRUE(t.path("Canvas/Back")->get_component<Button>()->pressed());
}

TEST_F(UiFixture, HigherSortOrderCanvasIsOnTopWhateverTheSceneOrder) {
    // Over comes first in the scene, so scene order alone would put Under on top; only its
    // sortOrder of 5 lifts it. Each object is canvas, rectangle and button at once, and the
    // bindings name no component.
    t.load(R"({"objects": [
      {"name": "Target", "components": [{"type": "UiProbe"}]},
      {"name": "Over", "components": [{"type": "Canvas", "sortOrder": 5},
        {"type": "UIRect", "rect": [0, 0, 100, 100]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": {"ref": "Target"}, "method": "HitNone"}]}]},
      {"name": "Under", "components": [{"type": "Canvas"},
        {"type": "UIRect", "rect": [0, 0, 100, 100]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": {"ref": "Target"}, "method": "HitInt",
          "argument": "1", "argumentKind": "int"}]}]}
    ]})");
    t.step(1);
    click({50, 50});
    EXPECT_EQ(target().calls, std::vector<std::string>{"HitNone"});
    ASSERT_EQ(list().size(), 2u);  // Under drawn first
    EXPECT_EQ(list()[1].rect, (Rect{0, 0, 100, 100}));
}

TEST_F(UiFixture, BindingsCallMethodsWithTheirArgumentAndSkipBrokenOnes) {
    // One click runs through all eight bindings, good and broken ones mixed. B has a rectangle but
    // no Image and can still be clicked, whereas a button whose Image is present but disabled lets
    // the click through, as the hidden image case above shows.
    t.load(R"({"objects": [
      {"name": "Target", "components": [{"type": "UiProbe"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "B", "components": [{"type": "UIRect", "rect": [0, 0, 100, 100]},
          {"type": "Button", "onClick": [
            {"target": {"ref": "Target"}, "component": "UiProbe", "method": "HitInt",
             "argument": "7", "argumentKind": "int"},
            {"target": {"ref": "Target"}, "component": "UiProbe", "method": "HitInt",
             "argument": "seven", "argumentKind": "int"},
            {"target": {"ref": "Target"}, "component": "UiProbe", "method": "HitFloat",
             "argument": "2.5", "argumentKind": "float"},
            {"target": {"ref": "Target"}, "component": "UiProbe", "method": "HitBool",
             "argument": "true", "argumentKind": "bool"},
            {"target": {"ref": "Target"}, "component": "Canvas", "method": "HitNone"},
            {"target": {"ref": "Target"}, "component": "UiProbe", "method": "NoSuchMethod"},
            {"target": null, "method": "HitNone"},
            {"target": {"ref": "Target"}, "method": "Hit", "argument": "by search",
             "argumentKind": "string"}
          ]}]}
      ]}
    ]})");
    t.step(1);
    click({50, 50});
    // Four of the eight bindings run, in the order they are listed, and a broken one does not stop
    // those after it. The last names no component, so the method is looked for on the target
    // object.
    EXPECT_EQ(target().calls, (std::vector<std::string>{"HitInt 7", "HitFloat 2.500000",
                                                        "HitBool true", "Hit by search"}));
    const auto& log = t.log();
    // Searches for a part of a line, so the wording around the expected text may change without
    // breaking the checks.
    auto has = [&](const std::string& s) {
        for (auto& l : log)
            if (l.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("argument \"seven\" of HitInt is not a int"));
    EXPECT_TRUE(has("Target has no component Canvas"));
    EXPECT_TRUE(has("no method NoSuchMethod"));
    EXPECT_TRUE(has("binding HitNone has no target"));
}

TEST_F(UiFixture, BindingsAreCheckedByTheLoader) {
    // try_load hands back the error text for inspection. The reference is resolved while loading,
    // so a wrong target name shows up here and not at the first click.
    std::string err = t.try_load(R"({"objects": [{"name": "B", "components": [
      {"type": "Button", "onClick": [{"target": {"ref": "Nowhere"}, "method": "x"}]}]}]})");
    EXPECT_NE(err.find("Nowhere"), std::string::npos) << err;
    // The key is misspelt on purpose: an unknown key in a binding has to be reported by name, not
    // silently ignored.
    err = t.try_load(R"({"objects": [{"name": "C", "components": [
      {"type": "Button", "onClick": [{"method": "x", "argumnt": "1"}]}]}]})");
    EXPECT_NE(err.find("argumnt"), std::string::npos) << err;
}

TEST_F(UiFixture, DrawsVisibleElementsScaledToTheScreenBeforeTheImmediateGui) {
    t->set_screen_size(1920, 1080);
    // 2 x 2 pixels of four bytes make 16. The picture is put in before the scene is loaded, since
    // a sprite there refers to it by name.
    t->resources().put_texture(Texture{"bar", 2, 2, std::vector<uint8_t>(16, 255)});
    t.load(R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Loading", "components": [{"type": "UIRect", "rect": [100, 600, 400, 20]},
          {"type": "Image", "sprite": {"texture": "bar"}, "fillAmount": 0.25,
           "color": [1, 0, 0, 1]}]},
        {"name": "Label", "components": [{"type": "UIRect", "rect": [0, 0, 200, 50]},
          {"type": "Text", "text": "Kills 0/8", "fontSize": 20, "color": [1, 1, 1],
           "alignment": 4}],
          "children": [{"name": "Hidden", "active": false, "components": [
            {"type": "Text", "text": "not shown"}]}]},
        {"name": "Off", "components": [{"type": "Image", "enabled": false}]},
        {"name": "Locked", "components": [{"type": "UIRect", "rect": [0, 100, 10, 10]},
          {"type": "Image"}, {"type": "Button", "interactable": false}]},
        {"name": "Over", "components": [{"type": "Image", "fillAmount": 3}]}
      ]}
    ]})");
    // Hud is added by its C++ type, so unlike UiProbe it needs no registration by name.
    t->create_object("Hud")->add_component<Hud>();
    t.step(2);
    // Loading, Label, Locked and Over give one command each, and the Hud label is the fifth. The
    // inactive Hidden and the disabled Off add nothing.
    ASSERT_EQ(list().size(), 5u);
    const DrawCmd2D& bar = list()[0];
    EXPECT_EQ(bar.texture->name, "bar");
    // The canvas lays out for 1280 x 720 here, so a 1920 x 1080 screen scales by 1.5: x 100
    // becomes 150, y 600 becomes 900, and the size 400 x 20 becomes 600 x 30. The font size
    // follows, from 20 to 30.
    EXPECT_EQ(bar.rect, (Rect{150, 900, 600, 30}));
    EXPECT_FLOAT_EQ(bar.fill_amount, 0.25f);
    EXPECT_EQ(bar.color, Color::red());
    const DrawCmd2D& text = list()[1];
    EXPECT_EQ(text.kind, DrawCmd2D::Kind::Text);
    EXPECT_EQ(text.text, "Kills 0/8");
    EXPECT_EQ(text.font_size, 30);
    // The scene gives the alignment as the number 4, which stands for MiddleCenter, so reordering
    // that enumeration would change existing scenes.
    EXPECT_EQ(text.alignment, TextAnchor::MiddleCenter);
    // A non-interactable button shows its image in the disabled tint.
    EXPECT_EQ(list()[2].color, (Color{0.784f, 0.784f, 0.784f, 0.5f}));
    // No UIRect: the whole screen; fill amounts are clamped.
    EXPECT_EQ(list()[3].rect, (Rect{0, 0, 1920, 1080}));
    EXPECT_FLOAT_EQ(list()[3].fill_amount, 1.0f);
    EXPECT_EQ(list()[4].text, "immediate");

    // Fill amount changed by a behaviour shows in the next frame.
    t.path("Canvas/Loading")->get_component<Image>()->fillAmount = 0.5f;
    // The image is changed in place and nothing is told about it; the next step has to pick up the
    // new value by itself.
    t.step(1);
    EXPECT_FLOAT_EQ(list()[0].fill_amount, 0.5f);

    nlohmann::json report;
    t->system<GuiSystem>()->report(t.world(), report);
    // Over is drawn but not listed: it is the one drawn element without a UIRect. Paths are given
    // from the root object down.
    EXPECT_EQ(report["ui"]["panels"],
              (nlohmann::json{"Canvas/Loading", "Canvas/Label", "Canvas/Locked"}));
    EXPECT_EQ(report["ui"]["texts"],
              (nlohmann::json{{{"path", "Canvas/Label"}, {"text", "Kills 0/8"}}}));
    // The gui section has one entry per draw command in drawing order, retained and immediate
    // together, so its indices match those of list().
    ASSERT_EQ(report["gui"].size(), 5u);
    EXPECT_EQ(report["gui"][0]["kind"], "texture");
    EXPECT_EQ(report["gui"][0]["texture"], "bar");
    EXPECT_EQ(report["gui"][1]["font_size"], 30);
    EXPECT_EQ(report["gui"][4]["text"], "immediate");
}

TEST_F(UiFixture, ElementsFollowCanvasesAndRectsThatComeOrMoveAtRunTime) {
    t.load(R"({"objects": [
      {"name": "Small", "components": [{"type": "Canvas", "referenceResolution": [640, 360]}]},
      {"name": "Label", "components": [{"type": "Text", "text": "a"}]}
    ]})");
    t.step(2);
    ASSERT_EQ(list().size(), 1u);
    EXPECT_EQ(list()[0].rect, (Rect{0, 0, 1280, 720}));  // no canvas, no rect: the screen
    SceneObject& label = *t.find("Label");
    label.add_component<UIRect>()->rect = {10, 10, 100, 20};
    t.step(1);
    // Without a canvas above it, the rectangle is taken as screen pixels, unscaled.
    EXPECT_EQ(list()[0].rect, (Rect{10, 10, 100, 20}));
    label.transform().set_parent(t.find("Small"));  // now scaled by the small canvas
    t.step(1);
    // Small is laid out for 640 x 360 and the screen is 1280 x 720, so the scale is 2: (10, 10,
    // 100, 20) becomes (20, 20, 200, 40).
    EXPECT_EQ(list()[0].rect, (Rect{20, 20, 200, 40}));
    // The label itself stays active and enabled; switching off the canvas above it is enough to
    // hide it.
    t.find("Small")->get_component<Canvas>()->set_enabled(false);
    t.step(1);
    EXPECT_TRUE(list().empty());
    // Texts that change length from frame to frame are drawn as they are now.
    t.find("Small")->get_component<Canvas>()->set_enabled(true);
    // The lengths go long, short, none, long, so leftovers of a longer text or a lost command
    // would show. *text is the first character, which is zero for the empty text, and that one
    // draws no command.
    for (const char* text : {"a much longer label than the last", "b", "", "c again, longer"}) {
        label.get_component<Text>()->text = text;
        t.step(1);
        ASSERT_EQ(list().size(), *text ? 1u : 0u) << text;
        if (*text) EXPECT_EQ(list()[0].text, text);
    }
}

TEST_F(UiFixture, TouchClicksButtonsOnMobile) {
    // Set before any input arrives, so that touches are what presses the buttons.
    t->set_platform(Platform::Mobile);
    t.load(kTwoButtons);
    t.step(1);
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(0, {120, 720 - 110}); });
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_end(0, {120, 720 - 110}); });
    EXPECT_EQ(target().calls, std::vector<std::string>{"Hit back"});
    // A second finger taps a button while the first one keeps aiming elsewhere.
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(5, {900, 300}); });
    // Finger 5 went down at GUI (900, 420), off both buttons, and is never lifted in this test.
    // Finger 6 lands at GUI (320, 210), which only Front covers, so a button must follow its own
    // finger rather than the first one down.
    t.step(1, 1.0f / 60, [](InputState& in) {
        in.touch_move(5, {880, 310});
        in.touch_begin(6, {320, 720 - 210});
    });
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_end(6, {320, 720 - 210}); });
    // A tap within one frame, and a touch that slides off the button, which does nothing.
    t.step(1, 1.0f / 60, [](InputState& in) {
        // Both calls happen before the same frame, so no frame sees this finger held; the tap
        // still has to count.
        in.touch_begin(7, {120, 720 - 110});
        in.touch_end(7, {120, 720 - 110});
    });
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_begin(8, {120, 720 - 110}); });
    // Input (700, 700) is GUI (700, 20), away from both buttons.
    t.step(1, 1.0f / 60, [](InputState& in) { in.touch_end(8, {700, 700}); });
    // The three entries come from fingers 0, 6 and 7; finger 5, which never touched a button, and
    // finger 8, which slid off, add none.
    EXPECT_EQ(target().calls, (std::vector<std::string>{"Hit back", "Hit front", "Hit back"}));
}

}  // namespace
}  // namespace dg
