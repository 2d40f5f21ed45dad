/*
 * Keeps one mobile world and changes its screen from 1080x1920 to 1920x1080, watching the notice
 * and a button that lies beneath it. Presses are seen through the log: the button is bound to a
 * method that does not exist, so each answered tap adds a line. A second world with default
 * options shows that a tall screen alone does not raise the notice.
 */
#include <gtest/gtest.h>

#include "support/test_world.h"

using namespace dg;

// A phone in portrait: the notice covers the screen and takes the tap meant for the button
// underneath; turned to landscape, the notice goes and the button answers.
TEST(TurnPhoneNotice, CoversAPortraitPhoneUntilItIsTurned) {
    WorldOptions o = test::TestWorld::default_options();
    o.platform = Platform::Mobile;
    test::TestWorld t(o);
    t->set_screen_size(1080, 1920);
    t.load(R"({"objects": [
      {"name": "Notice", "components": [{"type": "TurnPhoneNotice"}]},
      {"name": "Counter", "components": [{"type": "UIRect", "rect": [0, 0, 1280, 720]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": {"ref": "Counter"}, "component": "Button", "method": "missing"}]}]}]})");
    auto tap = [&](float x, float y) {
        t.step(1, 1.0f / 60, [&](InputState& in) { in.touch_begin(0, {x, y}); });
        t.step(1, 1.0f / 60, [&](InputState& in) { in.touch_end(0, {x, y}); });
    };
    t.step();
    // The scene gives Notice no children, so this child has to come from the component.
    ASSERT_TRUE(t.path("Notice/Notice"));
    EXPECT_TRUE(t.path("Notice/Notice")->active_in_hierarchy());
    // Counted after start-up, so lines logged by then are not taken for a press.
    size_t lines = t.log().size();
    tap(540, 960);
    EXPECT_EQ(t.log().size(), lines) << "the button underneath was not pressed";

    t->set_screen_size(1920, 1080);
    t.step();
    EXPECT_FALSE(t.path("Notice/Notice")->active_in_hierarchy()) << "turned: the notice is gone";
    tap(960, 540);
    EXPECT_GT(t.log().size(), lines) << "the button answers (its binding logs the missing method)";

    WorldOptions d = test::TestWorld::default_options();
    test::TestWorld desk(d);
    desk->set_screen_size(1080, 1920);
    desk.load(R"({"objects": [{"name": "Notice", "components": [{"type": "TurnPhoneNotice"}]}]})");
    desk.step();
    EXPECT_FALSE(desk.path("Notice/Notice")->active_in_hierarchy()) << "a desktop window may be tall";
}
